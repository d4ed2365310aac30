// render/span_neon.cpp: DrawFaceRowsFast and the tiled texture for 64-bit ARM: the four-lane
// algorithm of the x86 build, step for step, in NEON. Called by the row bands for every face
// of every row group.
//
// NEON's minimum, maximum and float-to-integer conversion treat values that are not numbers
// and values out of range unlike SSE's, so each place where the x86 build relies on SSE's
// rule says here which instruction gives the reference loop's result instead.
#include <arm_neon.h>

#include "app/app.h"
#include "render/render.h"

int renderVectorLanes = 0;

namespace {

static_assert(ringTextureSize == 1024, "the tiled texel index is formed by shifts and masks");

// All ones for lanes below a count and 0 above, read from the middle: 4 - n gives n set lanes.
alignas(16) const std::uint32_t laneMasks[8] = {~0u, ~0u, ~0u, ~0u, 0, 0, 0, 0};

struct GroupSpans {
    std::int32_t first[rowGroupSize];
    std::int32_t count[rowGroupSize];
    SpanValues start[rowGroupSize];
    std::int32_t longest;
};

struct TileRow {
    const float *invDepth, *alphaNum, *betaNum, *uNum, *vNum;
};

TileRow TileRowOf(const float* tile, int row)
{
    const float* base = tile + row * 5 * tileStride;
    return {base, base + tileStride, base + 2 * tileStride, base + 3 * tileStride, base + 4 * tileStride};
}

bool AnyLane(uint32x4_t mask) { return vmaxvq_u32(mask) != 0; }

// The reference's clamp to [0, top] and truncation, done in that order's mirror image: FCVTZS
// first, then the bounds on integers. FCVTZS truncates toward zero, gives 0 for a value that
// is not a number and saturates out of range, so every value below 0 (down to minus infinity)
// ends at or below 0 and every value at or above top (up to infinity) at or above top; the
// integer bounds then give exactly 0, the truncation, or top. A float minimum or maximum is
// not used: FMAX and FMIN return a value that is not a number where SSE's return the second
// operand, and FMAXNM would keep a signalling one.
int32x4_t ClampTruncate4(float32x4_t value, std::int32_t top)
{
    return vminq_s32(vmaxq_s32(vcvtq_s32_f32(value), vdupq_n_s32(0)), vdupq_n_s32(top));
}

int32x4_t TexelIndex4(float32x4_t coordinate) { return ClampTruncate4(coordinate, ringTextureSize - 1); }

// The channel is a byte, so the signed and unsigned conversions to float agree, exactly.
int32x4_t LitChannel4(uint32x4_t channel, float32x4_t light)
{
    return ClampTruncate4(vmulq_f32(vcvtq_f32_u32(channel), light), 255);
}

// Where texture row tr, column tc lies in the tiled copy (TiledTexelIndex, bit for bit).
uint32x4_t TiledIndex4(uint32x4_t tr, uint32x4_t tc)
{
    uint32x4_t index = vshlq_n_u32(vandq_u32(tr, vdupq_n_u32(0x3E0)), 10);
    index = vorrq_u32(index, vshlq_n_u32(vandq_u32(tc, vdupq_n_u32(0x3E0)), 5));
    index = vorrq_u32(index, vshlq_n_u32(vandq_u32(tr, vdupq_n_u32(0x1C)), 5));
    index = vorrq_u32(index, vshlq_n_u32(vandq_u32(tc, vdupq_n_u32(0x1C)), 2));
    index = vorrq_u32(index, vshlq_n_u32(vandq_u32(tr, vdupq_n_u32(3)), 2));
    return vorrq_u32(index, vandq_u32(tc, vdupq_n_u32(3)));
}

// Every product is its own FMUL and every sum its own FADD: the build forbids contraction, so
// no FMLA rounds a product and a sum once where the reference loop rounds twice.
void ShadeSpan4(const FaceSetup& setup, const TileRow& values, const std::uint32_t* texels, std::uint32_t* colour,
                float* depth, std::int32_t count)
{
    const float32x4_t one = vdupq_n_f32(1.0f);
    const float32x4_t lightFactor = vdupq_n_f32(setup.lightFactor);
    const bool unlit = setup.lightFactor == 0;
    for (std::int32_t n = 0; n < count; n += 4) {
        float32x4_t invDepth = vld1q_f32(values.invDepth + n);
        float32x4_t stored = vld1q_f32(depth + n);
        std::int32_t left = count - n < 4 ? count - n : 4;
        uint32x4_t inSpan = vld1q_u32(laneMasks + 4 - left);
        // FCMGT is false where either side is not a number, as the reference's strict test.
        uint32x4_t nearer = vandq_u32(vcgtq_f32(invDepth, stored), inSpan);
        if (!AnyLane(nearer))
            continue;

        // FDIV rounds the quotient once, correctly, as DIVPS and the scalar division do.
        float32x4_t r = vdivq_f32(one, invDepth);
        int32x4_t column = TexelIndex4(vmulq_f32(vld1q_f32(values.uNum + n), r));
        int32x4_t row = TexelIndex4(vmulq_f32(vld1q_f32(values.vNum + n), r));
        alignas(16) std::uint32_t index[4];
        vst1q_u32(index, TiledIndex4(vreinterpretq_u32_s32(row), vreinterpretq_u32_s32(column)));
        // Every index is inside the texture, so all four are fetched and the mask applied after.
        alignas(16) const std::uint32_t fetched[4] = {texels[index[0]], texels[index[1]], texels[index[2]],
                                                      texels[index[3]]};
        uint32x4_t texel = vld1q_u32(fetched);
        uint32x4_t opaque = vandq_u32(vtstq_u32(texel, texel), nearer);
        if (!AnyLane(opaque))
            continue;

        uint32x4_t word;
        if (unlit) {
            word = vdupq_n_u32(0x01000000u);
        } else {
            float32x4_t alpha = vmulq_f32(vld1q_f32(values.alphaNum + n), r);
            float32x4_t beta = vmulq_f32(vld1q_f32(values.betaNum + n), r);
            float32x4_t dx = vsubq_f32(vaddq_f32(vmulq_f32(alpha, vdupq_n_f32(setup.edge1.x)),
                                                 vmulq_f32(beta, vdupq_n_f32(setup.edge2.x))),
                                       vdupq_n_f32(setup.lightOffset.x));
            float32x4_t dy = vsubq_f32(vaddq_f32(vmulq_f32(alpha, vdupq_n_f32(setup.edge1.y)),
                                                 vmulq_f32(beta, vdupq_n_f32(setup.edge2.y))),
                                       vdupq_n_f32(setup.lightOffset.y));
            float32x4_t dz = vsubq_f32(vaddq_f32(vmulq_f32(alpha, vdupq_n_f32(setup.edge1.z)),
                                                 vmulq_f32(beta, vdupq_n_f32(setup.edge2.z))),
                                       vdupq_n_f32(setup.lightOffset.z));
            float32x4_t distance = vaddq_f32(vaddq_f32(vmulq_f32(dx, dx), vmulq_f32(dy, dy)), vmulq_f32(dz, dz));
            float32x4_t light = vdivq_f32(lightFactor, distance);
            const uint32x4_t byte = vdupq_n_u32(0xFF);
            int32x4_t red = LitChannel4(vandq_u32(vshrq_n_u32(texel, 16), byte), light);
            int32x4_t green = LitChannel4(vandq_u32(vshrq_n_u32(texel, 8), byte), light);
            int32x4_t blue = LitChannel4(vandq_u32(texel, byte), light);
            uint32x4_t lit = vorrq_u32(vorrq_u32(vshlq_n_u32(vreinterpretq_u32_s32(red), 16),
                                                 vshlq_n_u32(vreinterpretq_u32_s32(green), 8)),
                                       vreinterpretq_u32_s32(blue));
            word = vorrq_u32(vandq_u32(texel, vdupq_n_u32(0xFF000000u)), lit);
        }
        // The scratch row is padded past its end, so whole vectors are rewritten, unchosen
        // lanes with their own old values.
        vst1q_u32(colour + n, vbslq_u32(opaque, word, vld1q_u32(colour + n)));
        vst1q_f32(depth + n, vbslq_f32(opaque, invDepth, stored));
    }
}

// Running values of four rows, one per lane, stepped tileLength times from v and stored
// column after column into each row's arrays of the tile by 4x4 transposes.
void StepTile4(float32x4_t v[5], const float32x4_t step[5], std::int32_t tileLength, float* tile, int firstRow)
{
    for (std::int32_t k = 0; k < tileLength; k += 4) {
        for (int value = 0; value < 5; value++) {
            float32x4_t c0 = v[value];
            float32x4_t c1 = vaddq_f32(c0, step[value]);
            float32x4_t c2 = vaddq_f32(c1, step[value]);
            float32x4_t c3 = vaddq_f32(c2, step[value]);
            v[value] = vaddq_f32(c3, step[value]);
            float32x4x2_t low = vtrnq_f32(c0, c1);
            float32x4x2_t high = vtrnq_f32(c2, c3);
            float* out = tile + (firstRow * 5 + value) * tileStride + k;
            vst1q_f32(out, vcombine_f32(vget_low_f32(low.val[0]), vget_low_f32(high.val[0])));
            vst1q_f32(out + 5 * tileStride, vcombine_f32(vget_low_f32(low.val[1]), vget_low_f32(high.val[1])));
            vst1q_f32(out + 10 * tileStride, vcombine_f32(vget_high_f32(low.val[0]), vget_high_f32(high.val[0])));
            vst1q_f32(out + 15 * tileStride, vcombine_f32(vget_high_f32(low.val[1]), vget_high_f32(high.val[1])));
        }
    }
}

float32x4_t Lanes(float a, float b, float c, float d)
{
    alignas(16) const float lanes[4] = {a, b, c, d};
    return vld1q_f32(lanes);
}

void DrawGroup4(const FaceSetup& setup, const GroupSpans& group, int firstRow, RowScratch* scratch)
{
    std::int32_t longest = 0;
    for (int r = firstRow; r < firstRow + 4; r++)
        longest = group.count[r] > longest ? group.count[r] : longest;
    if (longest == 0)
        return;
    const SpanValues* s = group.start + firstRow;
    float32x4_t v[5] = {
        Lanes(s[0].invDepth, s[1].invDepth, s[2].invDepth, s[3].invDepth),
        Lanes(s[0].alphaNum, s[1].alphaNum, s[2].alphaNum, s[3].alphaNum),
        Lanes(s[0].betaNum, s[1].betaNum, s[2].betaNum, s[3].betaNum),
        Lanes(s[0].uNum, s[1].uNum, s[2].uNum, s[3].uNum),
        Lanes(s[0].vNum, s[1].vNum, s[2].vNum, s[3].vNum),
    };
    const float32x4_t step[5] = {vdupq_n_f32(setup.invDepthStep), vdupq_n_f32(setup.alphaStep),
                                 vdupq_n_f32(setup.betaStep), vdupq_n_f32(setup.uStep), vdupq_n_f32(setup.vStep)};
    for (std::int32_t n = 0; n < longest; n += tileColumns) {
        std::int32_t tileLength = longest - n < tileColumns ? longest - n : tileColumns;
        StepTile4(v, step, tileLength, scratch->tile, firstRow);
        for (int r = firstRow; r < firstRow + 4; r++) {
            std::int32_t left = group.count[r] - n;
            if (left > 0)
                ShadeSpan4(setup, TileRowOf(scratch->tile, r), scratch->texels, scratch->colour[r] + group.first[r] + n,
                           scratch->depth[r] + group.first[r] + n, left < tileColumns ? left : tileColumns);
        }
    }
}

}  // namespace

// NEON is four lanes wide; renderVectorLanes has nothing wider to choose.
int RenderLanesInUse() { return 4; }

void DrawFaceRowsFast(const FaceSetup& setup, std::int32_t firstRow, int rowCount, RowScratch* scratch)
{
    static_assert(rowGroupSize == 8 && tileColumns % 4 == 0, "groups are two halves of four lanes");
    GroupSpans group;
    group.longest = 0;
    for (int r = 0; r < rowGroupSize; r++) {
        group.first[r] = 0;
        group.count[r] = 0;
        group.start[r] = {0, 0, 0, 0, 0};
        Span span;
        if (r >= rowCount || !ClipFaceRow(setup, firstRow + r, &span))
            continue;
        std::int32_t end = SpanEndColumn(span);
        // The reference loop never passes the row's end either; this keeps the scratch safe
        // even where a width beyond float precision would make the column test misjudge it.
        if (end > screenWidth)
            end = screenWidth;
        if (end <= span.firstColumn)
            continue;
        group.first[r] = span.firstColumn;
        group.count[r] = end - span.firstColumn;
        group.start[r] = SpanStartValues(setup, span);
        group.longest = group.count[r] > group.longest ? group.count[r] : group.longest;
    }
    if (group.longest == 0)
        return;
    DrawGroup4(setup, group, 0, scratch);
    DrawGroup4(setup, group, 4, scratch);
}

std::int32_t TiledTexelIndex(std::int32_t tr, std::int32_t tc)
{
    // Row bits 9-5 and column bits 9-5 pick the tile, bits 4-2 the block, bits 1-0 the texel.
    return ((tr & 0x3E0) << 10) | ((tc & 0x3E0) << 5) | ((tr & 0x1C) << 5) | ((tc & 0x1C) << 2) | ((tr & 3) << 2)
         | (tc & 3);
}

namespace {

// True when texture rows tr .. tr + 3 of the tiled copy differ from RingTexture. Each block,
// one cache line of the copy, is read whole at once.
bool TiledQuadDiffers(const std::uint32_t* tiled, std::int32_t tr)
{
    const std::uint32_t* from = ringTexture.texels + static_cast<std::int64_t>(tr) * ringTextureSize;
    uint32x4_t differs = vdupq_n_u32(0);
    for (std::int32_t tc = 0; tc < ringTextureSize; tc += 4) {
        const std::uint32_t* block = tiled + TiledTexelIndex(tr, tc);
        for (int i = 0; i < 4; i++)
            differs = vorrq_u32(differs, veorq_u32(vld1q_u32(from + i * ringTextureSize + tc), vld1q_u32(block + 4 * i)));
    }
    return AnyLane(differs);
}

}  // namespace

void TileTextureRows(std::uint32_t* tiled, std::int32_t firstRow, std::int32_t endRow)
{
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
                vst1q_u32(block + 4 * i, vld1q_u32(from + i * ringTextureSize + tc));
        }
    }
}
