// tests/fuzz/fuzz_font.cpp: libFuzzer target for the digit font loader and number drawing.
// One input is both font files; the font is loaded, then figures are drawn with it on small
// frames, and nothing outside the glyph rows may change.
//
// Input layout: byte 0 is the length n of "text1.txt" (cut to what is there), the next n
// bytes are "text1.txt", every byte after them is "text1.bmp".
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "core/display.h"
#include "app/headless/headless.h"
#include "render/render.h"
#include "tests/fuzz/guarded_copy.h"
#include "text/text.h"

namespace {

std::string paramsPath;
std::string bitmapPath;

void RemoveFiles()
{
    std::remove(paramsPath.c_str());
    std::remove(bitmapPath.c_str());
}

void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || (size != 0 && std::fwrite(data, 1, size, file) != size) || std::fclose(file) != 0) {
        std::fprintf(stderr, "fuzz_font: cannot write %s\n", path.c_str());
        std::abort();
    }
}

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "fuzz_font: %s\n", what);
    std::abort();
}

// A font is either wholly absent or wholly valid: no half-read state survives a bad file.
void CheckFontState()
{
    const DigitFont& f = digitFont;
    if (f.glyphStrip == nullptr) {
        if (f.glyphCount != 0 || f.glyphHeight != 0 || f.glyphWidth != 0 || f.glyphSpacing != 0)
            Fail("no strip, but the font's parameters are not all 0");
        return;
    }
    if (f.glyphCount < 1 || f.glyphHeight < 1 || f.glyphWidth < 1 || f.glyphSpacing < 0)
        Fail("a strip with a size that is 0 or negative");
    std::int64_t words = std::int64_t{f.glyphCount} * f.glyphHeight * f.glyphWidth;
    if (words > 16 * 1024 * 1024)
        Fail("a strip beyond the loader's bound");
}

constexpr std::uint32_t background = 0xAB808080u;

void FillFrame()
{
    for (std::int32_t i = 0; i < pixelCount; i++)
        frameBuffers.colourBuffer[i] = background;
}

// DrawNumber covers rows 0 .. glyphHeight - 1 only, and every word it writes has a top byte
// of 0. With no font nothing changes at all.
void CheckFrame()
{
    std::int32_t glyphRows = digitFont.glyphStrip == nullptr ? 0 : digitFont.glyphHeight;
    for (std::int32_t y = 0; y < screenHeight; y++) {
        for (std::int32_t x = 0; x < screenWidth; x++) {
            std::uint32_t word = frameBuffers.colourBuffer[y * screenWidth + x];
            if (word == background)
                continue;
            if (y >= glyphRows)
                Fail("a pixel below the glyph rows changed");
            if ((word >> 24) != 0)
                Fail("a drawn pixel kept a non-zero top byte");
        }
    }
}

constexpr std::int32_t drawnValues[] = {
    0, 1, 7, 9, 10, 42, 105, 1000, 99999, 123456, 999999, 1000005, 2147483647,
    -1, -7, -10, -105, -999999, -2147483647 - 1,
};

// Smoothed frame times around every edge of the figure: nothing measured, wrapped ticks,
// quotients beyond 32 bits, not a number.
const float smoothedTimes[] = {
    0.0f, -0.0f, -1.0f, 1e-38f, 1e-45f, 4.6e-7f, 0.001f, 1.0f, 3.0f, 16.0f, 1000.0f, 2000.0f,
    HUGE_VALF, -HUGE_VALF, std::nanf(""), -429496726.0f,
};
constexpr std::uint32_t tickSteps[] = {0, 1, 16, 30, 5000, 4294967295u};

// Every figure is drawn over the same frame, which is checked once: the checks hold for any
// number of digits blended over one another, and one pass keeps the executions fast.
void DrawFigures(std::int32_t width, std::int32_t height, std::int32_t fuzzedValue)
{
    if (!SetUpDisplay(width, height))
        Fail("cannot allocate a small frame");
    FillFrame();
    for (std::int32_t value : drawnValues)
        DrawNumber(value);
    DrawNumber(fuzzedValue);
    for (float smoothed : smoothedTimes) {
        for (std::uint32_t step : tickSteps) {
            frameMeter.smoothedFrameMs = smoothed;
            MarkFrameStart();
            headlessTick += step;
            ShowFrameRate();
        }
    }
    CheckFrame();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string base = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/ombrel_fuzz_font_"
                     + std::to_string(getpid());
    paramsPath = base + ".txt";
    bitmapPath = base + ".bmp";
    std::atexit(RemoveFiles);
    ResetProgramState();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::size_t paramsSize = data[0];
    if (paramsSize > size - 1)
        paramsSize = size - 1;
    const std::uint8_t* params = data + 1;
    const std::uint8_t* bitmap = params + paramsSize;
    std::size_t bitmapSize = size - 1 - paramsSize;
    WriteFile(paramsPath, params, paramsSize);
    WriteFile(bitmapPath, bitmap, bitmapSize);

    LoadDigitFontFrom(paramsPath.c_str(), bitmapPath.c_str());
    CheckFontState();

    std::int32_t fuzzedValue = 0;
    if (size >= 5)
        std::memcpy(&fuzzedValue, data + size - 4, 4);
    // The strip's pixels alone, without the spare word after them, between guard pages: a
    // glyph read outside them faults. Inputs alternate which end of the strip is tight.
    static bool alignEnd = false;
    alignEnd = !alignEnd;
    std::uint32_t* ownStrip = digitFont.glyphStrip;
    GuardedBlock strip{};
    if (ownStrip != nullptr) {
        std::size_t words = static_cast<std::size_t>(digitFont.glyphCount) * digitFont.glyphHeight * digitFont.glyphWidth;
        strip = GuardedCopy(ownStrip, words * 4, alignEnd);
        digitFont.glyphStrip = static_cast<std::uint32_t*>(strip.data);
    }
    DrawFigures(37, 23, fuzzedValue);
    DrawFigures(1, 1, fuzzedValue);
    DrawFigures(200, 3, fuzzedValue);
    if (ownStrip != nullptr) {
        digitFont.glyphStrip = ownStrip;
        ReleaseGuarded(strip);
    }
    return 0;
}
