// app/session/font_search.h: where a program that may be started from anywhere finds the
// digit font installed beside it. The Linux program and ombrel-headless hand the directory to
// the start-up, which looks there when the working directory has no usable font; the Windows
// programs read it from the working directory only.
#pragma once
#include <string>

// The directory part of a program's path, ending in its separator; "" for a bare name.
std::string DirectoryOf(const std::string& path);
