// render/span_simd.cpp: DrawFaceRowFast, the span shading of DrawFaceRow with the costly
// per-pixel work in SIMD lanes: SSE2 in every build, AVX2 where the processor has it.
// Called by the row bands for every face's span of a row held in a thread's scratch.
#include <emmintrin.h>
#include <immintrin.h>

#include "app/app.h"
#include "render/render.h"

int renderVectorLanes = 0;

namespace {

static_assert(ringTextureSize == 1024, "the texel index is formed by a shift");
constexpr int texelRowShift = 10;

// -1 for lanes below a count and 0 above, read from the middle: 8 - n gives n set lanes.
alignas(32) const std::int32_t laneMasks[16] = {-1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0};

// The running values, stepped one column at a time exactly as the reference loop steps them:
// each is the sum of its predecessor and the step, so they cannot be formed in parallel.
void StepSpan(const FaceSetup& setup, SpanValues v, std::int32_t count, RowScratch* scratch)
{
    float* invDepth = scratch->invDepth;
    float* alphaNum = scratch->alphaNum;
    float* betaNum = scratch->betaNum;
    float* uNum = scratch->uNum;
    float* vNum = scratch->vNum;
    for (std::int32_t n = 0; n < count; n++) {
        invDepth[n] = v.invDepth;
        alphaNum[n] = v.alphaNum;
        betaNum[n] = v.betaNum;
        uNum[n] = v.uNum;
        vNum[n] = v.vNum;
        v.invDepth += setup.invDepthStep;
        v.alphaNum += setup.alphaStep;
        v.betaNum += setup.betaStep;
        v.uNum += setup.uStep;
        v.vNum += setup.vStep;
    }
}

// ---- SSE2: four lanes ----

__m128i Select128(__m128i mask, __m128i yes, __m128i no)
{
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// As the reference loop's texel index: at or above 1023 gives 1023, below 0 or not a number
// gives 0, otherwise truncation.
__m128i TexelIndex4(__m128 coordinate)
{
    __m128i high = _mm_castps_si128(_mm_cmpge_ps(coordinate, _mm_set1_ps(static_cast<float>(ringTextureSize - 1))));
    __m128i inside = _mm_castps_si128(_mm_cmpge_ps(coordinate, _mm_setzero_ps()));
    __m128i index = _mm_and_si128(_mm_cvttps_epi32(coordinate), inside);
    return Select128(high, _mm_set1_epi32(ringTextureSize - 1), index);
}

// As the reference loop's lit channel: truncated, 255 at and above 255, 0 below 0 or for a
// product that is not a number.
__m128i LitChannel4(__m128i channel, __m128 light)
{
    __m128 value = _mm_mul_ps(_mm_cvtepi32_ps(channel), light);
    __m128i high = _mm_castps_si128(_mm_cmpge_ps(value, _mm_set1_ps(255.0f)));
    __m128i inside = _mm_castps_si128(_mm_cmpge_ps(value, _mm_setzero_ps()));
    __m128i lit = _mm_and_si128(_mm_cvttps_epi32(value), inside);
    return Select128(high, _mm_set1_epi32(255), lit);
}

void ShadeSpan4(const FaceSetup& setup, const RowScratch& scratch, std::int32_t first, std::int32_t count)
{
    std::uint32_t* colour = scratch.colour + first;
    float* depth = scratch.depth + first;
    const std::uint32_t* texels = ringTexture.texels;
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 lightFactor = _mm_set1_ps(setup.lightFactor);
    const bool unlit = setup.lightFactor == 0;
    for (std::int32_t n = 0; n < count; n += 4) {
        __m128 invDepth = _mm_loadu_ps(scratch.invDepth + n);
        __m128 stored = _mm_loadu_ps(depth + n);
        std::int32_t left = count - n < 4 ? count - n : 4;
        __m128 inSpan = _mm_loadu_ps(reinterpret_cast<const float*>(laneMasks + 8 - left));
        // Not a number fails the strict test, as in the reference loop.
        __m128 nearer = _mm_and_ps(_mm_cmpgt_ps(invDepth, stored), inSpan);
        if (_mm_movemask_ps(nearer) == 0)
            continue;

        __m128 r = _mm_div_ps(one, invDepth);
        __m128i column = TexelIndex4(_mm_mul_ps(_mm_loadu_ps(scratch.uNum + n), r));
        __m128i row = TexelIndex4(_mm_mul_ps(_mm_loadu_ps(scratch.vNum + n), r));
        alignas(16) std::int32_t index[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(index), _mm_add_epi32(_mm_slli_epi32(row, texelRowShift), column));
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
            __m128 alpha = _mm_mul_ps(_mm_loadu_ps(scratch.alphaNum + n), r);
            __m128 beta = _mm_mul_ps(_mm_loadu_ps(scratch.betaNum + n), r);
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

// ---- AVX2: eight lanes, compiled for that processor only and chosen at run time ----

#define OMBREL_AVX2 __attribute__((target("avx2")))

OMBREL_AVX2 __m256i TexelIndex8(__m256 coordinate)
{
    __m256i high = _mm256_castps_si256(
        _mm256_cmp_ps(coordinate, _mm256_set1_ps(static_cast<float>(ringTextureSize - 1)), _CMP_GE_OQ));
    __m256i inside = _mm256_castps_si256(_mm256_cmp_ps(coordinate, _mm256_setzero_ps(), _CMP_GE_OQ));
    __m256i index = _mm256_and_si256(_mm256_cvttps_epi32(coordinate), inside);
    return _mm256_blendv_epi8(index, _mm256_set1_epi32(ringTextureSize - 1), high);
}

OMBREL_AVX2 __m256i LitChannel8(__m256i channel, __m256 light)
{
    __m256 value = _mm256_mul_ps(_mm256_cvtepi32_ps(channel), light);
    __m256i high = _mm256_castps_si256(_mm256_cmp_ps(value, _mm256_set1_ps(255.0f), _CMP_GE_OQ));
    __m256i inside = _mm256_castps_si256(_mm256_cmp_ps(value, _mm256_setzero_ps(), _CMP_GE_OQ));
    __m256i lit = _mm256_and_si256(_mm256_cvttps_epi32(value), inside);
    return _mm256_blendv_epi8(lit, _mm256_set1_epi32(255), high);
}

OMBREL_AVX2 void ShadeSpan8(const FaceSetup& setup, const RowScratch& scratch, std::int32_t first,
                            std::int32_t count)
{
    std::uint32_t* colour = scratch.colour + first;
    float* depth = scratch.depth + first;
    const int* texels = reinterpret_cast<const int*>(ringTexture.texels);
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 lightFactor = _mm256_set1_ps(setup.lightFactor);
    const bool unlit = setup.lightFactor == 0;
    for (std::int32_t n = 0; n < count; n += 8) {
        __m256 invDepth = _mm256_loadu_ps(scratch.invDepth + n);
        __m256 stored = _mm256_loadu_ps(depth + n);
        std::int32_t left = count - n < 8 ? count - n : 8;
        __m256 inSpan = _mm256_loadu_ps(reinterpret_cast<const float*>(laneMasks + 8 - left));
        // Ordered and quiet: not a number fails, as in the reference loop.
        __m256 nearer = _mm256_and_ps(_mm256_cmp_ps(invDepth, stored, _CMP_GT_OQ), inSpan);
        if (_mm256_movemask_ps(nearer) == 0)
            continue;

        __m256 r = _mm256_div_ps(one, invDepth);
        __m256i column = TexelIndex8(_mm256_mul_ps(_mm256_loadu_ps(scratch.uNum + n), r));
        __m256i row = TexelIndex8(_mm256_mul_ps(_mm256_loadu_ps(scratch.vNum + n), r));
        __m256i index = _mm256_add_epi32(_mm256_slli_epi32(row, texelRowShift), column);
        __m256i texel = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), texels, index,
                                                    _mm256_castps_si256(nearer), 4);
        __m256i opaque = _mm256_andnot_si256(_mm256_cmpeq_epi32(texel, _mm256_setzero_si256()),
                                             _mm256_castps_si256(nearer));
        if (_mm256_movemask_ps(_mm256_castsi256_ps(opaque)) == 0)
            continue;

        __m256i word;
        if (unlit) {
            word = _mm256_set1_epi32(0x01000000);
        } else {
            __m256 alpha = _mm256_mul_ps(_mm256_loadu_ps(scratch.alphaNum + n), r);
            __m256 beta = _mm256_mul_ps(_mm256_loadu_ps(scratch.betaNum + n), r);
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
            __m256i red = LitChannel8(_mm256_and_si256(_mm256_srli_epi32(texel, 16), byte), light);
            __m256i green = LitChannel8(_mm256_and_si256(_mm256_srli_epi32(texel, 8), byte), light);
            __m256i blue = LitChannel8(_mm256_and_si256(texel, byte), light);
            word = _mm256_or_si256(
                _mm256_and_si256(texel, _mm256_set1_epi32(static_cast<int>(0xFF000000u))),
                _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(red, 16), _mm256_slli_epi32(green, 8)), blue));
        }
        __m256i* colourLanes = reinterpret_cast<__m256i*>(colour + n);
        _mm256_storeu_si256(colourLanes, _mm256_blendv_epi8(_mm256_loadu_si256(colourLanes), word, opaque));
        _mm256_storeu_ps(depth + n, _mm256_blendv_ps(stored, invDepth, _mm256_castsi256_ps(opaque)));
    }
}

}  // namespace

int RenderLanesInUse() { return renderVectorLanes != 4 && __builtin_cpu_supports("avx2") ? 8 : 4; }

void DrawFaceRowFast(const FaceSetup& setup, std::int32_t row, RowScratch* scratch)
{
    Span span;
    if (!ClipFaceRow(setup, row, &span))
        return;
    std::int32_t end = SpanEndColumn(span);
    // The reference loop never passes the row's end either; this keeps the scratch safe even
    // where a width beyond float precision would make the column test misjudge it.
    if (end > screenWidth)
        end = screenWidth;
    std::int32_t count = end - span.firstColumn;
    if (count <= 0)
        return;
    StepSpan(setup, SpanStartValues(setup, span, row), count, scratch);
    if (scratch->lanes == 8)
        ShadeSpan8(setup, *scratch, span.firstColumn, count);
    else
        ShadeSpan4(setup, *scratch, span.firstColumn, count);
}
