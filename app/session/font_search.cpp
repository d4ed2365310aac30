// app/session/font_search.cpp: the directory a program was started from, where the digit font
// is looked for when the working directory has none, so a program started from elsewhere
// still draws its figure.
#include "app/session/font_search.h"

std::string DirectoryOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
