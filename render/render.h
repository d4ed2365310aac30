// render/render.h: the frame driver and the few settings the programs set. The frame
// buffers are core/display.h's; the rasteriser's insides are in render/raster.h.
// Stands on text/, view/, scene/ and core/; only the programs stand on it.
#pragma once
#include <cstdint>

#include "scene/vector.h"

// One frame: the light keys, the rig, the faces, the halos, the frame rate, the present.
void RenderFrame();
// RenderFrame's drawing steps, which the tests also call one by one, after core/display.h's
// ClearFrameBuffers. Each takes EyeFromCorner() from the rig itself, which nothing moves
// between them, so none relies on another having run first.
void DrawFaces();
void DrawLightHalos();
// eye - cornerTopLeft of the rig as UpdateViewRig left it this frame.
Vec3 EyeFromCorner();
// Clear, faces and halos in one pass, row by row over worker threads: each row is cleared,
// every face's span of it is drawn in face order and every visible glow blended over it while
// the row is in cache. A row never reads another, and whether a glow shows is found from its
// centre pixel's depth beforehand, so the bits are those of ClearFrameBuffers, DrawFaces and
// DrawLightHalos in turn.
void DrawFacesAndHalos();

// Set once at start-up, defined in render/settings.cpp. Worker threads a frame may use, 0
// for every core; every count draws the same bits. renderPlainPath makes RenderFrame clear and then draw face by face
// with the reference loop, and the halos with theirs: the path the faster one is checked
// against.
extern int renderThreadCount;
extern bool renderPlainPath;
// Set once at start-up: 4, 8 or 16 keeps the SIMD work to at most that many lanes (SSE2,
// AVX2, AVX-512), as wide as this processor runs up to it; 0 takes the processor's default:
// the widest, but eight where its sixteen lanes lower the clock.
extern int renderVectorLanes;
// 4, 8 or 16; 0 where the build has no SIMD shading and takes the plain path.
int RenderLanesInUse();
// The threads a frame uses: renderThreadCount resolved against the machine, and never more
// than there are row groups to hand out or than maxRenderThreads.
int RenderThreadsInUse();
// Past this many, waking the threads and handing out the rows costs more than it shares.
constexpr int maxRenderThreads = 64;
// Where a frame's time goes, for the benchmark: while frameTiming points at a record, each
// RenderFrame fills it in; left null, as every program but the benchmark leaves it, nothing is
// timed and each step costs a test of the pointer.
enum FrameStep {
    frameStarted,  // the frame meter's start, after the light keys
    rigMoved,  // the frame opened and the rig moved
    buffersCleared,  // the plain path only, as its clear and faces are steps of their own
    facesDrawn,
    halosDrawn,  // the whole drawing, the row bands' one pass on the fast path
    figureShown,  // the frame meter's end and the figure
    frameStepCount
};
// Where each thread's time goes in DrawFacesAndHalos, in microseconds from the call's start:
// each thread its own slot.
struct BandThreadTimes {
    double start, end;  // the thread's job
    double clear, faces, out;  // summed over its groups; out unpacks, blends glows, streams
    std::int32_t groups;
};
struct BandTimes {
    double handOff;  // the serial setup's end, when the threads are started
    double returned;  // when every thread has finished and the caller goes on
    int threads;
    BandThreadTimes thread[maxRenderThreads];
};
struct FrameTiming {
    double at[frameStepCount];  // TimingMicroseconds() as each step the frame ran ended
    BandTimes* bands;  // filled in by the row bands too where not null
};
extern FrameTiming* frameTiming;
// Microseconds on the steady clock, from a start of its own.
double TimingMicroseconds();
// Called once by the start-up (app/startup.cpp), after the scene is built and the thread
// count and path are set: makes the worker threads and every block the frames need at this
// size, so that a frame allocates nothing. False when a block cannot be had; no frame may be
// drawn then.
bool PrepareFrames();
