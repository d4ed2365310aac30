// app/sdl2/screenshot.h: the Linux program's screenshot key (F12, or PrintScreen where the
// desktop leaves it to the window).
#pragma once
#include <ctime>
#include <string>

#include "core/display.h"

// Where screenshots go: XDG_PICTURES_DIR from the environment, else from xdg-user-dirs'
// user-dirs.dirs under configHome (or home's .config), when it names a folder that exists
// and is not home itself; else the working directory, ".".
std::string ScreenshotFolder(const char* picturesVariable, const char* configHome, const char* home);
// folder/ombrel-YYYYMMDD-HHMMSS.png at the local time when, or with -2, -3 ... before the
// extension when that name is taken.
std::string ScreenshotPath(const std::string& folder, std::time_t when);
// Writes the frame as that PNG, all or nothing, and says in one line on standard error which
// file it wrote or why it wrote none. The session goes on either way.
void TakeScreenshot(const Frame& frame);
