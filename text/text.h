// text/text.h: the bitmap digit font read at start-up, number drawing and the frame meter
// that draws the frames-per-second figure into the top-left corner of every frame.
// Stands on core/ alone; render/ and the programs stand on it.
#pragma once
#include <cstdint>

// Glyph g shows digit g and occupies strip rows g*glyphHeight .. g*glyphHeight+glyphHeight-1.
// An unusable font leaves every parameter 0 and no strip, and then no digit is drawn.
struct DigitFont {
    std::int32_t glyphCount;
    std::int32_t glyphHeight;
    std::int32_t glyphWidth;  // also the width of the whole strip
    std::int32_t glyphSpacing;
    std::uint32_t* glyphStrip;  // 0x00RRGGBB, row-major, row 0 at the top
};

struct FrameMeter {
    float frameStartTick;  // tick count at the start of this frame's work, as float
    float smoothedFrameMs;  // cleared by the start-up
};

extern DigitFont digitFont;
extern FrameMeter frameMeter;
// Set once at start-up, before the font is read. Whether a strip that cannot be allocated
// leaves the font absent, as a missing file does (the Linux, browser and headless programs,
// which say so in their missing-font line), or stops the program as any failed allocation
// does (false, the Windows programs).
extern bool unallocatableFontIsAbsent;

// Reads "text1.txt" and "text1.bmp" from the working directory. Called by the start-up.
void LoadDigitFont();
// The same from named files, for tools and tests.
void LoadDigitFontFrom(const char* paramsPath, const char* bitmapPath);
void MarkFrameStart();
void ShowFrameRate();
// Draws the decimal digits of value (0 or more; a negative value draws nothing) from the
// top-left corner of the colour buffer, clipped at its right and bottom edges.
void DrawNumber(std::int32_t value);
// One glyph pixel over one colour-buffer word, channel by channel: the glyph's channel is
// its own coverage, so black is transparent. The result's top byte is 0.
std::uint32_t BlendGlyphPixel(std::uint32_t glyph, std::uint32_t destination);
