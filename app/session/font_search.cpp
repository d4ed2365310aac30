// app/session/font_search.cpp: the places the digit font is looked for after the working
// directory, beside the executable and then where the package installs it, so a program
// started from elsewhere, or from the PATH, still draws its figure.
#include "app/session/font_search.h"
#include "app/session/arguments.h"

#ifdef OMBREL_INSTALLED_FONT_DIR
const char* const installedFontDirectory = OMBREL_INSTALLED_FONT_DIR;
#else
const char* const installedFontDirectory = "";
#endif

std::string DirectoryOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::vector<std::string> FontPlacesAfterWorkingDirectory(const std::string& besideProgram,
                                                         const std::string& installed)
{
    std::vector<std::string> places;
    for (const std::string& place : {besideProgram, installed})
        if (!place.empty() && (places.empty() || places.back() != place))
            places.push_back(place);
    return places;
}

std::string DescribeFontPlaces(const std::string& workingDirectory, const std::vector<std::string>& places)
{
    // Each place is outside text (a directory's name may hold any byte) and made printable
    // on its own, so one long name cannot push the others out of the line.
    std::string text = Printable(workingDirectory, quotedLimit);
    for (std::size_t i = 0; i < places.size(); ++i)
        text += (i + 1 == places.size() ? " or in " : ", in ") + Printable(places[i], quotedLimit);
    return text;
}
