// app/session/font_search.h: where a program that may be started from anywhere finds the
// digit font. The Linux program and ombrel-headless hand these places to the start-up, which
// looks in them after the working directory; the Windows programs and the page read it from
// the working directory only. The order is the working directory, beside the program, then
// where the package installs it, so a copy in a checkout or beside a moved program wins over
// the installed one.
// Beside app/startup.h, under the programs' own folders.
#pragma once
#include <string>
#include <vector>

// The directory the installed package keeps the font in, ending in its separator; "" in a
// build that is never installed so (Windows, the browser).
extern const char* const installedFontDirectory;

// The directory part of a program's path, ending in its separator; "" for a bare name.
std::string DirectoryOf(const std::string& path);
// The directories looked in after the working directory, in order: beside the program (as
// DirectoryOf gives it), then the installed one. "" (the working directory again) and a
// repeat are left out, so no place is read twice.
std::vector<std::string> FontPlacesAfterWorkingDirectory(const std::string& besideProgram,
                                                         const std::string& installed);
// The places looked in, for the one line that says the font was not found, the working
// directory first as the caller names it: "/home/u, in /opt/o/ or in /usr/share/ombrel/",
// each made printable and cut as a quoted value is (app/session/arguments.h).
std::string DescribeFontPlaces(const std::string& workingDirectory, const std::vector<std::string>& places);
