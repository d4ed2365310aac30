// tests/wine/probe.cpp: ombrel-probe, writes what the C runtime's sinf and cosf make of the
// program's inputs, so that the Linux and Windows builds can be compared word for word.
// Used by the Wine test driver.
//   ombrel-probe texture FILE   the ring texture's words
//   ombrel-probe turns FILE     sinf and cosf of every mouse step from -maxStep to maxStep pixels
#include <cmath>
#include <cstdio>
#include <cstring>

#include "scene/scene.h"

namespace {

constexpr int maxStep = 4096;

bool WriteWhole(const char* path, const void* data, std::size_t bytes)
{
    std::FILE* file = std::fopen(path, "wb");
    bool ok = file != nullptr && std::fwrite(data, 1, bytes, file) == bytes;
    if (file != nullptr && std::fclose(file) != 0)
        ok = false;
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "texture") != 0 && std::strcmp(argv[1], "turns") != 0)) {
        std::fprintf(stderr, "usage: ombrel-probe texture|turns FILE\n");
        return 2;
    }
    bool ok;
    if (std::strcmp(argv[1], "texture") == 0) {
        BuildRingTexture();
        ok = WriteWhole(argv[2], ringTexture.texels, sizeof(std::uint32_t) * ringTextureSize * ringTextureSize);
    } else {
        // The step as the input rules form it, pixels from the centre times 0.01 in float
        // (the difference of two screen coordinates is exact in float).
        static float results[2 * (2 * maxStep + 1)];
        for (int d = -maxStep; d <= maxStep; d++) {
            float step = static_cast<float>(d) * 0.01f;
            results[2 * (d + maxStep)] = std::sin(step);
            results[2 * (d + maxStep) + 1] = std::cos(step);
        }
        ok = WriteWhole(argv[2], results, sizeof results);
    }
    if (!ok) {
        std::fprintf(stderr, "ombrel-probe: cannot write '%s'\n", argv[2]);
        return 1;
    }
    return 0;
}
