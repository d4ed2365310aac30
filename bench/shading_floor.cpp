// bench/shading_floor.cpp: the shading floor (bench/shading_floor.h). The frame's lit pixels
// are found by drawing the faces one by one with the reference loop and seeing which pixels
// each one's depth writes leave; they are then shaded in runs, a run being neighbouring
// pixels of one row that one face lights, a whole vector of them at a time along the row.
#include "bench/shading_floor.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <limits>

#include "bench/median.h"
#include "core/display.h"
#include "core/platform.h"
#include "render/row_groups.h"
#include "scene/scene.h"

#if OMBREL_SSE2 || OMBREL_NEON

#if OMBREL_SSE2
#include "render/lanes_x86.h"
using FourLanes = Sse2Lanes;
#else
#include "render/lanes_neon.h"
using FourLanes = NeonLanes;
#endif

namespace {

// One row's neighbouring pixels that one face lights, and its running values at the first.
struct FloorRun {
    std::int32_t row, x, count, face;
    SpanValues start;
};

struct FloorPlan {
    std::vector<FaceSetup> setups;
    std::vector<AxisLight> axes;
    std::vector<char> onAxes;
    std::vector<FloorRun> runs;  // row after row, left to right
    std::vector<std::size_t> shareStart;  // each piece's first run, and the end
    std::int32_t width;  // of the screen, whose every row the floor's frame holds
    std::uint32_t* texels;  // the tiled copy, as the row bands fetch from
    std::uint32_t* colour;  // the floor's own frame, padded by a vector
    float* depth;
    bool exact;  // each lane's running value stepped as the reference loop steps it
};

// The running values one column further on, as the reference loop adds them.
void StepValues(const FaceSetup& s, SpanValues* v)
{
    v->invDepth += s.invDepthStep;
    v->alphaNum += s.alphaStep;
    v->betaNum += s.betaStep;
    v->uNum += s.uStep;
    v->vNum += s.vStep;
}

}  // namespace

namespace {

namespace baseline {
#define OMBREL_LANES_TARGET
#include "render/span_lanes.h"
#include "bench/floor_lanes.h"
#undef OMBREL_LANES_TARGET
}  // namespace baseline

#if OMBREL_X86
namespace avx2 {
#define OMBREL_LANES_TARGET OMBREL_AVX2
#include "render/span_lanes.h"
#include "bench/floor_lanes.h"
#undef OMBREL_LANES_TARGET
}  // namespace avx2

namespace avx512 {
#define OMBREL_LANES_TARGET OMBREL_AVX512
#include "render/span_lanes.h"
#include "bench/floor_lanes.h"
#undef OMBREL_LANES_TARGET
}  // namespace avx512
#endif

// The pass's pieces are taken in turn by whichever threads run, as the row bands take their
// groups, so that a thread held up by other work on its processor holds up no one.
struct FloorJob {
    const FloorPlan* plan;
    int lanes;
    std::atomic<std::size_t> next;
};

void ShadePiece(const FloorPlan& plan, int lanes, std::size_t from, std::size_t to)
{
#if OMBREL_X86
    if (lanes == 16) {
        (plan.exact ? avx512::ShadeShare<Avx512Lanes, true> : avx512::ShadeShare<Avx512Lanes, false>)(plan, from, to);
        return;
    }
    if (lanes == 8) {
        (plan.exact ? avx2::ShadeShare<Avx2Lanes, true> : avx2::ShadeShare<Avx2Lanes, false>)(plan, from, to);
        return;
    }
#else
    (void)lanes;  // four lanes are all there are
#endif
    (plan.exact ? baseline::ShadeShare<FourLanes, true> : baseline::ShadeShare<FourLanes, false>)(plan, from, to);
}

void ShadePieces(int, void* context)
{
    FloorJob* job = static_cast<FloorJob*>(context);
    const FloorPlan& plan = *job->plan;
    for (;;) {
        const std::size_t k = job->next.fetch_add(1, std::memory_order_relaxed);
        if (k + 1 >= plan.shareStart.size())
            return;
        ShadePiece(plan, job->lanes, plan.shareStart[k], plan.shareStart[k + 1]);
    }
}

// Splits the runs into pieces of as near equal pixels as whole runs allow: one for one
// thread, sixteen a thread for more.
void ShareRuns(FloorPlan* plan, std::int64_t pixels, int threads)
{
    threads = threads > 1 ? 16 * threads : 1;
    plan->shareStart.assign(1, 0);
    std::int64_t done = 0;
    std::size_t k = 0;
    for (int t = 1; t < threads; t++) {
        const std::int64_t wanted = pixels * t / threads;
        while (k < plan->runs.size() && done < wanted)
            done += plan->runs[k++].count;
        plan->shareStart.push_back(k);
    }
    plan->shareStart.push_back(plan->runs.size());
}

// The lit pixels of the faces drawn in order by the reference loop, as runs; the frame
// buffers, whose view frame is, are left holding that frame.
std::int64_t FindRuns(FloorPlan* plan, const Frame& frame)
{
    const Vec3 eyeFromCorner = EyeFromCorner();
    for (std::int32_t i = 0; i < scene.facePool.capacity; i++) {
        const FaceSetup setup = SetupFace(scene.facePool.records[i], eyeFromCorner);
        if (!(setup.eyeDot > 0))
            continue;
        AxisLight axis = {};
        plan->onAxes.push_back(AxisLightOf(setup, &axis) ? 1 : 0);
        plan->axes.push_back(axis);
        plan->setups.push_back(setup);
    }
    const std::size_t pixels = static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height);
    std::vector<std::int32_t> owner(pixels, -1);
    ClearFrameBuffers();
    std::vector<float> before(frame.depth, frame.depth + pixels);
    // A write always raises the depth, as the test is strict: the pixels whose depth a face
    // changed are the ones it lit, and the last face to light one owns it.
    for (std::size_t f = 0; f < plan->setups.size(); f++) {
        for (std::int32_t row = 0; row < frame.height; row++)
            DrawFaceRow(plan->setups[f], row);
        for (std::size_t p = 0; p < pixels; p++) {
            if (frame.depth[p] != before[p]) {
                owner[p] = static_cast<std::int32_t>(f);
                before[p] = frame.depth[p];
            }
        }
    }
    std::int64_t lit = 0;
    for (std::int32_t row = 0; row < frame.height; row++) {
        const std::int32_t* rowOwner = owner.data() + static_cast<std::size_t>(row) * frame.width;
        for (std::int32_t x = 0; x < frame.width;) {
            const std::int32_t f = rowOwner[x];
            std::int32_t end = x + 1;
            while (end < frame.width && rowOwner[end] == f)
                end++;
            if (f >= 0) {
                const FaceSetup& setup = plan->setups[f];
                Span span;
                ClipFaceRow(setup, row, &span);
                SpanValues v = SpanStartValues(setup, span);
                for (std::int32_t c = span.firstColumn; c < x; c++)
                    StepValues(setup, &v);
                plan->runs.push_back({row, x, end - x, f, v});
                lit += end - x;
            }
            x = end;
        }
    }
    return lit;
}

double PassMs(FloorPlan* plan, int lanes, int threads)
{
    FloorJob job;
    job.plan = plan;
    job.lanes = lanes;
    job.next.store(0, std::memory_order_relaxed);
    const auto start = std::chrono::steady_clock::now();
    PlatformRunShared(threads, ShadePieces, &job);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The lane widths this processor runs, the widest first.
std::vector<int> LaneWidths()
{
    const int kept = renderVectorLanes;
    std::vector<int> widths;
    for (int wanted : {16, 8, 4}) {
        renderVectorLanes = wanted;
        if (RenderLanesInUse() == wanted)
            widths.push_back(wanted);
    }
    renderVectorLanes = kept;
    return widths;
}

}  // namespace

ShadingFloor MeasureShadingFloor(int rounds, int threads)
{
    ShadingFloor result = {0, true, {}};
    // The frame the reference loops draw into, which the floor's own frame is checked against.
    const Frame frame = ScreenFrame();
    FloorPlan plan;
    result.pixels = FindRuns(&plan, frame);
    plan.width = frame.width;
    const std::size_t pixels = static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height);
    const std::size_t texels = static_cast<std::size_t>(ringTextureSize) * ringTextureSize;
    std::vector<std::uint32_t> tiled(texels, 0), colour(pixels + 16);
    std::vector<float> depth(pixels + 16);
    TileTextureRows(tiled.data(), 0, ringTextureSize);
    plan.texels = tiled.data();
    plan.colour = colour.data();
    plan.depth = depth.data();
    for (int lanes : LaneWidths()) {
        // Checked first, on one thread: every pixel the reference frame has, and only those.
        std::fill(colour.begin(), colour.end(), 0u);
        std::fill(depth.begin(), depth.end(), clearDepth);
        plan.exact = true;
        ShareRuns(&plan, result.pixels, 1);
        PassMs(&plan, lanes, 1);
        result.sameBits = result.sameBits
                       && std::memcmp(colour.data(), frame.colour, pixels * sizeof(std::uint32_t)) == 0
                       && std::memcmp(depth.data(), frame.depth, pixels * sizeof(float)) == 0;
        plan.exact = false;
        FloorFigure figure = {lanes, 0, threads, 0};
        for (int t : {1, threads}) {
            ShareRuns(&plan, result.pixels, t);
            std::vector<double> ms;
            PassMs(&plan, lanes, t);  // warms the caches and wakes the workers
            for (int n = 0; n < rounds; n++)
                ms.push_back(PassMs(&plan, lanes, t));
            (t == 1 ? figure.oneThreadMs : figure.threadsMs) = Median(ms);
        }
        result.figures.push_back(figure);
    }
    return result;
}

#else

// No SIMD shading in this build, so no floor of it.
ShadingFloor MeasureShadingFloor(int, int) { return {0, false, {}}; }

#endif
