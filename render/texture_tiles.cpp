// render/texture_tiles.cpp: the tiled copy of the ring texture the row bands fetch texels
// from, and where each texel lies in it. Retiled by the row bands when the texture changes.
#include "render/raster.h"
#include "scene/scene.h"

std::int32_t TiledTexelIndex(std::int32_t tr, std::int32_t tc)
{
    // Row bits 9-5 and column bits 9-5 pick the tile, bits 4-2 the block, bits 1-0 the texel.
    return ((tr & 0x3E0) << 10) | ((tc & 0x3E0) << 5) | ((tr & 0x1C) << 5) | ((tc & 0x1C) << 2) | ((tr & 3) << 2)
         | (tc & 3);
}

namespace {

// True when texture rows tr .. tr + 3 of the tiled copy differ from the ring texture. Every
// word is read and the differences gathered without a branch, so the compiler reads whole
// blocks, one cache line of the copy each, in vectors.
bool TiledQuadDiffers(const std::uint32_t* tiled, std::int32_t tr)
{
    const std::uint32_t* from = ringTexture.texels + static_cast<std::int64_t>(tr) * ringTextureSize;
    std::uint32_t differs = 0;
    for (std::int32_t tc = 0; tc < ringTextureSize; tc += 4) {
        const std::uint32_t* block = tiled + TiledTexelIndex(tr, tc);
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 4; j++)
                differs |= from[i * ringTextureSize + tc + j] ^ block[4 * i + j];
    }
    return differs != 0;
}

}  // namespace

void TileTextureRows(std::uint32_t* tiled, std::int32_t firstRow, std::int32_t endRow)
{
    static_assert(ringTextureSize == 1024, "the tiled texel index is formed by shifts and masks");
    // Only rows that differ are written: rewriting unchanged lines would take them away from
    // every other core that holds them, and the fetches would then wait on those transfers.
    for (std::int32_t tr = firstRow; tr < endRow; tr += 4) {
        if (!TiledQuadDiffers(tiled, tr))
            continue;
        const std::uint32_t* from = ringTexture.texels + static_cast<std::int64_t>(tr) * ringTextureSize;
        // Four neighbours along a row stay neighbours in their block.
        for (std::int32_t tc = 0; tc < ringTextureSize; tc += 4) {
            std::uint32_t* block = tiled + TiledTexelIndex(tr, tc);
            for (int i = 0; i < 4; i++)
                for (int j = 0; j < 4; j++)
                    block[4 * i + j] = from[i * ringTextureSize + tc + j];
        }
    }
}
