// app/sdl2/screenshot_place.cpp: where the screenshot key's pictures go, the folder the
// desktop keeps pictures in, and their names, the moment each was taken.
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/sdl2/screenshot.h"

namespace fs = std::filesystem;

namespace {

bool IsDirectory(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

// The value of XDG_PICTURES_DIR in an xdg-user-dirs file: "$HOME/..." or an absolute path,
// in double quotes; empty when the file names none.
std::string PicturesInUserDirs(const std::string& file, const std::string& home)
{
    std::ifstream in(file);
    std::string line;
    std::string found;
    while (std::getline(in, line)) {
        const std::string key = "XDG_PICTURES_DIR=\"";
        if (line.compare(0, key.size(), key) != 0 || line.size() < key.size() + 1 || line.back() != '"')
            continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        if (value.compare(0, 5, "$HOME") == 0)
            value = home + value.substr(5);
        else if (value.empty() || value[0] != '/')
            continue;
        found = value;
    }
    return found;
}

}  // namespace

std::string ScreenshotFolder(const char* picturesVariable, const char* configHome, const char* home)
{
    const std::string homeDir = home != nullptr ? home : "";
    std::string pictures = picturesVariable != nullptr ? picturesVariable : "";
    if (pictures.empty()) {
        const std::string config = configHome != nullptr && configHome[0] == '/' ? std::string(configHome)
                                 : homeDir.empty()                             ? std::string()
                                                                               : homeDir + "/.config";
        if (!config.empty())
            pictures = PicturesInUserDirs(config + "/user-dirs.dirs", homeDir);
    }
    // xdg-user-dirs sets a folder it has turned off to the home directory itself.
    std::error_code ec;
    const bool isHome = !homeDir.empty() && IsDirectory(pictures) && fs::equivalent(pictures, homeDir, ec);
    if (IsDirectory(pictures) && !isHome)
        return pictures;
    return ".";
}

std::string ScreenshotPath(const std::string& folder, std::time_t when)
{
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = (folder == "." ? std::string() : folder + "/") + "ombrel-" + stamp;
    std::string path = base + ".png";
    std::error_code ec;
    for (int n = 2; fs::exists(fs::symlink_status(path, ec)); n++)
        path = base + "-" + std::to_string(n) + ".png";
    return path;
}

