// tests/font_search_test.cpp: the places the Linux program and ombrel-headless look in for
// the digit font after the working directory (beside the program, then where the package
// installs it), which one wins, and how the places are named when none has a usable font.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/session/font_search.h"
#include "app/startup.h"
#include "text/text.h"

namespace {

using Places = std::vector<std::string>;

// The process id keeps two runs at once (two build trees) out of each other's files.
std::string Scratch() { return testing::TempDir() + "ombrel_font_search_" + std::to_string(getpid()) + "/"; }

std::string Directory(const std::string& name)
{
    mkdir(Scratch().c_str(), 0755);
    const std::string path = Scratch() + name + "/";
    mkdir(path.c_str(), 0755);
    return path;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fclose(file);
}

// What a place holds: nothing, a usable font whose glyphs are height rows tall (so the test
// sees which place it came from), or a parameters file the loader refuses.
enum class Holds { nothing, font, brokenFont };

void Fill(const std::string& directory, Holds holds, int height)
{
    std::remove((directory + "text1.txt").c_str());
    std::remove((directory + "text1.bmp").c_str());
    if (holds == Holds::nothing)
        return;
    WriteFile(directory + "text1.txt", holds == Holds::font ? "10 " + std::to_string(height) + " 1 0" : "10 1");
    // A header the loader skips, then ten glyphs of one pixel a row, each row padded to four bytes.
    WriteFile(directory + "text1.bmp", std::string(54, '\0') + std::string(10 * height * 4, '\x40'));
}

class FontSearchTest : public testing::Test {
protected:
    void TearDown() override
    {
        LoadDigitFontFrom("", "");
        std::filesystem::remove_all(Scratch());
    }
};

TEST_F(FontSearchTest, PlacesAfterTheWorkingDirectoryKeepTheirOrderAndAreReadOnce)
{
    struct Case {
        const char* name;
        std::string beside, installed;
        Places expected;
    } const cases[] = {
        {"started by its path", "/opt/o/", "/usr/share/ombrel/", {"/opt/o/", "/usr/share/ombrel/"}},
        {"started from the PATH by a bare name", "", "/usr/share/ombrel/", {"/usr/share/ombrel/"}},
        {"beside it is the installed place", "/usr/share/ombrel/", "/usr/share/ombrel/", {"/usr/share/ombrel/"}},
        {"a build with no installed place", "/opt/o/", "", {"/opt/o/"}},
        {"neither", "", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FontPlacesAfterWorkingDirectory(c.beside, c.installed), c.expected);
    }
}

TEST_F(FontSearchTest, TheFirstPlaceWithAUsableFontWins)
{
    const std::string beside = Directory("beside");
    const std::string installed = Directory("installed");
    struct Case {
        const char* name;
        bool loadedFromWorkingDirectory;
        Holds beside, installed;
        int expectedHeight;  // 0: no font
    } const cases[] = {
        {"beside the program", false, Holds::font, Holds::font, 1},
        {"only the installed place", false, Holds::nothing, Holds::font, 2},
        {"a broken font beside the program", false, Holds::brokenFont, Holds::font, 2},
        {"a broken installed font", false, Holds::nothing, Holds::brokenFont, 0},
        {"nowhere", false, Holds::nothing, Holds::nothing, 0},
        {"the working directory's font stays", true, Holds::font, Holds::font, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string here = Directory("here");
        Fill(here, Holds::font, 3);
        if (c.loadedFromWorkingDirectory)
            LoadDigitFontFrom((here + "text1.txt").c_str(), (here + "text1.bmp").c_str());
        else
            LoadDigitFontFrom("", "");
        Fill(beside, c.beside, 1);
        Fill(installed, c.installed, 2);
        EXPECT_EQ(LoadDigitFontFromPlaces({beside, installed}), c.expectedHeight != 0);
        EXPECT_EQ(digitFont.glyphHeight, c.expectedHeight);
    }
}

TEST_F(FontSearchTest, TheLineNamesEveryPlaceLookedIn)
{
    EXPECT_EQ(DescribeFontPlaces("/home/u", {"/opt/o/", "/usr/share/ombrel/"}),
              "/home/u, in /opt/o/ or in /usr/share/ombrel/");
    EXPECT_EQ(DescribeFontPlaces("the working directory", {"/usr/share/ombrel/"}),
              "the working directory or in /usr/share/ombrel/");
    EXPECT_EQ(DescribeFontPlaces("/home/u", {}), "/home/u");
    // A working directory may be named with any byte; the line stays one line.
    EXPECT_EQ(DescribeFontPlaces("/tmp/a\nb\x1b[2J", {"/opt/o/"}), "/tmp/a\\x0ab\\x1b[2J or in /opt/o/");
}

#ifdef __linux__
TEST_F(FontSearchTest, TheLinuxBuildLooksInAnInstalledPlace)
{
    const std::string installedPlace = installedFontDirectory;
    ASSERT_FALSE(installedPlace.empty());
    EXPECT_EQ(installedPlace.front(), '/');
    EXPECT_EQ(installedPlace.back(), '/');
}
#endif

}  // namespace
