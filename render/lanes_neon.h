// render/lanes_neon.h: the lane-ops type the row bands shade with on 64-bit ARM, four lanes of
// NEON, which every such processor has. Each op gives, in every lane, the result
// render/lanes_x86.h describes, which is the SSE2 result; where NEON's own instruction rules
// differ from SSE's, the op says which instructions give SSE's result instead.
#pragma once
#include <arm_neon.h>

#include <cstdint>

#include "render/raster.h"

struct NeonLanes {
    static constexpr int width = 4;
    using F = float32x4_t;
    using I = uint32x4_t;
    using M = I;
    using RowLanes = NeonLanes;
    static F Splat(float f) { return vdupq_n_f32(f); }
    static I SplatInt(std::int32_t i) { return vdupq_n_u32(static_cast<std::uint32_t>(i)); }
    static F Load(const float* p) { return vld1q_f32(p); }
    static void Store(float* p, F a) { vst1q_f32(p, a); }
    static I LoadWords(const std::uint32_t* p) { return vld1q_u32(p); }
    static void StoreWords(std::uint32_t* p, I i) { vst1q_u32(p, i); }
    // NEON's intrinsics have no streaming store: an ordinary one, which the thread pool's
    // hand-back to the caller already orders.
    static void StreamWords(std::uint32_t* p, I i) { vst1q_u32(p, i); }
    static void Fence() {}
    // Every product and sum its own FMUL and FADD: the build forbids contraction, so no FMLA
    // rounds a product and a sum once where the reference loop rounds twice. FDIV rounds once,
    // correctly, as DIVPS does.
    static F Add(F a, F b) { return vaddq_f32(a, b); }
    static F Sub(F a, F b) { return vsubq_f32(a, b); }
    static F Mul(F a, F b) { return vmulq_f32(a, b); }
    static F Div(F a, F b) { return vdivq_f32(a, b); }
    // MAXPS and MINPS are "a > b ? a : b" and "a < b ? a : b", so b wherever either is not a
    // number and b for equal values (of +0 and -0 too). FMAX and FMIN give a value that is not
    // a number instead, and FMAXNM and FMINNM give the number whichever side it is on and
    // order -0 below +0; a compare and a bit select give SSE's rule exactly.
    static F Max(F a, F b) { return vbslq_f32(vcgtq_f32(a, b), a, b); }
    static F Min(F a, F b) { return vbslq_f32(vcltq_f32(a, b), a, b); }
    // FCVTZS truncates toward zero as CVTTPS2DQ does; the two differ only outside int32 range
    // and for values that are not numbers (FCVTZS saturates and gives 0 where SSE gives
    // INT_MIN), which no caller converts.
    static I Truncate(F a) { return vreinterpretq_u32_s32(vcvtq_s32_f32(a)); }
    static F ToFloat(I i) { return vcvtq_f32_s32(vreinterpretq_s32_u32(i)); }
    static I AddInt(I i, I j) { return vaddq_u32(i, j); }
    // FCMGT is false where either side is not a number, as CMPGTPS is.
    static I Greater(F a, F b) { return vcgtq_f32(a, b); }
    static I Equal(I i, I j) { return vceqq_u32(i, j); }
    static I And(I i, I j) { return vandq_u32(i, j); }
    static I Or(I i, I j) { return vorrq_u32(i, j); }
    static I AndNot(I i, I j) { return vbicq_u32(j, i); }
    template <int n> static I ShiftLeft(I i) { return vshlq_n_u32(i, n); }
    template <int n> static I ShiftRight(I i) { return vshrq_n_u32(i, n); }
    static I Select(I mask, I yes, I no) { return vbslq_u32(mask, yes, no); }
    static I AsInt(F a) { return vreinterpretq_u32_f32(a); }
    static F AsFloat(I i) { return vreinterpretq_f32_u32(i); }
    // NEON has no MOVMSKPS: each set lane keeps its own bit, and the lanes are summed.
    static int Bits(I mask)
    {
        alignas(16) static const std::uint32_t laneBits[4] = {1, 2, 4, 8};
        return static_cast<int>(vaddvq_u32(vandq_u32(mask, vld1q_u32(laneBits))));
    }
    // NEON has no gather; every index is inside the array, so all four are fetched.
    static I Gather(const std::uint32_t* base, I index, I)
    {
        alignas(16) std::uint32_t at[4];
        vst1q_u32(at, index);
        alignas(16) const std::uint32_t words[4] = {base[at[0]], base[at[1]], base[at[2]], base[at[3]]};
        return vld1q_u32(words);
    }
    // TRN1 and TRN2 pair the lanes of two rows; the halves of those pairs then make the columns.
    static void Transpose(F c[4])
    {
        float32x4x2_t low = vtrnq_f32(c[0], c[1]);
        float32x4x2_t high = vtrnq_f32(c[2], c[3]);
        c[0] = vcombine_f32(vget_low_f32(low.val[0]), vget_low_f32(high.val[0]));
        c[1] = vcombine_f32(vget_low_f32(low.val[1]), vget_low_f32(high.val[1]));
        c[2] = vcombine_f32(vget_high_f32(low.val[0]), vget_high_f32(high.val[0]));
        c[3] = vcombine_f32(vget_high_f32(low.val[1]), vget_high_f32(high.val[1]));
    }
};
