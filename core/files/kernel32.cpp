// core/files/kernel32.cpp: the file calls on KERNEL32, linked into every Windows program,
// headless included: the regular files the font loader and the script reader open, and the
// temporaries the dump writer makes.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "core/platform.h"

// The runtime keeps descriptors 0 to 2 for the standard streams whether or not the process
// has them, so no file opened later can take their place.
void PlatformFillStandardStreams() {}

std::FILE* PlatformOpenRegularFile(const char* path)
{
    // Without FILE_FLAG_BACKUP_SEMANTICS a directory does not open at all; a console, a
    // serial port or a pipe opens without waiting and is told apart by its type.
    HANDLE handle = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return nullptr;
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        return nullptr;
    }
    int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd == -1) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* file = _fdopen(fd, "rb");
    if (file == nullptr)
        _close(fd);
    return file;
}

namespace {

// The hold is one byte far past any data, locked through a handle of its own: writes through
// the stream's handle never meet it, and it outlasts that handle's close. Under Wine the lock
// is a POSIX lock on the file too, which the Linux programs' probes of the whole file meet.
constexpr DWORD holdOffsetHigh = 0x7FFFFFFF;
constexpr DWORD holdOffsetLow = 0xFFFFFFFE;

bool LockRange(HANDLE handle, DWORD offsetLow, DWORD offsetHigh, DWORD lengthLow, DWORD lengthHigh)
{
    OVERLAPPED at = {};
    at.Offset = offsetLow;
    at.OffsetHigh = offsetHigh;
    return LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, lengthLow, lengthHigh, &at) != 0;
}

bool Unlinked(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION information;
    return GetFileInformationByHandle(handle, &information) != 0 && information.nNumberOfLinks == 0;
}

}  // namespace

std::FILE* PlatformCreateHeldFile(const char* path, PlatformHold* hold)
{
    *hold = -1;
    // CREATE_NEW fails on any name already taken, a directory included. While this handle is
    // open no other process may delete the file (no FILE_SHARE_DELETE); the hold's handle may
    // open it beside this one.
    HANDLE handle = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS ? EEXIST : EACCES;
        return nullptr;
    }
    // The hold lets the file be renamed while it lasts. A sweep by a program outside Wine may
    // have removed the file before the lock: then the name is given up.
    // Opened for writing too, so that Wine's POSIX lock for it is a write lock.
    HANDLE kept = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool locked = kept != INVALID_HANDLE_VALUE && LockRange(kept, holdOffsetLow, holdOffsetHigh, 1, 0);
    if (kept != INVALID_HANDLE_VALUE && ((!locked && GetLastError() == ERROR_LOCK_VIOLATION) || Unlinked(kept))) {
        CloseHandle(kept);
        CloseHandle(handle);
        errno = EEXIST;
        return nullptr;
    }
    int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_WRONLY | _O_BINARY);
    std::FILE* file = fd != -1 ? _fdopen(fd, "wb") : nullptr;
    if (file == nullptr) {
        if (fd != -1)
            _close(fd);
        else
            CloseHandle(handle);
        if (kept != INVALID_HANDLE_VALUE)
            CloseHandle(kept);
        DeleteFileA(path);
        errno = EACCES;
        return nullptr;
    }
    *hold = reinterpret_cast<PlatformHold>(kept);
    return file;
}

void PlatformReleaseHold(PlatformHold hold)
{
    HANDLE handle = reinterpret_cast<HANDLE>(hold);
    if (handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
}

bool PlatformRemoveUnheld(const char* path)
{
    // A file still being written refuses the delete access; one held refuses the lock of its
    // whole length. A link is not followed, and only a file on disk is removed.
    HANDLE handle = CreateFileA(path, GENERIC_READ | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION information;
    const bool removed = GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &information) != 0
                      && (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0
                      && LockRange(handle, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF) && DeleteFileA(path) != 0;
    CloseHandle(handle);
    return removed;
}

bool PlatformFileHeld(const char* path)
{
    HANDLE handle = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION;
    const bool held = !LockRange(handle, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF) && GetLastError() == ERROR_LOCK_VIOLATION;
    CloseHandle(handle);
    return held;
}

long PlatformProcessId() { return static_cast<long>(GetCurrentProcessId()); }
