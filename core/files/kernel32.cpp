// core/files/kernel32.cpp: PlatformOpenRegularFile on KERNEL32, linked into every Windows
// program, headless included. The font loader and the headless script reader call it.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <cstdio>

#include "core/platform.h"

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
