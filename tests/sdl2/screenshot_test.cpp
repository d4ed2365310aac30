// tests/sdl2/screenshot_test.cpp: where the screenshot key's pictures go and what they are
// called, from the environment and xdg-user-dirs' file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/sdl2/screenshot.h"

namespace fs = std::filesystem;

namespace {

// Gives each test a home directory of its own, named by process id so that concurrent runs do not
// meet.
class ScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* scratch = std::getenv("TEST_TMPDIR");
        home = fs::path(scratch != nullptr ? scratch : "/tmp") / ("screenshot-home-" + std::to_string(getpid()));
        // Clears what an earlier process with the same id may have left behind.
        fs::remove_all(home);
        fs::create_directories(home / ".config");
        // Only folders that exist can be chosen, so both candidates are made here, while "missing"
        // in the table is deliberately not.
        fs::create_directories(home / "Bilder");
        fs::create_directories(home / "elsewhere");
    }
    void TearDown() override { fs::remove_all(home); }
    // Replaces any earlier file. The temporary stream closes at the end of the statement, so the
    // line is on disk before anything reads it.
    void UserDirs(const std::string& line)
    {
        std::ofstream(home / ".config" / "user-dirs.dirs") << "# written by xdg-user-dirs-update\n" << line << "\n";
    }
    fs::path home;
};

TEST_F(ScreenshotTest, FolderFromTheEnvironmentThenUserDirsElseHere)
{
    const std::string h = home.string();
    struct Case {
        const char* what;
        std::string variable;  // "" for unset
        std::string userDirs;  // the file's line; "" for no file
        std::string expected;
    } cases[] = {
        {"the variable, over the file", h + "/elsewhere", "XDG_PICTURES_DIR=\"$HOME/Bilder\"", h + "/elsewhere"},
        {"the file's $HOME form", "", "XDG_PICTURES_DIR=\"$HOME/Bilder\"", h + "/Bilder"},
        {"the file's absolute form", "", "XDG_PICTURES_DIR=\"" + h + "/elsewhere\"", h + "/elsewhere"},
        {"a folder turned off is home itself", "", "XDG_PICTURES_DIR=\"$HOME/\"", "."},
        {"a folder that does not exist", h + "/missing", "", "."},
        {"a relative path in the file is not taken", "", "XDG_PICTURES_DIR=\"Bilder\"", "."},
        {"neither", "", "", "."},
    };
    for (const Case& c : cases) {
        // Without this a file written for one case would still answer for the next, such as
        // "neither".
        fs::remove(home / ".config" / "user-dirs.dirs");
        if (!c.userDirs.empty())
            UserDirs(c.userDirs);
        // An empty string in the table stands for an unset variable and is passed as null. The
        // file is found under .config of the home given last.
        EXPECT_EQ(ScreenshotFolder(c.variable.empty() ? nullptr : c.variable.c_str(), nullptr, h.c_str()), c.expected)
            << c.what;
    }
}

TEST_F(ScreenshotTest, NamedForTheMomentWithASuffixWhenTaken)
{
    // Pins the local time zone, so that the name expected for this moment is the same on every
    // machine.
    setenv("TZ", "UTC", 1);
    tzset();
    const std::string folder = (home / "Bilder").string();
    const std::time_t when = 1798864384;  // 2027-01-02 04:33:04 UTC
    const std::string first = folder + "/ombrel-20270102-043304.png";
    EXPECT_EQ(ScreenshotPath(folder, when), first);
    // The test creates each file itself to mark the name as taken; the suffixes then count up from
    // 2.
    std::ofstream(first) << "taken";
    EXPECT_EQ(ScreenshotPath(folder, when), folder + "/ombrel-20270102-043304-2.png");
    std::ofstream(folder + "/ombrel-20270102-043304-2.png") << "taken";
    EXPECT_EQ(ScreenshotPath(folder, when), folder + "/ombrel-20270102-043304-3.png");
}

}  // namespace
