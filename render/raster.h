// render/raster.h: the rasteriser's insides, shared by the files of render/ and by the tests
// that check its steps one by one. The programs see render/render.h only.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/display.h"
#include "render/render.h"
#include "scene/scene.h"
#include "scene/vector.h"

// The row bands' shading runs in SIMD lanes on x86 (SSE2 in every x86 build, AVX2 or AVX-512
// where the processor has it), in WebAssembly built with 128-bit SIMD, whose compiler turns the SSE2
// intrinsics into its own vector instructions with their x86 results (the four-lane type
// only: there is no AVX2 to detect), and on 64-bit ARM (NEON, which every such processor
// has). A build for any other processor compiles none of the vector code: RenderLanesInUse()
// is 0 there and RenderFrame takes the plain path, the reference loops, whatever
// renderPlainPath says. Another processor's lanes slot in beside these as a lane-ops type
// (render/lanes_x86.h shows the set) run through render/span_lanes.h.
#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
#define OMBREL_X86 1
#define OMBREL_SSE2 1
// Functions holding eight-lane code: compiled for AVX2 alone, chosen at run time, and never
// with FMA, so that every product is rounded before its sum as in the reference loop.
#define OMBREL_AVX2 __attribute__((target("avx2")))
// Sixteen-lane code. The compiler's AVX-512 brings FMA with it and no target can take it away:
// the build's -ffp-contract=off alone keeps every product rounded before its sum there.
#if OMBREL_EMULATED_AVX512
// A test build's sixteen lanes run on a processor without AVX-512: their intrinsics are SIMDe's
// portable ones (tests/emulated_avx512.h), and the code around them may use AVX2 alone.
#define OMBREL_AVX512 OMBREL_AVX2
#else
#define OMBREL_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512dq,avx512vl")))
#endif
#elif defined(__wasm_simd128__) && defined(__SSE2__)
#define OMBREL_X86 0
#define OMBREL_SSE2 1
#else
#define OMBREL_X86 0
#define OMBREL_SSE2 0
#endif
#if defined(__aarch64__)
#define OMBREL_NEON 1
#else
#define OMBREL_NEON 0
#endif

// sCoef * s + tCoef * t + constTerm, with s the column fraction and t the row fraction.
struct AffineTerm {
    float sCoef, tCoef, constTerm;
};

// Everything about one face that does not change along its rows.
struct FaceSetup {
    Vec3 edge1, edge2;
    Vec3 normal;
    Vec3 lightOffset;  // light 0 - p0
    Vec3 eyeOffset;  // eye - p0
    float lightFactor;
    float eyeDot;  // > 0 when the face is seen from its front
    TexCoord texBase, texDelta1, texDelta2;
    AffineTerm planeTerm, alphaTerm, betaTerm;
    AffineTerm alphaLimitTerm, betaLimitTerm;
    float invDepthStep, alphaStep, betaStep, uStep, vStep;
};

// The word every opaque texel of a face whose light factor is 0 becomes, whatever the texel.
// Written by the reference loop (DrawFaceRow, face_row.cpp) and by the lanes (LightTile,
// span_lanes.h) without lighting a channel: the two change together.
constexpr std::uint32_t unlitWord = 0x01000000u;

// One row's visible run of columns: x from firstColumn while float(x) < endLimit.
struct Span {
    float rowFraction;  // t = row / screenHeight, the row's place on the screen plane
    float spanStart, spanEnd;
    std::int32_t firstColumn;
    float endLimit;
};

// The five running values of a span at its first column.
struct SpanValues {
    float invDepth, alphaNum, betaNum, uNum, vNum;
};

// eyeFromCorner is EyeFromCorner() of this frame's moved rig, as the drawing step that calls
// this took it.
FaceSetup SetupFace(const Face& face, Vec3 eyeFromCorner);
// False when row j of the face draws nothing; otherwise the span of that row.
bool ClipFaceRow(const FaceSetup& setup, std::int32_t row, Span* span);
SpanValues SpanStartValues(const FaceSetup& setup, const Span& span);
// One past the last column of a span: the first x from firstColumn with float(x) >= endLimit.
std::int32_t SpanEndColumn(const Span& span);
void DrawFaceRow(const FaceSetup& setup, std::int32_t row);

// The ring texture laid out in 32x32 tiles of 4x4 blocks, one block per cache line, so that
// a run of pixels walking down a texture column touches as few lines and pages as one walking
// along a texture row. The element of texture row tr and column tc:
std::int32_t TiledTexelIndex(std::int32_t tr, std::int32_t tc);
// Brings texture rows firstRow .. endRow - 1 (both multiples of 4) of the tiled copy up to
// date with RingTexture, writing only the rows that differ.
void TileTextureRows(std::uint32_t* tiled, std::int32_t firstRow, std::int32_t endRow);

// The light of a face whose edges each lie along one axis, the two along different axes, as
// every face of the demo cubes does. With alpha and beta finite, alpha * 0 and beta * 0 are
// zeros, which leave a sum unchanged but for the sign of a zero result, and the sign goes in
// the square: so the hit point's offset from the light has one product on each of those
// axes and none on the third, whose square is the same for every pixel; and as a sum of two
// is exactly commutative, only which square is the z axis's, added last, matters. Where alpha
// or beta is not finite, the full form's distance is not a number and this one's is infinite
// or not a number: either way every channel lights to 0, so no pixel needs the full form.
struct AxisLight {
    float alphaEdge, alphaOffset;  // edge1's component on its axis; lightOffset on that axis
    float betaEdge, betaOffset;
    float thirdSquare;  // lightOffset's component on the third axis, squared
    enum Last { thirdLast, alphaLast, betaLast } last;
};
// False where an edge has more than one component that is not zero, or both lie along one axis.
bool AxisLightOf(const FaceSetup& setup, AxisLight* axis);

// The depth the faces, drawn in order over a cleared frame by the reference loop, leave at
// one pixel: the same running sums, stepped from each span's first column to x.
float FaceDepthAt(const FaceSetup* setups, std::int32_t faceCount, std::int32_t x, std::int32_t y);

// One light's glow: its centre pixel and the depth it writes there when nothing at least as
// near covers it, and the box of pixels it blends.
struct HaloBox {
    float xf, yf;  // the light's unrounded screen position
    float glow;  // 0.1 * r * r
    std::int32_t grey;
    std::int32_t x0, x1, y0, y1;  // inclusive, inside the screen
    std::int32_t px, py;
    float centreDepth;
};
// False for a light behind the eye or whose centre is off the screen.
bool HaloBoxOf(const Light& light, Vec3 eyeFromCorner, HaloBox* box);
// The reference blend of one pixel of a row whose (yf - y) squared is dy2.
std::uint32_t BlendHaloPixel(const HaloBox& box, float dy2, std::int32_t x, std::uint32_t word);
// Row y of a glow's box in runs of columns whose words are known beforehand and runs that
// must be blended, with the reference's bits either way: x0 .. keepTo and keepFrom .. x1 are
// far enough out to keep their channels (only the top byte is cleared), greyFrom .. greyTo
// near enough in to take the glow's grey (greyWord), and blendFrom .. greyFrom - 1 and
// greyTo + 1 .. blendTo are blended pixel by pixel (BlendHaloPixel with dy2). A run may be
// empty (its end before its start); together they cover the row once, but for keep runs that
// may overlap, which only clears a top byte twice.
struct HaloRowParts {
    std::int32_t keepTo, keepFrom;
    std::int32_t greyFrom, greyTo;
    std::int32_t blendFrom, blendTo;
    std::uint32_t greyWord;
    float dy2;  // (yf - y) squared
};
HaloRowParts HaloRowPartsOf(const HaloBox& box, std::int32_t y);
// The whole of row y of the box through its parts, one pixel at a time: DrawLightHalos' own,
// in a build without lanes or for a caller of it that is not on the plain path; the lanes'
// form of it is the row bands'.
void BlendHaloRow(const HaloBox& box, std::int32_t y, std::uint32_t* colour);
