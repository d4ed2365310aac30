// tests/emulated_avx512.h: forced ahead of every source of the emulated test build, so that the
// sixteen-lane shading runs, and is compared with the reference loops, on an x86 processor
// without AVX-512 too. Each _mm512 name the lane type uses becomes SIMDe's portable form of
// that instruction, or, for the three SIMDe 0.7 lacks, one written below lane by lane from the
// instruction's definition. The code around them is compiled for AVX2 (render/raster.h).
#pragma once
#define OMBREL_EMULATED_AVX512 1

#include <cstdint>
#include <cstdlib>

// The compiler's own header first: the names defined below then cover its forms.
#include <immintrin.h>
#include <simde/x86/avx512.h>

namespace emulated {

inline simde__m512i TruncateToInt(simde__m512 a)
{
    float in[16];
    std::int32_t out[16];
    simde_mm512_storeu_ps(in, a);
    // VCVTTPS2DQ: toward zero; a lane out of int32's range, or not a number, is 0x80000000.
    for (int k = 0; k < 16; k++)
        out[k] = in[k] > -2147483904.0f && in[k] < 2147483648.0f ? static_cast<std::int32_t>(in[k]) : INT32_MIN;
    return simde_mm512_loadu_si512(out);
}

inline simde__m512 ToFloat(simde__m512i a)
{
    std::int32_t in[16];
    float out[16];
    simde_mm512_storeu_si512(in, a);
    for (int k = 0; k < 16; k++)
        out[k] = static_cast<float>(in[k]);
    return simde_mm512_loadu_ps(out);
}

// The real store faults off a 64-byte boundary, so this one stops the test there.
inline void Stream(void* p, simde__m512i a)
{
    if (reinterpret_cast<std::uintptr_t>(p) % 64 != 0)
        std::abort();
    simde_mm512_storeu_si512(p, a);
}

}  // namespace emulated

// An unoptimised build has some of the compiler's forms as macros, which these replace.
#define __m512 simde__m512
#define __m512i simde__m512i
#define __mmask16 simde__mmask16
#undef _mm512_set1_ps
#define _mm512_set1_ps simde_mm512_set1_ps
#undef _mm512_set1_epi32
#define _mm512_set1_epi32 simde_mm512_set1_epi32
#undef _mm512_setzero_si512
#define _mm512_setzero_si512 simde_mm512_setzero_si512
#undef _mm512_loadu_ps
#define _mm512_loadu_ps simde_mm512_loadu_ps
#undef _mm512_storeu_ps
#define _mm512_storeu_ps simde_mm512_storeu_ps
#undef _mm512_loadu_si512
#define _mm512_loadu_si512 simde_mm512_loadu_si512
#undef _mm512_storeu_si512
#define _mm512_storeu_si512 simde_mm512_storeu_si512
#undef _mm512_stream_si512
#define _mm512_stream_si512 emulated::Stream
#undef _mm512_add_ps
#define _mm512_add_ps simde_mm512_add_ps
#undef _mm512_sub_ps
#define _mm512_sub_ps simde_mm512_sub_ps
#undef _mm512_mul_ps
#define _mm512_mul_ps simde_mm512_mul_ps
#undef _mm512_div_ps
#define _mm512_div_ps simde_mm512_div_ps
#undef _mm512_max_ps
#define _mm512_max_ps simde_mm512_max_ps
#undef _mm512_min_ps
#define _mm512_min_ps simde_mm512_min_ps
#undef _mm512_cvttps_epi32
#define _mm512_cvttps_epi32 emulated::TruncateToInt
#undef _mm512_cvtepi32_ps
#define _mm512_cvtepi32_ps emulated::ToFloat
#undef _mm512_add_epi32
#define _mm512_add_epi32 simde_mm512_add_epi32
#undef _mm512_cmp_ps_mask
#define _mm512_cmp_ps_mask simde_mm512_cmp_ps_mask
#undef _mm512_cmpeq_epi32_mask
#define _mm512_cmpeq_epi32_mask simde_mm512_cmpeq_epi32_mask
#undef _mm512_and_si512
#define _mm512_and_si512 simde_mm512_and_si512
#undef _mm512_or_si512
#define _mm512_or_si512 simde_mm512_or_si512
#undef _mm512_andnot_si512
#define _mm512_andnot_si512 simde_mm512_andnot_si512
#undef _mm512_slli_epi32
#define _mm512_slli_epi32 simde_mm512_slli_epi32
#undef _mm512_srli_epi32
#define _mm512_srli_epi32 simde_mm512_srli_epi32
#undef _mm512_mask_blend_epi32
#define _mm512_mask_blend_epi32 simde_mm512_mask_blend_epi32
#undef _mm512_castps_si512
#define _mm512_castps_si512 simde_mm512_castps_si512
#undef _mm512_castsi512_ps
#define _mm512_castsi512_ps simde_mm512_castsi512_ps
#undef _mm512_castsi128_si512
#define _mm512_castsi128_si512 simde_mm512_castsi128_si512
#undef _mm512_castsi512_si128
#define _mm512_castsi512_si128 simde_mm512_castsi512_si128
#undef _mm512_extracti32x4_epi32
#define _mm512_extracti32x4_epi32 simde_mm512_extracti32x4_epi32
#undef _mm512_inserti32x4
#define _mm512_inserti32x4 simde_mm512_inserti32x4
#undef _mm512_set_epi32
#define _mm512_set_epi32 simde_mm512_set_epi32
#undef _mm512_permutexvar_epi32
#define _mm512_permutexvar_epi32 simde_mm512_permutexvar_epi32
#undef _mm512_unpacklo_epi64
#define _mm512_unpacklo_epi64 simde_mm512_unpacklo_epi64
#undef _mm512_unpackhi_epi64
#define _mm512_unpackhi_epi64 simde_mm512_unpackhi_epi64
#undef _mm512_shuffle_i64x2
#define _mm512_shuffle_i64x2 simde_mm512_shuffle_i64x2
#undef _mm512_insertf32x8
#define _mm512_insertf32x8 simde_mm512_insertf32x8
#undef _mm512_castps256_ps512
#define _mm512_castps256_ps512 simde_mm512_castps256_ps512
