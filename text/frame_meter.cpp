// text/frame_meter.cpp: the frame meter, which times each frame's rendering work between
// MarkFrameStart and ShowFrameRate (both called by RenderFrame), and DrawNumber, which
// blends the frames-per-second figure into the top-left corner of the colour buffer.
#include <cstdint>

#include "core/display.h"
#include "core/platform.h"
#include "text/text.h"

FrameMeter frameMeter;

namespace {

constexpr float smoothing = 0.1f;
constexpr float msPerSecond = 1000.0f;
// 2^31 as a float: quotients from here up do not fit an int32.
constexpr float firstFigureOutOfRange = 2147483648.0f;
constexpr std::int32_t placeCount = 6;
constexpr std::int32_t places[placeCount] = {100000, 10000, 1000, 100, 10, 1};

std::int32_t BlendChannel(std::int32_t c, std::int32_t b)
{
    // (c - b) * c is negative whenever the glyph is darker than the destination; the shift
    // must then round toward minus infinity (128 over 255 gives 191, not 192), which is
    // what >> does on a signed int with every compiler this program is built with.
    return b + (((c - b) * c) >> 8);
}

void DrawGlyph(std::int32_t digit, std::int64_t pen)
{
    if (pen >= screenWidth)
        return;
    const std::int32_t rows = digitFont.glyphHeight < screenHeight ? digitFont.glyphHeight : screenHeight;
    const std::int64_t roomRight = screenWidth - pen;
    const std::int32_t columns =
        digitFont.glyphWidth < roomRight ? digitFont.glyphWidth : static_cast<std::int32_t>(roomRight);
    const std::int32_t left = static_cast<std::int32_t>(pen);
    for (std::int32_t i = 0; i < rows; ++i) {
        const std::uint32_t* glyphRow = digitFont.glyphStrip + (digit * digitFont.glyphHeight + i) * digitFont.glyphWidth;
        std::uint32_t* screenRow = frameBuffers.colourBuffer + i * screenWidth + left;
        for (std::int32_t k = 0; k < columns; ++k)
            screenRow[k] = BlendGlyphPixel(glyphRow[k], screenRow[k]);
    }
}

}  // namespace

std::uint32_t BlendGlyphPixel(std::uint32_t glyph, std::uint32_t destination)
{
    const std::int32_t red = BlendChannel((glyph >> 16) & 0xFF, (destination >> 16) & 0xFF);
    const std::int32_t green = BlendChannel((glyph >> 8) & 0xFF, (destination >> 8) & 0xFF);
    const std::int32_t blue = BlendChannel(glyph & 0xFF, destination & 0xFF);
    return static_cast<std::uint32_t>(red * 65536 + green * 256 + blue);
}

void MarkFrameStart() { frameMeter.frameStartTick = static_cast<float>(PlatformTickCount()); }

void ShowFrameRate()
{
    const float endTick = static_cast<float>(PlatformTickCount());
    const float elapsedMs = endTick - frameMeter.frameStartTick;
    frameMeter.smoothedFrameMs = frameMeter.smoothedFrameMs + (elapsedMs - frameMeter.smoothedFrameMs) * smoothing;
    // No figure before any work has been measured, after the tick count wrapped, or when
    // the quotient would not fit an int32 (the comparisons are false for NaN too).
    if (!(frameMeter.smoothedFrameMs > 0.0f))
        return;
    const float figure = msPerSecond / frameMeter.smoothedFrameMs;
    if (!(figure < firstFigureOutOfRange))
        return;
    DrawNumber(static_cast<std::int32_t>(figure));
}

void DrawNumber(std::int32_t value)
{
    // A negative value has negative digits, which name no glyph.
    if (value < 0 || digitFont.glyphStrip == nullptr || frameBuffers.colourBuffer == nullptr || screenWidth <= 0 ||
        screenHeight <= 0)
        return;
    // 64 bits: the loader bounds the glyph size but not the spacing, and six advances of
    // an absurd spacing would overflow 32 bits.
    std::int64_t pen = 0;
    bool drawnAny = false;
    for (std::int32_t p = 0; p < placeCount; ++p) {
        const std::int32_t digit = (value / places[p]) % 10;
        // Leading zeros are neither drawn nor given room.
        if (digit == 0 && !drawnAny)
            continue;
        drawnAny = true;
        // A short font lacks the higher digits; their place stays empty.
        if (digit < digitFont.glyphCount)
            DrawGlyph(digit, pen);
        pen += std::int64_t{digitFont.glyphWidth} + digitFont.glyphSpacing;
    }
}
