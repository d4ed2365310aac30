// tools/make_font.cpp: ombrel-make-font, which turns the ASCII-art digits of
// tools/digit_glyphs.txt into the font files the program reads at start-up.
// Usage: ombrel-make-font <glyphs.txt> <out text1.txt> <out text1.bmp>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int glyphCount = 10;
constexpr int cellsPerPixel = 2;  // the art is drawn at twice the font's size
constexpr int glyphSpacing = 2;
constexpr int bmpHeaderBytes = 54;

// Channel value for 0 to 4 inked cells of a pixel's 2 x 2 block. The program's blend uses
// the value as both colour and coverage, so over black it shows value * value / 256; the
// square roots of the coverage (255 * sqrt(n / 4), rounded) make that come out linear.
// A table rather than sqrt keeps the committed files the same on every machine.
constexpr std::uint8_t levelByInk[5] = {0, 128, 180, 221, 255};

using GlyphArt = std::vector<std::string>;

bool ReadArt(const char* path, std::vector<GlyphArt>* glyphs)
{
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "ombrel-make-font: cannot open %s\n", path);
        return false;
    }
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == ';')
            continue;
        if (line.rfind("glyph ", 0) == 0) {
            if (line != "glyph " + std::to_string(glyphs->size())) {
                std::fprintf(stderr, "%s:%d: expected \"glyph %d\"\n", path, lineNumber, static_cast<int>(glyphs->size()));
                return false;
            }
            glyphs->emplace_back();
            continue;
        }
        if (glyphs->empty() || line.find_first_not_of("#.") != std::string::npos) {
            std::fprintf(stderr, "%s:%d: a glyph row holds only '#' and '.'\n", path, lineNumber);
            return false;
        }
        glyphs->back().push_back(line);
    }
    if (glyphs->size() != glyphCount) {
        std::fprintf(stderr, "%s: %d glyphs, expected %d\n", path, static_cast<int>(glyphs->size()), glyphCount);
        return false;
    }
    const GlyphArt& first = (*glyphs)[0];
    if (first.empty() || first.size() % cellsPerPixel != 0 || first[0].size() % cellsPerPixel != 0) {
        std::fprintf(stderr, "%s: glyph sides must be non-zero multiples of %d cells\n", path, cellsPerPixel);
        return false;
    }
    for (const GlyphArt& art : *glyphs) {
        bool sameSize = art.size() == first.size();
        for (const std::string& row : art)
            sameSize = sameSize && row.size() == first[0].size();
        if (!sameSize) {
            std::fprintf(stderr, "%s: every glyph must be %d x %d cells\n", path, static_cast<int>(first[0].size()),
                static_cast<int>(first.size()));
            return false;
        }
    }
    return true;
}

void PutLittleEndian(std::vector<std::uint8_t>* bytes, std::uint32_t value, int byteCount)
{
    for (int i = 0; i < byteCount; ++i)
        bytes->push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A standard uncompressed 24-bit Windows bitmap: 14-byte file header, 40-byte information
// header, then rows bottom-up, each padded to a multiple of 4 bytes.
std::vector<std::uint8_t> EncodeBitmap(const std::vector<std::uint8_t>& grey, int width, int height)
{
    const int padding = (4 - (width * 3) % 4) % 4;
    const std::uint32_t imageBytes = static_cast<std::uint32_t>((width * 3 + padding) * height);
    std::vector<std::uint8_t> bytes;
    bytes.push_back('B');
    bytes.push_back('M');
    PutLittleEndian(&bytes, bmpHeaderBytes + imageBytes, 4);
    PutLittleEndian(&bytes, 0, 4);  // reserved
    PutLittleEndian(&bytes, bmpHeaderBytes, 4);  // offset of the pixel rows
    PutLittleEndian(&bytes, 40, 4);  // information header size
    PutLittleEndian(&bytes, static_cast<std::uint32_t>(width), 4);
    PutLittleEndian(&bytes, static_cast<std::uint32_t>(height), 4);  // positive: bottom-up
    PutLittleEndian(&bytes, 1, 2);  // planes
    PutLittleEndian(&bytes, 24, 2);  // bits per pixel
    PutLittleEndian(&bytes, 0, 4);  // no compression
    PutLittleEndian(&bytes, imageBytes, 4);
    PutLittleEndian(&bytes, 2835, 4);  // 72 dots per inch, as pixels per metre
    PutLittleEndian(&bytes, 2835, 4);
    PutLittleEndian(&bytes, 0, 4);  // palette colours
    PutLittleEndian(&bytes, 0, 4);  // important colours
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const std::uint8_t level = grey[static_cast<std::size_t>(y) * width + x];
            bytes.push_back(level);  // blue
            bytes.push_back(level);  // green
            bytes.push_back(level);  // red
        }
        for (int i = 0; i < padding; ++i)
            bytes.push_back(0);
    }
    return bytes;
}

bool WriteFile(const char* path, const void* data, std::size_t size)
{
    // Binary mode: the text file too must come out byte for byte the same on every system.
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "ombrel-make-font: cannot write %s\n", path);
        return false;
    }
    const bool written = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: ombrel-make-font <glyphs.txt> <out text1.txt> <out text1.bmp>\n");
        return 2;
    }
    std::vector<GlyphArt> glyphs;
    if (!ReadArt(argv[1], &glyphs))
        return 1;

    const int glyphWidth = static_cast<int>(glyphs[0][0].size()) / cellsPerPixel;
    const int glyphHeight = static_cast<int>(glyphs[0].size()) / cellsPerPixel;
    const int stripHeight = glyphCount * glyphHeight;
    // Glyph g fills rows g * glyphHeight onwards, glyph 0 at the top, as the loader expects.
    std::vector<std::uint8_t> grey(static_cast<std::size_t>(glyphWidth) * stripHeight);
    for (int g = 0; g < glyphCount; ++g) {
        for (int y = 0; y < glyphHeight; ++y) {
            for (int x = 0; x < glyphWidth; ++x) {
                int ink = 0;
                for (int j = 0; j < cellsPerPixel; ++j)
                    for (int i = 0; i < cellsPerPixel; ++i)
                        ink += glyphs[g][y * cellsPerPixel + j][x * cellsPerPixel + i] == '#';
                grey[static_cast<std::size_t>(g * glyphHeight + y) * glyphWidth + x] = levelByInk[ink];
            }
        }
    }

    const std::string params = std::to_string(glyphCount) + " " + std::to_string(glyphHeight) + " " +
        std::to_string(glyphWidth) + " " + std::to_string(glyphSpacing) + "\n";
    const std::vector<std::uint8_t> bitmap = EncodeBitmap(grey, glyphWidth, stripHeight);
    if (!WriteFile(argv[2], params.data(), params.size()) || !WriteFile(argv[3], bitmap.data(), bitmap.size()))
        return 1;
    return 0;
}
