// text/digit_font.cpp: the digit font, read from "text1.txt" and "text1.bmp" by
// LoadDigitFont, which the start-up (app/startup.cpp) calls, and drawn from by DrawNumber.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/memory.h"
#include "core/platform.h"
#include "text/text.h"

DigitFont digitFont;
bool unallocatableFontIsAbsent = false;

namespace {

constexpr long bmpHeaderBytes = 54;
// A strip beyond this is no font of ours; refusing it also keeps every size product below
// the 32-bit range, so no index into the strip can overflow.
constexpr std::int64_t maxStripBytes = 64 * 1024 * 1024;
constexpr std::int64_t maxStripWords = maxStripBytes / 4 - 1;  // one spare word after the pixels

// No glyphs, no strip: DrawNumber then draws no digit at all.
void DropDigitFont()
{
    std::free(digitFont.glyphStrip);
    digitFont = DigitFont{};
}

// Reads blue, green and red, in that order, into one 0x00RRGGBB word. False at the end of
// the file. Three statements, since the order of calls inside one expression is not fixed.
bool ReadPixel(std::FILE* file, std::uint32_t* word)
{
    const int blue = std::fgetc(file);
    const int green = std::fgetc(file);
    const int red = std::fgetc(file);
    if (blue == EOF || green == EOF || red == EOF)
        return false;
    *word = static_cast<std::uint32_t>(red * 65536 + green * 256 + blue);
    return true;
}

// What "%d" reads (white space skipped, an optional sign, then digits, the first other byte
// left for the next read), except that a value outside int32 is refused: the C runtimes
// disagree about it, some wrapping it into a small valid count and some refusing it.
bool ReadInt32(std::FILE* file, std::int32_t* value)
{
    int c = std::fgetc(file);
    while (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r')
        c = std::fgetc(file);
    const bool negative = c == '-';
    if (c == '-' || c == '+')
        c = std::fgetc(file);
    if (c < '0' || c > '9')
        return false;
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    std::int64_t magnitude = 0;
    for (; c >= '0' && c <= '9'; c = std::fgetc(file)) {
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > limit)
            return false;
    }
    if (c != EOF)
        std::ungetc(c, file);
    *value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
    return true;
}

bool ReadStrip(std::FILE* file, const DigitFont& font)
{
    if (std::fseek(file, bmpHeaderBytes, SEEK_SET) != 0)
        return false;
    const std::int32_t padding = font.glyphWidth % 4;  // 3-byte pixels: rows end on 4-byte bounds
    // The file stores the bottom row first; filling from the last strip row upwards leaves
    // the strip top row first, like the colour buffer.
    for (std::int32_t y = font.glyphCount * font.glyphHeight - 1; y >= 0; --y) {
        std::uint32_t* row = font.glyphStrip + y * font.glyphWidth;
        for (std::int32_t x = 0; x < font.glyphWidth; ++x) {
            if (!ReadPixel(file, &row[x]))
                return false;
        }
        for (std::int32_t i = 0; i < padding; ++i) {
            if (std::fgetc(file) == EOF)
                return false;
        }
    }
    return true;
}

}  // namespace

void LoadDigitFont() { LoadDigitFontFrom("text1.txt", "text1.bmp"); }

// Any fault in either file leaves the font empty rather than partly loaded: a figure with
// some digits missing or drawn from a half-read strip would mislead more than no figure.
void LoadDigitFontFrom(const char* paramsPath, const char* bitmapPath)
{
    DropDigitFont();

    DigitFont font{};
    // Only a regular file is a font file: a FIFO would block the start-up until something
    // wrote to it, and a device could feed it forever.
    std::FILE* params = PlatformOpenRegularFile(paramsPath);
    if (params == nullptr)
        return;
    // Read as raw bytes: a carriage return is white space like any other, as it is to "%d"
    // in text mode.
    const bool haveParams = ReadInt32(params, &font.glyphCount) && ReadInt32(params, &font.glyphHeight) &&
        ReadInt32(params, &font.glyphWidth) && ReadInt32(params, &font.glyphSpacing);
    std::fclose(params);
    // A negative spacing would move the pen left of the buffer; a zero size draws nothing.
    if (!haveParams || font.glyphCount < 1 || font.glyphHeight < 1 || font.glyphWidth < 1 || font.glyphSpacing < 0)
        return;
    // Checked step by step in 64 bits: each factor is below 2^31, so no product overflows.
    const std::int64_t stripRows = std::int64_t{font.glyphCount} * font.glyphHeight;
    if (stripRows > maxStripWords || stripRows * font.glyphWidth > maxStripWords)
        return;
    const std::int64_t stripWords = stripRows * font.glyphWidth;

    std::FILE* bitmap = PlatformOpenRegularFile(bitmapPath);  // binary: 0x0D, 0x0A and 0x1A are pixel bytes
    if (bitmap == nullptr)
        return;
    // A file too short for its rows is refused before the strip is allocated, so a few bytes
    // of text cannot make the loader ask for 64 MiB. A length past what ftell can give
    // (2 GiB on Windows) is left to the reading.
    const std::int64_t rowBytes = std::int64_t{font.glyphWidth} * 3 + font.glyphWidth % 4;
    const std::int64_t neededBytes = bmpHeaderBytes + stripRows * rowBytes;
    const long fileBytes = std::fseek(bitmap, 0, SEEK_END) == 0 ? std::ftell(bitmap) : -1;
    if (fileBytes >= 0 && fileBytes < neededBytes) {
        std::fclose(bitmap);
        return;
    }
    // A strip of a legal size can still be more than the memory the process may have.
    const std::size_t stripBytes = ArrayBytes(stripWords + 1, sizeof(std::uint32_t));
    font.glyphStrip = static_cast<std::uint32_t*>(unallocatableFontIsAbsent ? TryAllocate(stripBytes)
                                                                            : AllocateOrStop(stripBytes, "the digit font"));
    if (font.glyphStrip == nullptr) {
        std::fclose(bitmap);
        return;
    }
    const bool complete = ReadStrip(bitmap, font);
    std::fclose(bitmap);
    if (!complete) {
        std::free(font.glyphStrip);
        return;
    }
    digitFont = font;
}
