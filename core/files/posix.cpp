// core/files/posix.cpp: PlatformOpenRegularFile for every program built for a system other
// than Windows. The font loader and the headless script reader call it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "core/platform.h"

std::FILE* PlatformOpenRegularFile(const char* path)
{
    // Looked at before it is opened: opening a device can itself do something (a tape
    // rewinds, a modem dials), and opening a FIFO for reading waits for a writer.
    struct stat status;
    if (stat(path, &status) != 0 || !S_ISREG(status.st_mode))
        return nullptr;
    // Opened without waiting and looked at again, in case the name was swapped in between.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return nullptr;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags != -1)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* file = fdopen(fd, "rb");
    if (file == nullptr)
        close(fd);
    return file;
}
