// render/lanes_x86.h: the lane-ops types the x86 row bands shade with, four lanes of SSE2
// (every x86 build, and WebAssembly, whose compiler gives the SSE2 intrinsics their x86
// results), eight of AVX2 and sixteen of AVX-512 (x86 only, each chosen at run time).
// render/span_lanes.h is written against this set alone; a type for another processor gives
// the same ops, each with the very result described here in every lane, and the frames keep
// their bits.
//
//   width                      lanes per vector; tileColumns is a multiple
//   F, I                       float lanes; 32-bit integer lanes
//   M                          a mask, each lane set or clear: I itself (each lane all ones
//                              or all zeros) but for AVX-512, whose masks are a bit a lane;
//                              And, Or, AndNot, Select, Bits and Gather take it
//   RowLanes                   the type a group's rows are stepped with, one row per lane;
//                              rowGroupSize is a multiple of its width
//   Splat(f), SplatInt(i)      every lane f, every lane i
//   Load(p), Store(p, a)       width floats from or to p, any alignment
//   LoadWords(p), StoreWords   the same for 32-bit words
//   StreamWords(p, i)          StoreWords to p on a boundary of the vector's size, with a
//                              store that need not fetch the line into the cache first
//   Fence()                    every StreamWords before it is seen before any later store
//   Add, Sub, Mul, Div         IEEE single precision, rounded to nearest, one rounding each
//   AddInt(i, j)               32-bit integer sum, wrapping
//   Max(a, b)                  the larger; b where either is not a number (as MAXPS)
//   Min(a, b)                  the smaller; b where either is not a number (as MINPS)
//   Truncate(a)                toward zero to int32; only used on values inside int32 range
//   ToFloat(i)                 int32 to float, rounded to nearest
//   Greater(a, b)              mask of a > b; false where either is not a number
//   Equal(i, j)                mask of i == j
//   And, Or, AndNot(i, j)      bitwise, on I and on M; AndNot is ~i & j
//   ShiftLeft<n>, ShiftRight<n> by n bits, zeros shifted in
//   Select(mask, yes, no)      yes where mask is set, else no
//   AsInt(a), AsFloat(i)       the same bits seen as the other type
//   Bits(mask)                 an int with bit k set where lane k is set
//   Gather(base, index, mask)  base[index] in the lanes of mask; other lanes are never used,
//                              and their index is inside the array too
//   Transpose(c[width])        c[i] lane j becomes c[j] lane i; needed of a RowLanes type only
//   Join(low, high)            two vectors of RowLanes as one, low in the first half of the
//                              lanes; needed only where width is twice RowLanes' width
//   TransposePairs(c[8])       eight vectors of two columns of eight rows each (a group's
//                              interleaved words, columns 2i and 2i + 1 in c[i]) become the
//                              eight rows of those sixteen columns, row r in c[r]; needed
//                              only where width is twice RowLanes' width
#pragma once
#include <emmintrin.h>

#include <cstdint>

#include "render/raster.h"

#if OMBREL_X86
// GCC 12 warns of the undefined vector its own AVX-512 intrinsics start from (its header's
// __Y = __Y) wherever one is inlined; the warning is about that header, not about a caller.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

struct Sse2Lanes {
    static constexpr int width = 4;
    using F = __m128;
    using I = __m128i;
    using M = I;
    using RowLanes = Sse2Lanes;
    static F Splat(float f) { return _mm_set1_ps(f); }
    static I SplatInt(std::int32_t i) { return _mm_set1_epi32(i); }
    static F Load(const float* p) { return _mm_loadu_ps(p); }
    static void Store(float* p, F a) { _mm_storeu_ps(p, a); }
    static I LoadWords(const std::uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void StoreWords(std::uint32_t* p, I i) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), i); }
    static void StreamWords(std::uint32_t* p, I i) { _mm_stream_si128(reinterpret_cast<__m128i*>(p), i); }
    // Streaming stores are weakly ordered.
    static void Fence() { _mm_sfence(); }
    static F Add(F a, F b) { return _mm_add_ps(a, b); }
    static F Sub(F a, F b) { return _mm_sub_ps(a, b); }
    static F Mul(F a, F b) { return _mm_mul_ps(a, b); }
    static F Div(F a, F b) { return _mm_div_ps(a, b); }
    static F Max(F a, F b) { return _mm_max_ps(a, b); }
    static F Min(F a, F b) { return _mm_min_ps(a, b); }
    // WebAssembly's compiler emulates CVTTPS2DQ's out-of-range result lane by lane in scalar
    // code; for the in-range values this is used on, its own truncation gives the same ints.
#if defined(__wasm_simd128__)
    static I Truncate(F a) { return wasm_i32x4_trunc_sat_f32x4(a); }
#else
    static I Truncate(F a) { return _mm_cvttps_epi32(a); }
#endif
    static F ToFloat(I i) { return _mm_cvtepi32_ps(i); }
    static I AddInt(I i, I j) { return _mm_add_epi32(i, j); }
    static I Greater(F a, F b) { return _mm_castps_si128(_mm_cmpgt_ps(a, b)); }
    static I Equal(I i, I j) { return _mm_cmpeq_epi32(i, j); }
    static I And(I i, I j) { return _mm_and_si128(i, j); }
    static I Or(I i, I j) { return _mm_or_si128(i, j); }
    static I AndNot(I i, I j) { return _mm_andnot_si128(i, j); }
    template <int n> static I ShiftLeft(I i) { return _mm_slli_epi32(i, n); }
    template <int n> static I ShiftRight(I i) { return _mm_srli_epi32(i, n); }
    static I Select(I mask, I yes, I no) { return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no)); }
    static I AsInt(F a) { return _mm_castps_si128(a); }
    static F AsFloat(I i) { return _mm_castsi128_ps(i); }
    static int Bits(I mask) { return _mm_movemask_ps(_mm_castsi128_ps(mask)); }
    // SSE2 has no gather; every index is inside the array, so all four are fetched.
    static I Gather(const std::uint32_t* base, I index, I)
    {
#if defined(__x86_64__) || defined(_M_X64)
        // Two indices to a 64-bit move (they are not negative), rather than four stored and
        // read again: 0.96 of the frame time at 1080p on one thread on the Zen 3 machine.
        const std::uint64_t low = static_cast<std::uint64_t>(_mm_cvtsi128_si64(index));
        const std::uint64_t high = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(index, index)));
        const __m128i w01 = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(base[low & 0xFFFFFFFFu])),
                                               _mm_cvtsi32_si128(static_cast<int>(base[low >> 32])));
        const __m128i w23 = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(base[high & 0xFFFFFFFFu])),
                                               _mm_cvtsi32_si128(static_cast<int>(base[high >> 32])));
        return _mm_unpacklo_epi64(w01, w23);
#else
        alignas(16) std::int32_t at[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(at), index);
        return _mm_set_epi32(static_cast<int>(base[at[3]]), static_cast<int>(base[at[2]]),
                             static_cast<int>(base[at[1]]), static_cast<int>(base[at[0]]));
#endif
    }
    static void Transpose(F c[4]) { _MM_TRANSPOSE4_PS(c[0], c[1], c[2], c[3]); }
};

#if OMBREL_X86
// base[index] for the four lanes of index, which are inside the array: the wide lane types'
// fetch, a quarter or a half of their vector at a time.
OMBREL_AVX2 inline __m128i FetchFourWords(const std::uint32_t* base, __m128i index)
{
#if defined(__x86_64__) || defined(_M_X64)
    // Two indices to a 64-bit move; they are not negative.
    const std::uint64_t pairs[2] = {static_cast<std::uint64_t>(_mm_cvtsi128_si64(index)),
                                    static_cast<std::uint64_t>(_mm_extract_epi64(index, 1))};
    const std::uint32_t at[4] = {static_cast<std::uint32_t>(pairs[0]), static_cast<std::uint32_t>(pairs[0] >> 32),
                                 static_cast<std::uint32_t>(pairs[1]), static_cast<std::uint32_t>(pairs[1] >> 32)};
#else
    const std::uint32_t at[4] = {static_cast<std::uint32_t>(_mm_cvtsi128_si32(index)),
                                 static_cast<std::uint32_t>(_mm_extract_epi32(index, 1)),
                                 static_cast<std::uint32_t>(_mm_extract_epi32(index, 2)),
                                 static_cast<std::uint32_t>(_mm_extract_epi32(index, 3))};
#endif
    __m128i w = _mm_cvtsi32_si128(static_cast<int>(base[at[0]]));
    w = _mm_insert_epi32(w, static_cast<int>(base[at[1]]), 1);
    w = _mm_insert_epi32(w, static_cast<int>(base[at[2]]), 2);
    return _mm_insert_epi32(w, static_cast<int>(base[at[3]]), 3);
}

struct Avx2Lanes {
    static constexpr int width = 8;
    using F = __m256;
    using I = __m256i;
    using M = I;
    using RowLanes = Avx2Lanes;
    OMBREL_AVX2 static F Splat(float f) { return _mm256_set1_ps(f); }
    OMBREL_AVX2 static I SplatInt(std::int32_t i) { return _mm256_set1_epi32(i); }
    OMBREL_AVX2 static F Load(const float* p) { return _mm256_loadu_ps(p); }
    OMBREL_AVX2 static void Store(float* p, F a) { _mm256_storeu_ps(p, a); }
    OMBREL_AVX2 static I LoadWords(const std::uint32_t* p)
    {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    OMBREL_AVX2 static void StoreWords(std::uint32_t* p, I i) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), i); }
    OMBREL_AVX2 static void StreamWords(std::uint32_t* p, I i)
    {
        _mm256_stream_si256(reinterpret_cast<__m256i*>(p), i);
    }
    OMBREL_AVX2 static void Fence() { _mm_sfence(); }
    OMBREL_AVX2 static F Add(F a, F b) { return _mm256_add_ps(a, b); }
    OMBREL_AVX2 static F Sub(F a, F b) { return _mm256_sub_ps(a, b); }
    OMBREL_AVX2 static F Mul(F a, F b) { return _mm256_mul_ps(a, b); }
    OMBREL_AVX2 static F Div(F a, F b) { return _mm256_div_ps(a, b); }
    OMBREL_AVX2 static F Max(F a, F b) { return _mm256_max_ps(a, b); }
    OMBREL_AVX2 static F Min(F a, F b) { return _mm256_min_ps(a, b); }
    OMBREL_AVX2 static I Truncate(F a) { return _mm256_cvttps_epi32(a); }
    OMBREL_AVX2 static F ToFloat(I i) { return _mm256_cvtepi32_ps(i); }
    OMBREL_AVX2 static I AddInt(I i, I j) { return _mm256_add_epi32(i, j); }
    // Ordered and quiet: not a number is false, and raises nothing.
    OMBREL_AVX2 static I Greater(F a, F b) { return _mm256_castps_si256(_mm256_cmp_ps(a, b, _CMP_GT_OQ)); }
    OMBREL_AVX2 static I Equal(I i, I j) { return _mm256_cmpeq_epi32(i, j); }
    OMBREL_AVX2 static I And(I i, I j) { return _mm256_and_si256(i, j); }
    OMBREL_AVX2 static I Or(I i, I j) { return _mm256_or_si256(i, j); }
    OMBREL_AVX2 static I AndNot(I i, I j) { return _mm256_andnot_si256(i, j); }
    template <int n> OMBREL_AVX2 static I ShiftLeft(I i) { return _mm256_slli_epi32(i, n); }
    template <int n> OMBREL_AVX2 static I ShiftRight(I i) { return _mm256_srli_epi32(i, n); }
    OMBREL_AVX2 static I Select(I mask, I yes, I no) { return _mm256_blendv_epi8(no, yes, mask); }
    OMBREL_AVX2 static I AsInt(F a) { return _mm256_castps_si256(a); }
    OMBREL_AVX2 static F AsFloat(I i) { return _mm256_castsi256_ps(i); }
    OMBREL_AVX2 static int Bits(I mask) { return _mm256_movemask_ps(_mm256_castsi256_ps(mask)); }
    // Word by word: on the Zen 3 processors this was measured on, VPGATHERDD took longer than
    // eight loads into the halves (1080p on one thread, 0.92 of the frame time). Every lane is
    // fetched, its index being inside the array.
    OMBREL_AVX2 static I Gather(const std::uint32_t* base, I index, I)
    {
        return _mm256_inserti128_si256(_mm256_castsi128_si256(FetchFourWords(base, _mm256_castsi256_si128(index))),
                                       FetchFourWords(base, _mm256_extracti128_si256(index, 1)), 1);
    }
#if defined(__i386__) || defined(_M_IX86)
    // With eight vector registers in all, the halves are paired first, which frees two rows
    // for every two made, and then each set of four is transposed within its halves.
    OMBREL_AVX2 static void Transpose(F c[8])
    {
        __m256 m[4], h[4];
        for (int i = 0; i < 4; i++) {
            m[i] = _mm256_permute2f128_ps(c[i], c[i + 4], 0x20);
            h[i] = _mm256_permute2f128_ps(c[i], c[i + 4], 0x31);
        }
        for (int half = 0; half < 8; half += 4) {
            const __m256* q = half == 0 ? m : h;
            __m256 t0 = _mm256_unpacklo_ps(q[0], q[1]), t1 = _mm256_unpackhi_ps(q[0], q[1]);
            __m256 t2 = _mm256_unpacklo_ps(q[2], q[3]), t3 = _mm256_unpackhi_ps(q[2], q[3]);
            c[half] = _mm256_shuffle_ps(t0, t2, 0x44);
            c[half + 1] = _mm256_shuffle_ps(t0, t2, 0xEE);
            c[half + 2] = _mm256_shuffle_ps(t1, t3, 0x44);
            c[half + 3] = _mm256_shuffle_ps(t1, t3, 0xEE);
        }
    }
#else
    OMBREL_AVX2 static void Transpose(F c[8])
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
#endif
};

// Sixteen lanes. Masks live in the mask registers, so a compare needs no vector of ones and
// zeros; a span's last vector is cut by the same column compares as at the other widths. The
// group's rows are still stepped eight at a time, with the AVX2 type compiled for this target:
// the row groups are eight rows high.
struct Avx512Lanes {
    static constexpr int width = 16;
    using F = __m512;
    using I = __m512i;
    using M = __mmask16;
    using RowLanes = Avx2Lanes;
    OMBREL_AVX512 static F Splat(float f) { return _mm512_set1_ps(f); }
    OMBREL_AVX512 static I SplatInt(std::int32_t i) { return _mm512_set1_epi32(i); }
    OMBREL_AVX512 static F Load(const float* p) { return _mm512_loadu_ps(p); }
    OMBREL_AVX512 static void Store(float* p, F a) { _mm512_storeu_ps(p, a); }
    OMBREL_AVX512 static I LoadWords(const std::uint32_t* p) { return _mm512_loadu_si512(p); }
    OMBREL_AVX512 static void StoreWords(std::uint32_t* p, I i) { _mm512_storeu_si512(p, i); }
    OMBREL_AVX512 static void StreamWords(std::uint32_t* p, I i)
    {
        _mm512_stream_si512(reinterpret_cast<__m512i*>(p), i);
    }
    OMBREL_AVX512 static void Fence() { _mm_sfence(); }
    OMBREL_AVX512 static F Add(F a, F b) { return _mm512_add_ps(a, b); }
    OMBREL_AVX512 static F Sub(F a, F b) { return _mm512_sub_ps(a, b); }
    OMBREL_AVX512 static F Mul(F a, F b) { return _mm512_mul_ps(a, b); }
    OMBREL_AVX512 static F Div(F a, F b) { return _mm512_div_ps(a, b); }
    // VMAXPS and VMINPS keep MAXPS's and MINPS's rule: the second operand unless the first is
    // strictly beyond it.
    OMBREL_AVX512 static F Max(F a, F b) { return _mm512_max_ps(a, b); }
    OMBREL_AVX512 static F Min(F a, F b) { return _mm512_min_ps(a, b); }
    OMBREL_AVX512 static I Truncate(F a) { return _mm512_cvttps_epi32(a); }
    OMBREL_AVX512 static F ToFloat(I i) { return _mm512_cvtepi32_ps(i); }
    OMBREL_AVX512 static I AddInt(I i, I j) { return _mm512_add_epi32(i, j); }
    OMBREL_AVX512 static M Greater(F a, F b) { return _mm512_cmp_ps_mask(a, b, _CMP_GT_OQ); }
    OMBREL_AVX512 static M Equal(I i, I j) { return _mm512_cmpeq_epi32_mask(i, j); }
    OMBREL_AVX512 static I And(I i, I j) { return _mm512_and_si512(i, j); }
    OMBREL_AVX512 static I Or(I i, I j) { return _mm512_or_si512(i, j); }
    OMBREL_AVX512 static I AndNot(I i, I j) { return _mm512_andnot_si512(i, j); }
    OMBREL_AVX512 static M And(M i, M j) { return static_cast<M>(i & j); }
    OMBREL_AVX512 static M Or(M i, M j) { return static_cast<M>(i | j); }
    OMBREL_AVX512 static M AndNot(M i, M j) { return static_cast<M>(~i & j); }
    template <int n> OMBREL_AVX512 static I ShiftLeft(I i) { return _mm512_slli_epi32(i, n); }
    template <int n> OMBREL_AVX512 static I ShiftRight(I i) { return _mm512_srli_epi32(i, n); }
    OMBREL_AVX512 static I Select(M mask, I yes, I no) { return _mm512_mask_blend_epi32(mask, no, yes); }
    OMBREL_AVX512 static I AsInt(F a) { return _mm512_castps_si512(a); }
    OMBREL_AVX512 static F AsFloat(I i) { return _mm512_castsi512_ps(i); }
    OMBREL_AVX512 static int Bits(M mask) { return mask; }
    OMBREL_AVX512 static F Join(__m256 low, __m256 high)
    {
        return _mm512_insertf32x8(_mm512_castps256_ps512(low), high, 1);
    }
    // Each vector's two columns are first paired row by row, a row's two words in one 64-bit
    // element; the pairs are then transposed as an 8x8 of 64-bit elements, in three steps of
    // eight moves: within 128-bit blocks, then blocks between vectors twice.
    OMBREL_AVX512 static void TransposePairs(I c[8])
    {
        const I pairing = _mm512_set_epi32(15, 7, 14, 6, 13, 5, 12, 4, 11, 3, 10, 2, 9, 1, 8, 0);
        I a[8], t[8], s[8];
        for (int i = 0; i < 8; i++)
            a[i] = _mm512_permutexvar_epi32(pairing, c[i]);
        for (int i = 0; i < 8; i += 2) {
            t[i] = _mm512_unpacklo_epi64(a[i], a[i + 1]);
            t[i + 1] = _mm512_unpackhi_epi64(a[i], a[i + 1]);
        }
        // s[4h + 2p + b]: from t[4h + p] and t[4h + 2 + p], blocks b and b + 2 of each.
        for (int h = 0; h < 8; h += 4)
            for (int p = 0; p < 2; p++) {
                s[h + 2 * p] = _mm512_shuffle_i64x2(t[h + p], t[h + 2 + p], 0x88);
                s[h + 2 * p + 1] = _mm512_shuffle_i64x2(t[h + p], t[h + 2 + p], 0xDD);
            }
        // Row 2b' + p for block pair b of s[2p + b] and s[4 + 2p + b]: b' = b or b + 2.
        for (int p = 0; p < 2; p++)
            for (int b = 0; b < 2; b++) {
                c[2 * b + p] = _mm512_shuffle_i64x2(s[2 * p + b], s[4 + 2 * p + b], 0x88);
                c[2 * b + 4 + p] = _mm512_shuffle_i64x2(s[2 * p + b], s[4 + 2 * p + b], 0xDD);
            }
    }
    // Word by word too, a quarter at a time: on the Zen 5 processors this was measured on, a
    // frame took 0.66 to 0.87 of its time with VPGATHERDD (1080p and 4K, one thread and 15).
    OMBREL_AVX512 static I Gather(const std::uint32_t* base, I index, M)
    {
        I words = _mm512_castsi128_si512(FetchFourWords(base, _mm512_castsi512_si128(index)));
        words = _mm512_inserti32x4(words, FetchFourWords(base, _mm512_extracti32x4_epi32(index, 1)), 1);
        words = _mm512_inserti32x4(words, FetchFourWords(base, _mm512_extracti32x4_epi32(index, 2)), 2);
        return _mm512_inserti32x4(words, FetchFourWords(base, _mm512_extracti32x4_epi32(index, 3)), 3);
    }
};
#endif
