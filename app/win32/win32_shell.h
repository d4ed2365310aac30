// app/win32/win32_shell.h: the window, shared by the files of the Win32 shell only. Nothing outside app/win32/ includes this.
#pragma once
#include <windows.h>

// Set once at start-up by InitWindow.
extern HWND mainWindow;
