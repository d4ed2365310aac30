// core/files/posix.cpp: the file calls of every program built for a system other than
// Windows: the regular files the font loader and the script reader open, and the temporaries
// the dump writer makes.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

std::FILE* PlatformCreateFile(const char* path)
{
    // O_EXCL with O_CREAT neither follows a link nor opens a FIFO someone left at the name.
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        const int error = errno;
        close(fd);
        unlink(path);
        errno = error;
    }
    return file;
}

long PlatformProcessId() { return static_cast<long>(getpid()); }

bool PlatformProcessRuns(long id)
{
    // EPERM: it runs, as another user.
    return id > 0 && (kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM);
}
