// render/span_simd.cpp: where the lane types are instantiated: render/span_lanes.h and
// render/row_lanes.h compiled for four lanes of SSE2 in every x86 build and in WebAssembly,
// eight of AVX2 or sixteen of AVX-512 where an x86 processor has them, four of NEON on
// 64-bit ARM; the table of each width's row-band operations (BandLanesOf), and which width
// this processor runs. Asked by the row bands once a frame.
#include <cmath>
#include <limits>

#include "render/row_groups.h"

#if OMBREL_X86
#include <cpuid.h>
#endif

namespace {

// The one axis a vector lies along, or -1.
int AxisOf(Vec3 v)
{
    bool x = v.x != 0, y = v.y != 0, z = v.z != 0;
    if (x + y + z != 1)
        return -1;
    return x ? 0 : (y ? 1 : 2);
}

float Component(Vec3 v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

}  // namespace

bool AxisLightOf(const FaceSetup& setup, AxisLight* axis)
{
    int a = AxisOf(setup.edge1);
    int b = AxisOf(setup.edge2);
    if (a < 0 || b < 0 || a == b)
        return false;
    float third = Component(setup.lightOffset, 3 - a - b);
    axis->alphaEdge = Component(setup.edge1, a);
    axis->alphaOffset = Component(setup.lightOffset, a);
    axis->betaEdge = Component(setup.edge2, b);
    axis->betaOffset = Component(setup.lightOffset, b);
    axis->thirdSquare = third * third;
    axis->last = a == 2 ? AxisLight::alphaLast : (b == 2 ? AxisLight::betaLast : AxisLight::thirdLast);
    return true;
}

#if OMBREL_SSE2 || OMBREL_NEON

// The four-lane type of the processor built for.
#if OMBREL_SSE2
#include "render/lanes_x86.h"
using FourLanes = Sse2Lanes;
#else
#include "render/lanes_neon.h"
using FourLanes = NeonLanes;
#endif

namespace {

namespace baseline {
#define OMBREL_LANES_TARGET
#include "render/span_lanes.h"
#include "render/row_lanes.h"
#undef OMBREL_LANES_TARGET
}  // namespace baseline

#if OMBREL_X86
namespace avx2 {
#define OMBREL_LANES_TARGET OMBREL_AVX2
#include "render/span_lanes.h"
#include "render/row_lanes.h"
#undef OMBREL_LANES_TARGET
}  // namespace avx2

namespace avx512 {
#define OMBREL_LANES_TARGET OMBREL_AVX512
#include "render/span_lanes.h"
#include "render/row_lanes.h"
#undef OMBREL_LANES_TARGET
}  // namespace avx512

// The processor's own word is not enough for AVX-512 or AVX: the system must also save the
// registers on a switch of threads, the ymm halves (XCR0 bits 1 and 2) and the mask and zmm
// registers (bits 5 to 7), or a thread's values could change under it.
std::uint64_t SavedRegisterState()
{
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d) || (c & bit_OSXSAVE) == 0)
        return 0;
    unsigned low, high;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return static_cast<std::uint64_t>(high) << 32 | low;
}

struct X86Lanes {
    bool avx2;
    bool avx512;  // F, BW, DQ and VL
    bool fastAvx512;
};

X86Lanes FindX86Lanes()
{
    X86Lanes found = {false, false, false};
    unsigned a, b, c, d;
    if (__get_cpuid_max(0, nullptr) < 7)
        return found;
    __cpuid_count(7, 0, a, b, c, d);
    std::uint64_t saved = SavedRegisterState();
    const bool ymm = (saved & 0x06) == 0x06;
    const bool zmm = (saved & 0xE6) == 0xE6;
    found.avx2 = ymm && (b & bit_AVX2) != 0;
    const unsigned avx512 = bit_AVX512F | bit_AVX512BW | bit_AVX512DQ | bit_AVX512VL;
    found.avx512 = found.avx2 && zmm && (b & avx512) == avx512;
    // The first processors with AVX-512 (Skylake-SP and -X, Cascade Lake, Cooper Lake) lower
    // the clock of the whole core while 512-bit float work runs, for the code around it too;
    // they are the ones that lack VBMI, which every later design with AVX-512 has, AMD's
    // included. There the eight lanes stay the default.
    found.fastAvx512 = found.avx512 && (c & bit_AVX512VBMI) != 0;
#if OMBREL_EMULATED_AVX512
    found.avx512 = found.avx2;
#endif
    return found;
}

// One cache leaf of CPUID (4 on Intel, 0x8000001D on AMD), a subleaf a cache until one of
// type 0: each cache's size is ways times partitions times line bytes times sets.
CacheSizes CachesOfLeaf(unsigned leaf)
{
    CacheSizes sizes = {0, 0};
    for (unsigned sub = 0; sub < 16; sub++) {
        unsigned a, b, c, d;
        __cpuid_count(leaf, sub, a, b, c, d);
        if ((a & 0x1F) == 0)
            break;
        const std::uint64_t bytes = std::uint64_t{(b >> 22) + 1} * (((b >> 12) & 0x3FF) + 1) * ((b & 0xFFF) + 1)
                                  * (std::uint64_t{c} + 1);
        sizes.largest = bytes > sizes.largest ? bytes : sizes.largest;
        if (((a >> 5) & 7) == 2)
            sizes.secondLevel = bytes;
    }
    return sizes;
}

const X86Lanes& ProcessorLanes()
{
    static const X86Lanes lanes = FindX86Lanes();
    return lanes;
}

}  // namespace

CacheSizes ProcessorCaches()
{
    CacheSizes sizes = {0, 0};
    if (__get_cpuid_max(0, nullptr) >= 4)
        sizes = CachesOfLeaf(4);
    unsigned a, b, c, d;
    // AMD's leaf is there when leaf 0x80000001 sets the topology bit, ECX bit 22.
    // GCC's __get_cpuid_max gives an unsigned value and clang's an int: compared as unsigned.
    if (sizes.largest == 0 && static_cast<unsigned>(__get_cpuid_max(0x80000000, nullptr)) >= 0x8000001Du
        && __get_cpuid(0x80000001, &a, &b, &c, &d) && (c & (1u << 22)) != 0)
        sizes = CachesOfLeaf(0x8000001D);
    return sizes;
}

int RenderLanesInUse()
{
    const X86Lanes& processor = ProcessorLanes();
    int widest = processor.avx512 ? 16 : (processor.avx2 ? 8 : 4);
    int wanted = renderVectorLanes != 0 ? renderVectorLanes : (processor.fastAvx512 ? 16 : 8);
    if (wanted >= 16 && widest >= 16)
        return 16;
    return wanted >= 8 && widest >= 8 ? 8 : 4;
}
#else
}  // namespace

int RenderLanesInUse() { return 4; }

// NEON's and WebAssembly's streaming stores are ordinary ones: nothing to choose.
CacheSizes ProcessorCaches() { return {0, 0}; }
#endif

namespace {

// Each width's table. Sixteen lanes unpack a group with the eight-lane type, as their rows
// are stepped eight at a time (render/lanes_x86.h), and stream it on their own lanes, two
// columns of every row a vector; the glows' last columns go four at a time before the pixels
// left over.
const BandLanes fourLanes = {
    baseline::ClearRowLanes<FourLanes>,
    baseline::DrawGroup<FourLanes>,
    baseline::UnpackGroupLanes<FourLanes>,
    {baseline::StreamGroupLanes<FourLanes, false>, baseline::StreamGroupLanes<FourLanes, true>},
    {baseline::StreamRowLanes<FourLanes, false>, baseline::StreamRowLanes<FourLanes, true>},
    baseline::BlendHaloRowLanes<FourLanes, FourLanes>,
};

#if OMBREL_X86
const BandLanes eightLanes = {
    avx2::ClearRowLanes<Avx2Lanes>,
    avx2::DrawGroup<Avx2Lanes>,
    avx2::UnpackGroupLanes<Avx2Lanes>,
    {avx2::StreamGroupLanes<Avx2Lanes, false>, avx2::StreamGroupLanes<Avx2Lanes, true>},
    {avx2::StreamRowLanes<Avx2Lanes, false>, avx2::StreamRowLanes<Avx2Lanes, true>},
    avx2::BlendHaloRowLanes<Avx2Lanes, FourLanes>,
};

const BandLanes sixteenLanes = {
    avx512::ClearRowLanes<Avx512Lanes>,
    avx512::DrawGroup<Avx512Lanes>,
    avx2::UnpackGroupLanes<Avx2Lanes>,
    {manyVectorRegisters ? avx512::StreamGroupPairs<Avx512Lanes, false> : avx2::StreamGroupLanes<Avx2Lanes, false>,
     manyVectorRegisters ? avx512::StreamGroupPairs<Avx512Lanes, true> : avx2::StreamGroupLanes<Avx2Lanes, true>},
    {avx512::StreamRowLanes<Avx512Lanes, false>, avx512::StreamRowLanes<Avx512Lanes, true>},
    avx512::BlendHaloRowLanes<Avx512Lanes, FourLanes>,
};
#endif

}  // namespace

const BandLanes& BandLanesOf(int lanes)
{
#if OMBREL_X86
    if (lanes == 16)
        return sixteenLanes;
    if (lanes == 8)
        return eightLanes;
#endif
    (void)lanes;
    return fourLanes;
}

void FinishStreams() { FourLanes::Fence(); }

#else

int RenderLanesInUse() { return 0; }

#endif
