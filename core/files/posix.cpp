// core/files/posix.cpp: the file calls of every program built for a system other than
// Windows: the regular files the font loader and the script reader open, and the temporaries
// the dump writer makes and holds.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "core/platform.h"

void PlatformFillStandardStreams()
{
    // Opened in order, each takes the lowest free number, which is the one missing. Read-only
    // for output too: a write to it still fails, as it would to the closed descriptor, so
    // --help into a closed standard output is still a failure that is reported, not a silent
    // success. Where there is no null device, the root directory stands in, to the same end.
    for (int fd = 0; fd < 3; fd++) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        if (open("/dev/null", O_RDONLY) != fd)
            open("/", O_RDONLY | O_DIRECTORY);
    }
}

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

namespace {

// Locks that belong to the open file, not to the process: a second open of the same file in
// this process conflicts with them, and closing another descriptor of it does not end them.
#ifdef F_OFD_SETLK
constexpr int setLock = F_OFD_SETLK;
constexpr int getLock = F_OFD_GETLK;
#else
constexpr int setLock = F_SETLK;
constexpr int getLock = F_GETLK;
#endif

// The whole file, from its first byte to however far it grows.
bool LockWhole(int fd, short type)
{
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return fcntl(fd, setLock, &lock) == 0;
}

bool Conflicts(int error) { return error == EAGAIN || error == EACCES; }

}  // namespace

std::FILE* PlatformCreateHeldFile(const char* path, PlatformHold* hold)
{
    *hold = -1;
    // O_EXCL with O_CREAT neither follows a link nor opens a FIFO someone left at the name.
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    // Between the create and the lock another run's sweep may have found the file unheld:
    // then it holds it now, or has removed it already, and the name is given up to it.
    // A file system that keeps no locks makes the file unheld, which no sweep removes.
    struct stat status;
    const bool locked = LockWhole(fd, F_WRLCK);
    if ((!locked && Conflicts(errno)) || fstat(fd, &status) != 0 || status.st_nlink == 0) {
        close(fd);
        errno = EEXIST;
        return nullptr;
    }
    // A second descriptor of the same open file keeps the lock once the stream is closed.
    const int kept = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    std::FILE* file = kept >= 0 ? fdopen(fd, "wb") : nullptr;
    if (file == nullptr) {
        const int error = errno;
        unlink(path);
        close(fd);
        if (kept >= 0)
            close(kept);
        errno = error;
        return nullptr;
    }
    *hold = kept;
    return file;
}

void PlatformReleaseHold(PlatformHold hold)
{
    if (hold >= 0)
        close(static_cast<int>(hold));
}

// Whether a lock of any kind, read locks included, lies on the file (other than fd's own).
bool LockedElsewhere(int fd)
{
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return fcntl(fd, getLock, &lock) != 0 || lock.l_type != F_UNLCK;
}

bool PlatformRemoveUnheld(const char* path)
{
    // Neither a link nor a FIFO is followed or waited on. The read lock needs no write
    // permission and keeps an owner from locking the file while it is removed; a hold that is
    // itself a read lock (the Windows programs' under Wine, on a handle only read through) is
    // seen by the test for any lock.
    const int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat opened, named;
    // Removed while locked, so an owner that locks it after this sees it gone; and only if
    // the name still is the file that was locked.
    const bool removed = fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && LockWhole(fd, F_RDLCK)
                      && !LockedElsewhere(fd) && lstat(path, &named) == 0 && named.st_dev == opened.st_dev
                      && named.st_ino == opened.st_ino && unlink(path) == 0;
    close(fd);
    return removed;
}

bool PlatformFileHeld(const char* path)
{
    const int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = LockedElsewhere(fd);
    close(fd);
    return held;
}

long PlatformProcessId() { return static_cast<long>(getpid()); }
