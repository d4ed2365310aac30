// app/session/font_search.h: where a program that may be started from anywhere finds the digit font.
// Called by the Linux program and ombrel-headless after BuildScene, which has already tried
// the working directory; the Windows programs read it from the working directory only.
#pragma once
#include <string>

// The directory part of a program's path, ending in its separator; "" for a bare name.
std::string DirectoryOf(const std::string& path);
// When BuildScene found no usable font in the working directory, loads "text1.txt" and
// "text1.bmp" from directory (as DirectoryOf gives it; "" is the working directory again and
// is not read twice). True when a usable font is loaded now.
bool LoadDigitFontBeside(const std::string& directory);
