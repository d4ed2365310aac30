// app/font_search.cpp: the digit font looked for beside the executable when the working
// directory has none, so a program started from elsewhere still draws its figure.
#include "app/session/font_search.h"

#include "text/text.h"

std::string DirectoryOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool LoadDigitFontBeside(const std::string& directory)
{
    if (digitFont.glyphStrip != nullptr)
        return true;
    if (directory.empty())
        return false;
    LoadDigitFontFrom((directory + "text1.txt").c_str(), (directory + "text1.bmp").c_str());
    return digitFont.glyphStrip != nullptr;
}
