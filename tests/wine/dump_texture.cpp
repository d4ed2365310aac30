// tests/wine/dump_texture.cpp: ombrel-dump-texture, writes the ring texture's words to a file
// so that the Linux and Windows builds' textures can be compared word for word. Used by the
// Wine test driver.
#include <cstdio>

#include "scene/scene.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: ombrel-dump-texture FILE\n");
        return 2;
    }
    BuildRingTexture();
    const std::size_t words = static_cast<std::size_t>(ringTextureSize) * ringTextureSize;
    std::FILE* file = std::fopen(argv[1], "wb");
    bool ok = file != nullptr && std::fwrite(ringTexture.texels, 4, words, file) == words;
    if (file != nullptr && std::fclose(file) != 0)
        ok = false;
    if (!ok) {
        std::fprintf(stderr, "ombrel-dump-texture: cannot write '%s'\n", argv[1]);
        return 1;
    }
    return 0;
}
