// tests/digit_font_test.cpp: reading the digit font files: the parameters, the bitmap's row
// padding, byte order and bottom-up rows, and fonts that are missing, short, absurd, out of
// range or not regular files.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text/text.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string TempPath(const std::string& name) { return testing::TempDir() + "ombrel_font_" + name; }

void WriteBytes(const std::string& path, const Bytes& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    if (!bytes.empty()) {  // an empty vector's data() may be null, which fwrite must not get
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    }
    std::fclose(file);
}

void WriteText(const std::string& path, const std::string& text) { WriteBytes(path, Bytes(text.begin(), text.end())); }

// The loader skips the header without reading it, so zeros serve.
Bytes BlankHeader() { return Bytes(54, 0); }

// A bitmap body for count x height rows of width pixels, every byte 0x40, each row
// followed by paddingBytes bytes.
Bytes PlainBitmap(int width, int rows, int paddingBytes)
{
    Bytes bytes = BlankHeader();
    for (int r = 0; r < rows; ++r) {
        bytes.insert(bytes.end(), static_cast<std::size_t>(width) * 3, 0x40);
        bytes.insert(bytes.end(), static_cast<std::size_t>(paddingBytes), 0);
    }
    return bytes;
}

void ExpectNoFont()
{
    EXPECT_EQ(digitFont.glyphCount, 0);
    EXPECT_EQ(digitFont.glyphHeight, 0);
    EXPECT_EQ(digitFont.glyphWidth, 0);
    EXPECT_EQ(digitFont.glyphSpacing, 0);
    EXPECT_EQ(digitFont.glyphStrip, nullptr);
}

// A pair of font files that is not a usable font.
struct FileCase {
    const char* name;
    std::string params, bitmap;
};

// Each case loaded over a good font: loading lets go of the good font first, so what is
// left afterwards is the case's own result.
template <std::size_t n>
void ExpectEachLeavesNoFont(const std::string& goodParams, const std::string& goodBitmap, const FileCase (&cases)[n])
{
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        LoadDigitFontFrom(goodParams.c_str(), goodBitmap.c_str());
        ASSERT_NE(digitFont.glyphStrip, nullptr);
        LoadDigitFontFrom(c.params.c_str(), c.bitmap.c_str());
        ExpectNoFont();
    }
}

class DigitFontTest : public testing::Test {
protected:
    void TearDown() override { LoadDigitFontFrom("", ""); }  // leaves no font behind
};

struct ParamsCase {
    const char* name;
    const char* text;
    bool usable;
    std::int32_t count, height, width, spacing;
};

TEST_F(DigitFontTest, ReadsFourIntegersOrRejectsTheFont)
{
    const ParamsCase cases[] = {
        {"one line", "10 16 10 2", true, 10, 16, 10, 2},
        {"one per line", "10\n16\n10\n2\n", true, 10, 16, 10, 2},
        {"tabs and blank lines", "\n\t10\t16\n\n 10 \t 2", true, 10, 16, 10, 2},
        {"plus signs", "+10 +16 +10 +2", true, 10, 16, 10, 2},
        {"trailing text ignored", "10 16 10 2 and then some words", true, 10, 16, 10, 2},
        {"spacing zero", "10 16 10 0", true, 10, 16, 10, 0},
        {"fewer than ten glyphs", "4 16 10 2", true, 4, 16, 10, 2},
        {"more than ten glyphs", "12 16 10 2", true, 12, 16, 10, 2},
        {"three integers", "10 16 10", false, 0, 0, 0, 0},
        {"empty", "", false, 0, 0, 0, 0},
        {"garbage", "ten sixteen", false, 0, 0, 0, 0},
        {"garbage after two", "10 16 x 2", false, 0, 0, 0, 0},
        {"negative count", "-10 16 10 2", false, 0, 0, 0, 0},
        {"negative width", "10 16 -10 2", false, 0, 0, 0, 0},
        {"negative spacing", "10 16 10 -2", false, 0, 0, 0, 0},
        {"zero count", "0 16 10 2", false, 0, 0, 0, 0},
        {"zero height", "10 0 10 2", false, 0, 0, 0, 0},
        {"zero width", "10 16 0 2", false, 0, 0, 0, 0},
        // 10 * 2048 * 1024 words is 80 MiB.
        {"strip over 64 MiB", "10 2048 1024 2", false, 0, 0, 0, 0},
        {"product overflows 32 bits", "65536 65536 65536 2", false, 0, 0, 0, 0},
        {"product overflows 64 bits", "2147483647 2147483647 2147483647 0", false, 0, 0, 0, 0},
        {"CR LF line ends", "10\r\n16\r\n10\r\n2\r\n", true, 10, 16, 10, 2},
        {"leading zeros are no extra digits", "000000000000000000000010 16 10 2", true, 10, 16, 10, 2},
        {"the largest int32 spacing", "10 16 10 2147483647", true, 10, 16, 10, 2147483647},
        // Read with a conversion that wraps, each of these would load as "10 16 10 2".
        {"count of 2^32 + 10", "4294967306 16 10 2", false, 0, 0, 0, 0},
        {"width of 10 - 2^32", "10 16 -4294967286 2", false, 0, 0, 0, 0},
        {"spacing of 2^32 + 2", "10 16 10 4294967298", false, 0, 0, 0, 0},
        {"count one past int32", "2147483648 1 1 0", false, 0, 0, 0, 0},
        {"a sign with no digits", "+ 10 16 10 2", false, 0, 0, 0, 0},
    };
    const std::string paramsPath = TempPath("params.txt");
    const std::string bitmapPath = TempPath("params.bmp");
    for (const ParamsCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText(paramsPath, c.text);
        // A bitmap of exactly the right length for the usable cases; the others get one for
        // "10 16 10 2", which a reading that wraps their numbers would take.
        WriteBytes(bitmapPath,
                   c.usable ? PlainBitmap(c.width, c.count * c.height, c.width % 4) : PlainBitmap(10, 160, 2));
        LoadDigitFontFrom(paramsPath.c_str(), bitmapPath.c_str());
        EXPECT_EQ(digitFont.glyphCount, c.count);
        EXPECT_EQ(digitFont.glyphHeight, c.height);
        EXPECT_EQ(digitFont.glyphWidth, c.width);
        EXPECT_EQ(digitFont.glyphSpacing, c.spacing);
        EXPECT_EQ(digitFont.glyphStrip != nullptr, c.usable);
        if (c.usable) {
            const std::int32_t last = c.count * c.height * c.width - 1;
            EXPECT_EQ(digitFont.glyphStrip[0], 0x00404040u);
            EXPECT_EQ(digitFont.glyphStrip[last], 0x00404040u);
        }
    }
}

struct PaddingCase {
    std::int32_t width;
    int pixelBytes;  // per stored row, worked out by hand
    int paddingBytes;
};

// Pixel (x, file row r) is stored as the bytes x, 0x80 + r, 0xC0; padding bytes are 0xEE,
// which no pixel byte is, so a misread padding shows up as a wrong word.
TEST_F(DigitFontTest, SkipsRowPaddingOfWidthModFourBytes)
{
    const PaddingCase cases[] = {{10, 30, 2}, {4, 12, 0}, {3, 9, 3}};
    const int rows = 3;  // glyphCount 1, glyphHeight 3
    for (const PaddingCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.width);
        Bytes bitmap = BlankHeader();
        for (int r = 0; r < rows; ++r) {
            for (int x = 0; x < c.width; ++x) {
                bitmap.push_back(static_cast<std::uint8_t>(x));
                bitmap.push_back(static_cast<std::uint8_t>(0x80 + r));
                bitmap.push_back(0xC0);
            }
            bitmap.insert(bitmap.end(), static_cast<std::size_t>(c.paddingBytes), 0xEE);
        }
        ASSERT_EQ(bitmap.size(), 54u + rows * (c.pixelBytes + c.paddingBytes));
        ASSERT_EQ((c.pixelBytes + c.paddingBytes) % 4, 0);
        WriteText(TempPath("pad.txt"), "1 3 " + std::to_string(c.width) + " 0");
        WriteBytes(TempPath("pad.bmp"), bitmap);
        LoadDigitFontFrom(TempPath("pad.txt").c_str(), TempPath("pad.bmp").c_str());
        ASSERT_NE(digitFont.glyphStrip, nullptr);
        for (int y = 0; y < rows; ++y) {
            const std::uint32_t fileRow = static_cast<std::uint32_t>(rows - 1 - y);
            for (int x = 0; x < c.width; ++x)
                EXPECT_EQ(digitFont.glyphStrip[y * c.width + x], 0x00C08000u + (fileRow << 8) + x)
                    << "strip row " << y << " column " << x;
        }
    }
}

// Two glyphs of two rows, one pixel wide (one padding byte per row). The first stored row
// is the bottom of glyph 1, the last the top of glyph 0.
TEST_F(DigitFontTest, ReadsBlueGreenRedBottomRowFirst)
{
    const Bytes bitmap = [] {
        Bytes b = BlankHeader();
        const Bytes rows = {
            0x10, 0x20, 0x30, 0x00,  // strip row 3
            0x0D, 0x0A, 0x1A, 0x00,  // strip row 2: line-end and end-of-file bytes are pixels too
            0x1A, 0x0D, 0x0A, 0x00,  // strip row 1
            0x01, 0x02, 0x03, 0x00,  // strip row 0
        };
        b.insert(b.end(), rows.begin(), rows.end());
        return b;
    }();
    WriteText(TempPath("order.txt"), "2 2 1 0");
    WriteBytes(TempPath("order.bmp"), bitmap);
    LoadDigitFontFrom(TempPath("order.txt").c_str(), TempPath("order.bmp").c_str());
    ASSERT_NE(digitFont.glyphStrip, nullptr);
    EXPECT_EQ(digitFont.glyphStrip[3], 0x00302010u);
    EXPECT_EQ(digitFont.glyphStrip[2], 0x001A0A0Du);
    EXPECT_EQ(digitFont.glyphStrip[1], 0x000A0D1Au);
    EXPECT_EQ(digitFont.glyphStrip[0], 0x00030201u);
}

TEST_F(DigitFontTest, MissingOrShortFilesLeaveNoFont)
{
    const std::string goodParams = TempPath("good.txt");
    const std::string goodBitmap = TempPath("good.bmp");
    WriteText(goodParams, "10 4 3 1");
    WriteBytes(goodBitmap, PlainBitmap(3, 40, 3));
    Bytes oneByteShort = PlainBitmap(3, 40, 3);
    oneByteShort.pop_back();
    WriteBytes(TempPath("short.bmp"), oneByteShort);
    WriteBytes(TempPath("header_only.bmp"), Bytes(20, 0));

    const FileCase cases[] = {
        {"no text file", TempPath("absent.txt"), goodBitmap},
        {"no bitmap", goodParams, TempPath("absent.bmp")},
        {"a directory for the bitmap", goodParams, testing::TempDir()},
        {"last padding byte missing", goodParams, TempPath("short.bmp")},
        {"shorter than its header", goodParams, TempPath("header_only.bmp")},
    };
    ExpectEachLeavesNoFont(goodParams, goodBitmap, cases);
}

// Only a regular file is a font file; anything else is an absent font at once. Were the
// loader to open a FIFO as a file, it would wait for a writer: the alarm then ends the
// test program instead of letting it stall.
TEST_F(DigitFontTest, SpecialFilesAreAbsentFontsDecidedWithoutWaiting)
{
    const std::string goodParams = TempPath("special_good.txt");
    const std::string goodBitmap = TempPath("special_good.bmp");
    WriteText(goodParams, "10 4 3 1");
    WriteBytes(goodBitmap, PlainBitmap(3, 40, 3));
    const std::string fifo = TempPath("special_fifo");
    std::remove(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    const FileCase cases[] = {
        {"a FIFO as the text file", fifo, goodBitmap},
        {"a FIFO as the bitmap", goodParams, fifo},
        {"a directory as the text file", testing::TempDir(), goodBitmap},
        {"an endless device as the bitmap", goodParams, "/dev/zero"},
        {"an empty device as the text file", "/dev/null", goodBitmap},
        {"a terminal as the text file", "/dev/tty", goodBitmap},
    };
    alarm(20);
    ExpectEachLeavesNoFont(goodParams, goodBitmap, cases);
    alarm(0);
    std::remove(fifo.c_str());
}

TEST_F(DigitFontTest, ShippedFontHoldsTenLitGlyphs)
{
    LoadDigitFont();  // the tests run where the build copied text1.txt and text1.bmp
    ASSERT_NE(digitFont.glyphStrip, nullptr);
    EXPECT_EQ(digitFont.glyphCount, 10);
    EXPECT_GE(digitFont.glyphWidth, 16);
    EXPECT_LE(digitFont.glyphWidth, 24);
    EXPECT_GE(digitFont.glyphHeight * 10, digitFont.glyphWidth * 15);  // about 1.6 times as tall
    EXPECT_LE(digitFont.glyphHeight * 10, digitFont.glyphWidth * 17);
    for (std::int32_t g = 0; g < digitFont.glyphCount; ++g) {
        SCOPED_TRACE(testing::Message() << "glyph " << g);
        const std::uint32_t* glyph = digitFont.glyphStrip + g * digitFont.glyphHeight * digitFont.glyphWidth;
        int fullyLit = 0;
        std::uint32_t topBytes = 0;
        for (std::int32_t i = 0; i < digitFont.glyphHeight * digitFont.glyphWidth; ++i) {
            fullyLit += glyph[i] == 0x00FFFFFFu;
            topBytes |= glyph[i] & 0xFF000000u;
        }
        EXPECT_GT(fullyLit, 20);
        EXPECT_EQ(topBytes, 0u);
        // Black corners: the glyph's box is transparent around the digit.
        EXPECT_EQ(glyph[0], 0u);
        EXPECT_EQ(glyph[digitFont.glyphHeight * digitFont.glyphWidth - 1], 0u);
    }
}

}  // namespace
