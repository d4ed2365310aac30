// render/span_simd.cpp: DrawFaceRowsFast, DrawFaceRow for a group of rows at once: the
// running values stepped with one row per SIMD lane, then the costly per-pixel work with
// one column per lane. SSE2 in every build, AVX2 where the processor has it. Called by the
// row bands for every face of every row group.
#include <emmintrin.h>
#include <immintrin.h>

#include "app/display.h"
#include "render/render.h"

int renderVectorLanes = 0;

namespace {

static_assert(ringTextureSize == 1024, "the tiled texel index is formed by shifts and masks");

// -1 for lanes below a count and 0 above, read from the middle: 8 - n gives n set lanes.
alignas(32) const std::int32_t laneMasks[16] = {-1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0};

// A face's spans in the rows of one group: where each starts, how many columns it has (0 for
// none) and its running values at its first column.
struct GroupSpans {
    std::int32_t first[rowGroupSize];
    std::int32_t count[rowGroupSize];
    SpanValues start[rowGroupSize];
    std::int32_t longest;
};

// The five running-value arrays of one row of the tile.
struct TileRow {
    const float *invDepth, *alphaNum, *betaNum, *uNum, *vNum;
};

TileRow TileRowOf(const float* tile, int row)
{
    const float* base = tile + row * 5 * tileStride;
    return {base, base + tileStride, base + 2 * tileStride, base + 3 * tileStride, base + 4 * tileStride};
}

// Four lanes with SSE2, which every build has.

__m128i Select128(__m128i mask, __m128i yes, __m128i no)
{
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// As the reference loop's texel index and lit channel: truncation of the value clamped to
// [0, top], where a value that is not a number gives 0. MAXPS returns its second operand
// when either is not a number, so max(value, 0) turns it into 0; the order is deliberate.
__m128i ClampTruncate4(__m128 value, float top)
{
    return _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(value, _mm_setzero_ps()), _mm_set1_ps(top)));
}

__m128i TexelIndex4(__m128 coordinate) { return ClampTruncate4(coordinate, static_cast<float>(ringTextureSize - 1)); }

__m128i LitChannel4(__m128i channel, __m128 light) { return ClampTruncate4(_mm_mul_ps(_mm_cvtepi32_ps(channel), light), 255.0f); }

// Where texture row tr, column tc lies in the tiled copy (TiledTexelIndex, bit for bit).
__m128i TiledIndex4(__m128i tr, __m128i tc)
{
    __m128i index = _mm_slli_epi32(_mm_and_si128(tr, _mm_set1_epi32(0x3E0)), 10);
    index = _mm_or_si128(index, _mm_slli_epi32(_mm_and_si128(tc, _mm_set1_epi32(0x3E0)), 5));
    index = _mm_or_si128(index, _mm_slli_epi32(_mm_and_si128(tr, _mm_set1_epi32(0x1C)), 5));
    index = _mm_or_si128(index, _mm_slli_epi32(_mm_and_si128(tc, _mm_set1_epi32(0x1C)), 2));
    index = _mm_or_si128(index, _mm_slli_epi32(_mm_and_si128(tr, _mm_set1_epi32(3)), 2));
    return _mm_or_si128(index, _mm_and_si128(tc, _mm_set1_epi32(3)));
}

void ShadeSpan4(const FaceSetup& setup, const TileRow& values, const std::uint32_t* texels, std::uint32_t* colour,
                float* depth, std::int32_t count)
{
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 lightFactor = _mm_set1_ps(setup.lightFactor);
    const bool unlit = setup.lightFactor == 0;
    for (std::int32_t n = 0; n < count; n += 4) {
        __m128 invDepth = _mm_loadu_ps(values.invDepth + n);
        __m128 stored = _mm_loadu_ps(depth + n);
        std::int32_t left = count - n < 4 ? count - n : 4;
        __m128 inSpan = _mm_loadu_ps(reinterpret_cast<const float*>(laneMasks + 8 - left));
        // Not a number fails the strict test, as in the reference loop.
        __m128 nearer = _mm_and_ps(_mm_cmpgt_ps(invDepth, stored), inSpan);
        if (_mm_movemask_ps(nearer) == 0)
            continue;

        __m128 r = _mm_div_ps(one, invDepth);
        __m128i column = TexelIndex4(_mm_mul_ps(_mm_loadu_ps(values.uNum + n), r));
        __m128i row = TexelIndex4(_mm_mul_ps(_mm_loadu_ps(values.vNum + n), r));
        alignas(16) std::int32_t index[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(index), TiledIndex4(row, column));
        // Every index is inside the texture, so all four are fetched and the mask applied after.
        __m128i texel = _mm_set_epi32(static_cast<int>(texels[index[3]]), static_cast<int>(texels[index[2]]),
                                      static_cast<int>(texels[index[1]]), static_cast<int>(texels[index[0]]));
        __m128i opaque = _mm_andnot_si128(_mm_cmpeq_epi32(texel, _mm_setzero_si128()), _mm_castps_si128(nearer));
        if (_mm_movemask_ps(_mm_castsi128_ps(opaque)) == 0)
            continue;

        __m128i word;
        if (unlit) {
            word = _mm_set1_epi32(0x01000000);
        } else {
            __m128 alpha = _mm_mul_ps(_mm_loadu_ps(values.alphaNum + n), r);
            __m128 beta = _mm_mul_ps(_mm_loadu_ps(values.betaNum + n), r);
            __m128 dx = _mm_sub_ps(_mm_add_ps(_mm_mul_ps(alpha, _mm_set1_ps(setup.edge1.x)),
                                              _mm_mul_ps(beta, _mm_set1_ps(setup.edge2.x))),
                                   _mm_set1_ps(setup.lightOffset.x));
            __m128 dy = _mm_sub_ps(_mm_add_ps(_mm_mul_ps(alpha, _mm_set1_ps(setup.edge1.y)),
                                              _mm_mul_ps(beta, _mm_set1_ps(setup.edge2.y))),
                                   _mm_set1_ps(setup.lightOffset.y));
            __m128 dz = _mm_sub_ps(_mm_add_ps(_mm_mul_ps(alpha, _mm_set1_ps(setup.edge1.z)),
                                              _mm_mul_ps(beta, _mm_set1_ps(setup.edge2.z))),
                                   _mm_set1_ps(setup.lightOffset.z));
            __m128 distance = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
            __m128 light = _mm_div_ps(lightFactor, distance);
            const __m128i byte = _mm_set1_epi32(0xFF);
            __m128i red = LitChannel4(_mm_and_si128(_mm_srli_epi32(texel, 16), byte), light);
            __m128i green = LitChannel4(_mm_and_si128(_mm_srli_epi32(texel, 8), byte), light);
            __m128i blue = LitChannel4(_mm_and_si128(texel, byte), light);
            word = _mm_or_si128(_mm_and_si128(texel, _mm_set1_epi32(static_cast<int>(0xFF000000u))),
                                _mm_or_si128(_mm_or_si128(_mm_slli_epi32(red, 16), _mm_slli_epi32(green, 8)), blue));
        }
        // The scratch row is padded past its end, so whole vectors are rewritten, unchosen
        // lanes with their own old values.
        __m128i* colourLanes = reinterpret_cast<__m128i*>(colour + n);
        _mm_storeu_si128(colourLanes, Select128(opaque, word, _mm_loadu_si128(colourLanes)));
        _mm_storeu_ps(depth + n, _mm_castsi128_ps(Select128(opaque, _mm_castps_si128(invDepth), _mm_castps_si128(stored))));
    }
}

// Eight lanes with AVX2: compiled for that processor only, chosen at run time, never with
// FMA, so that every product is rounded before its sum as in the reference loop.
#define OMBREL_AVX2 __attribute__((target("avx2")))

OMBREL_AVX2 __m256i ClampTruncate8(__m256 value, float top)
{
    return _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(value, _mm256_setzero_ps()), _mm256_set1_ps(top)));
}

OMBREL_AVX2 __m256i TexelIndex8(__m256 coordinate)
{
    return ClampTruncate8(coordinate, static_cast<float>(ringTextureSize - 1));
}

OMBREL_AVX2 __m256i LitChannel8(__m256i channel, __m256 light)
{
    return ClampTruncate8(_mm256_mul_ps(_mm256_cvtepi32_ps(channel), light), 255.0f);
}

OMBREL_AVX2 __m256i TiledIndex8(__m256i tr, __m256i tc)
{
    __m256i index = _mm256_slli_epi32(_mm256_and_si256(tr, _mm256_set1_epi32(0x3E0)), 10);
    index = _mm256_or_si256(index, _mm256_slli_epi32(_mm256_and_si256(tc, _mm256_set1_epi32(0x3E0)), 5));
    index = _mm256_or_si256(index, _mm256_slli_epi32(_mm256_and_si256(tr, _mm256_set1_epi32(0x1C)), 5));
    index = _mm256_or_si256(index, _mm256_slli_epi32(_mm256_and_si256(tc, _mm256_set1_epi32(0x1C)), 2));
    index = _mm256_or_si256(index, _mm256_slli_epi32(_mm256_and_si256(tr, _mm256_set1_epi32(3)), 2));
    return _mm256_or_si256(index, _mm256_and_si256(tc, _mm256_set1_epi32(3)));
}

// Two passes over the span's vectors: the depth test and the texel fetch first, then the
// light for the vectors that kept an opaque texel. Each pass is a short chain per vector,
// so the processor keeps many vectors in flight instead of a few long fetch-then-light chains.
OMBREL_AVX2 void ShadeSpan8(const FaceSetup& setup, const TileRow& values, const std::uint32_t* tiledTexels,
                            std::uint32_t* colour, float* depth, std::int32_t count)
{
    static_assert(tileColumns <= 64, "a span piece is at most eight vectors");
    const int* texels = reinterpret_cast<const int*>(tiledTexels);
    alignas(32) float reciprocals[8][8];
    alignas(32) std::int32_t fetched[8][8];
    alignas(32) std::int32_t chosen[8][8];
    int chosenBits[8];
    const __m256 one = _mm256_set1_ps(1.0f);
    std::int32_t vectors = (count + 7) / 8;
    for (std::int32_t k = 0; k < vectors; k++) {
        std::int32_t n = k * 8;
        __m256 invDepth = _mm256_loadu_ps(values.invDepth + n);
        __m256 stored = _mm256_loadu_ps(depth + n);
        std::int32_t left = count - n < 8 ? count - n : 8;
        __m256 inSpan = _mm256_loadu_ps(reinterpret_cast<const float*>(laneMasks + 8 - left));
        // Ordered and quiet: not a number fails, as in the reference loop.
        __m256 nearer = _mm256_and_ps(_mm256_cmp_ps(invDepth, stored, _CMP_GT_OQ), inSpan);
        chosenBits[k] = 0;
        if (_mm256_movemask_ps(nearer) == 0)
            continue;
        __m256 r = _mm256_div_ps(one, invDepth);
        __m256i column = TexelIndex8(_mm256_mul_ps(_mm256_loadu_ps(values.uNum + n), r));
        __m256i row = TexelIndex8(_mm256_mul_ps(_mm256_loadu_ps(values.vNum + n), r));
        __m256i texel = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), texels, TiledIndex8(row, column),
                                                    _mm256_castps_si256(nearer), 4);
        __m256i opaque = _mm256_andnot_si256(_mm256_cmpeq_epi32(texel, _mm256_setzero_si256()),
                                             _mm256_castps_si256(nearer));
        _mm256_store_ps(reciprocals[k], r);
        _mm256_store_si256(reinterpret_cast<__m256i*>(fetched[k]), texel);
        _mm256_store_si256(reinterpret_cast<__m256i*>(chosen[k]), opaque);
        chosenBits[k] = _mm256_movemask_ps(_mm256_castsi256_ps(opaque));
    }

    const __m256 lightFactor = _mm256_set1_ps(setup.lightFactor);
    const bool unlit = setup.lightFactor == 0;
    for (std::int32_t k = 0; k < vectors; k++) {
        if (chosenBits[k] == 0)
            continue;
        std::int32_t n = k * 8;
        __m256 r = _mm256_load_ps(reciprocals[k]);
        __m256i texel = _mm256_load_si256(reinterpret_cast<const __m256i*>(fetched[k]));
        __m256i opaque = _mm256_load_si256(reinterpret_cast<const __m256i*>(chosen[k]));
        __m256i word;
        if (unlit) {
            word = _mm256_set1_epi32(0x01000000);
        } else {
            __m256 alpha = _mm256_mul_ps(_mm256_loadu_ps(values.alphaNum + n), r);
            __m256 beta = _mm256_mul_ps(_mm256_loadu_ps(values.betaNum + n), r);
            __m256 dx = _mm256_sub_ps(_mm256_add_ps(_mm256_mul_ps(alpha, _mm256_set1_ps(setup.edge1.x)),
                                                    _mm256_mul_ps(beta, _mm256_set1_ps(setup.edge2.x))),
                                      _mm256_set1_ps(setup.lightOffset.x));
            __m256 dy = _mm256_sub_ps(_mm256_add_ps(_mm256_mul_ps(alpha, _mm256_set1_ps(setup.edge1.y)),
                                                    _mm256_mul_ps(beta, _mm256_set1_ps(setup.edge2.y))),
                                      _mm256_set1_ps(setup.lightOffset.y));
            __m256 dz = _mm256_sub_ps(_mm256_add_ps(_mm256_mul_ps(alpha, _mm256_set1_ps(setup.edge1.z)),
                                                    _mm256_mul_ps(beta, _mm256_set1_ps(setup.edge2.z))),
                                      _mm256_set1_ps(setup.lightOffset.z));
            __m256 distance = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy)),
                                            _mm256_mul_ps(dz, dz));
            __m256 light = _mm256_div_ps(lightFactor, distance);
            const __m256i byte = _mm256_set1_epi32(0xFF);
            // A channel byte of 0 lights to 0 whatever the light (0 times it is 0 or not a
            // number, and both clamp to 0), and equal bytes light alike: grey and two-channel
            // texels, like the ring texture's, skip the work whose result is already known.
            __m256i greenByte = _mm256_and_si256(_mm256_srli_epi32(texel, 8), byte);
            __m256i blueByte = _mm256_and_si256(texel, byte);
            __m256i blue = LitChannel8(blueByte, light);
            __m256i green = _mm256_movemask_epi8(_mm256_cmpeq_epi32(greenByte, blueByte)) == -1
                              ? blue
                              : LitChannel8(greenByte, light);
            __m256i lit = _mm256_or_si256(_mm256_slli_epi32(green, 8), blue);
            if (!_mm256_testz_si256(texel, _mm256_set1_epi32(0x00FF0000))) {
                __m256i red = LitChannel8(_mm256_and_si256(_mm256_srli_epi32(texel, 16), byte), light);
                lit = _mm256_or_si256(lit, _mm256_slli_epi32(red, 16));
            }
            word = _mm256_or_si256(_mm256_and_si256(texel, _mm256_set1_epi32(static_cast<int>(0xFF000000u))), lit);
        }
        __m256i* colourLanes = reinterpret_cast<__m256i*>(colour + n);
        _mm256_storeu_si256(colourLanes, _mm256_blendv_epi8(_mm256_loadu_si256(colourLanes), word, opaque));
        _mm256_storeu_ps(depth + n, _mm256_blendv_ps(_mm256_loadu_ps(depth + n), _mm256_loadu_ps(values.invDepth + n),
                                                     _mm256_castsi256_ps(opaque)));
    }
}

// Running values of four rows, one per lane, stepped tileLength times from v and stored
// column after column into each row's arrays of the tile by 4x4 transposes.
void StepTile4(__m128 v[5], const __m128 step[5], std::int32_t tileLength, float* tile, int firstRow)
{
    for (std::int32_t k = 0; k < tileLength; k += 4) {
        for (int value = 0; value < 5; value++) {
            __m128 c0 = v[value];
            __m128 c1 = _mm_add_ps(c0, step[value]);
            __m128 c2 = _mm_add_ps(c1, step[value]);
            __m128 c3 = _mm_add_ps(c2, step[value]);
            v[value] = _mm_add_ps(c3, step[value]);
            _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
            float* out = tile + (firstRow * 5 + value) * tileStride + k;
            _mm_storeu_ps(out, c0);
            _mm_storeu_ps(out + 5 * tileStride, c1);
            _mm_storeu_ps(out + 10 * tileStride, c2);
            _mm_storeu_ps(out + 15 * tileStride, c3);
        }
    }
}

void DrawGroup4(const FaceSetup& setup, const GroupSpans& group, int firstRow, RowScratch* scratch)
{
    std::int32_t longest = 0;
    for (int r = firstRow; r < firstRow + 4; r++)
        longest = group.count[r] > longest ? group.count[r] : longest;
    if (longest == 0)
        return;
    const SpanValues* s = group.start + firstRow;
    __m128 v[5] = {
        _mm_setr_ps(s[0].invDepth, s[1].invDepth, s[2].invDepth, s[3].invDepth),
        _mm_setr_ps(s[0].alphaNum, s[1].alphaNum, s[2].alphaNum, s[3].alphaNum),
        _mm_setr_ps(s[0].betaNum, s[1].betaNum, s[2].betaNum, s[3].betaNum),
        _mm_setr_ps(s[0].uNum, s[1].uNum, s[2].uNum, s[3].uNum),
        _mm_setr_ps(s[0].vNum, s[1].vNum, s[2].vNum, s[3].vNum),
    };
    const __m128 step[5] = {_mm_set1_ps(setup.invDepthStep), _mm_set1_ps(setup.alphaStep),
                            _mm_set1_ps(setup.betaStep), _mm_set1_ps(setup.uStep), _mm_set1_ps(setup.vStep)};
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

OMBREL_AVX2 void Transpose8(__m256 c[8])
{
    __m256 t0 = _mm256_unpacklo_ps(c[0], c[1]), t1 = _mm256_unpackhi_ps(c[0], c[1]);
    __m256 t2 = _mm256_unpacklo_ps(c[2], c[3]), t3 = _mm256_unpackhi_ps(c[2], c[3]);
    __m256 t4 = _mm256_unpacklo_ps(c[4], c[5]), t5 = _mm256_unpackhi_ps(c[4], c[5]);
    __m256 t6 = _mm256_unpacklo_ps(c[6], c[7]), t7 = _mm256_unpackhi_ps(c[6], c[7]);
    __m256 s0 = _mm256_shuffle_ps(t0, t2, 0x44), s1 = _mm256_shuffle_ps(t0, t2, 0xEE);
    __m256 s2 = _mm256_shuffle_ps(t1, t3, 0x44), s3 = _mm256_shuffle_ps(t1, t3, 0xEE);
    __m256 s4 = _mm256_shuffle_ps(t4, t6, 0x44), s5 = _mm256_shuffle_ps(t4, t6, 0xEE);
    __m256 s6 = _mm256_shuffle_ps(t5, t7, 0x44), s7 = _mm256_shuffle_ps(t5, t7, 0xEE);
    c[0] = _mm256_permute2f128_ps(s0, s4, 0x20);
    c[1] = _mm256_permute2f128_ps(s1, s5, 0x20);
    c[2] = _mm256_permute2f128_ps(s2, s6, 0x20);
    c[3] = _mm256_permute2f128_ps(s3, s7, 0x20);
    c[4] = _mm256_permute2f128_ps(s0, s4, 0x31);
    c[5] = _mm256_permute2f128_ps(s1, s5, 0x31);
    c[6] = _mm256_permute2f128_ps(s2, s6, 0x31);
    c[7] = _mm256_permute2f128_ps(s3, s7, 0x31);
}

OMBREL_AVX2 void StepTile8(__m256 v[5], const __m256 step[5], std::int32_t tileLength, float* tile)
{
    for (std::int32_t k = 0; k < tileLength; k += 8) {
        for (int value = 0; value < 5; value++) {
            __m256 c[8];
            c[0] = v[value];
            for (int i = 1; i < 8; i++)
                c[i] = _mm256_add_ps(c[i - 1], step[value]);
            v[value] = _mm256_add_ps(c[7], step[value]);
            Transpose8(c);
            float* out = tile + value * tileStride + k;
            for (int r = 0; r < 8; r++)
                _mm256_storeu_ps(out + r * 5 * tileStride, c[r]);
        }
    }
}

OMBREL_AVX2 void DrawGroup8(const FaceSetup& setup, const GroupSpans& group, RowScratch* scratch)
{
    const SpanValues* s = group.start;
    __m256 v[5] = {
        _mm256_setr_ps(s[0].invDepth, s[1].invDepth, s[2].invDepth, s[3].invDepth, s[4].invDepth, s[5].invDepth,
                       s[6].invDepth, s[7].invDepth),
        _mm256_setr_ps(s[0].alphaNum, s[1].alphaNum, s[2].alphaNum, s[3].alphaNum, s[4].alphaNum, s[5].alphaNum,
                       s[6].alphaNum, s[7].alphaNum),
        _mm256_setr_ps(s[0].betaNum, s[1].betaNum, s[2].betaNum, s[3].betaNum, s[4].betaNum, s[5].betaNum,
                       s[6].betaNum, s[7].betaNum),
        _mm256_setr_ps(s[0].uNum, s[1].uNum, s[2].uNum, s[3].uNum, s[4].uNum, s[5].uNum, s[6].uNum, s[7].uNum),
        _mm256_setr_ps(s[0].vNum, s[1].vNum, s[2].vNum, s[3].vNum, s[4].vNum, s[5].vNum, s[6].vNum, s[7].vNum),
    };
    const __m256 step[5] = {_mm256_set1_ps(setup.invDepthStep), _mm256_set1_ps(setup.alphaStep),
                            _mm256_set1_ps(setup.betaStep), _mm256_set1_ps(setup.uStep),
                            _mm256_set1_ps(setup.vStep)};
    for (std::int32_t n = 0; n < group.longest; n += tileColumns) {
        std::int32_t tileLength = group.longest - n < tileColumns ? group.longest - n : tileColumns;
        StepTile8(v, step, tileLength, scratch->tile);
        for (int r = 0; r < rowGroupSize; r++) {
            std::int32_t left = group.count[r] - n;
            if (left > 0)
                ShadeSpan8(setup, TileRowOf(scratch->tile, r), scratch->texels, scratch->colour[r] + group.first[r] + n,
                           scratch->depth[r] + group.first[r] + n, left < tileColumns ? left : tileColumns);
        }
    }
}

}  // namespace

int RenderLanesInUse() { return renderVectorLanes != 4 && __builtin_cpu_supports("avx2") ? 8 : 4; }

void DrawFaceRowsFast(const FaceSetup& setup, std::int32_t firstRow, int rowCount, RowScratch* scratch)
{
    static_assert(rowGroupSize == 8 && tileColumns % 8 == 0, "groups are two SSE2 halves or one AVX2 vector");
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
    if (scratch->lanes == 8) {
        DrawGroup8(setup, group, scratch);
    } else {
        DrawGroup4(setup, group, 0, scratch);
        DrawGroup4(setup, group, 4, scratch);
    }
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
    __m128i differs = _mm_setzero_si128();
    for (std::int32_t tc = 0; tc < ringTextureSize; tc += 4) {
        const __m128i* block = reinterpret_cast<const __m128i*>(tiled + TiledTexelIndex(tr, tc));
        for (int i = 0; i < 4; i++) {
            __m128i want = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i * ringTextureSize + tc));
            differs = _mm_or_si128(differs, _mm_xor_si128(want, _mm_loadu_si128(block + i)));
        }
    }
    return _mm_movemask_epi8(_mm_cmpeq_epi8(differs, _mm_setzero_si128())) != 0xFFFF;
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
            __m128i* block = reinterpret_cast<__m128i*>(tiled + TiledTexelIndex(tr, tc));
            for (int i = 0; i < 4; i++)
                _mm_storeu_si128(block + i,
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i * ringTextureSize + tc)));
        }
    }
}
