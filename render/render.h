// render/render.h: the frame buffers, the frame driver and the few settings the programs
// set. Buffers are made once at start-up, written by each frame's drawing steps, read by
// the present and the dumps. The rasteriser's insides are in render/raster.h.
#pragma once
#include <cstdint>

struct FrameBuffers {
    std::uint32_t* colourBuffer;  // 0x00RRGGBB, row-major, row 0 at the top
    float* depthBuffer;  // reciprocal ray parameter, larger is nearer, cleared to 0.001
};
extern FrameBuffers frameBuffers;

// One frame: the light keys, the rig, the faces, the halos, the frame rate, the present.
void RenderFrame();
// RenderFrame's steps in their order, for the benchmark that times each.
void OpenFrameDcs();
void ClearFrameBuffers();
void DrawFaces();
// Clear and faces in one pass, row by row over worker threads: each row is cleared, then
// every face's span of it is drawn in face order while the row is in cache. A row never
// reads another, so the bits are those of ClearFrameBuffers followed by DrawFaces.
void ClearAndDrawFaces();
void DrawLightHalos();
void PresentFrame();

// Set once at start-up. Worker threads a frame may use, 0 for every core; every count
// draws the same bits. renderPlainPath makes RenderFrame clear and then draw face by face
// with the reference loop, and the halos with theirs: the path the faster one is checked
// against.
extern int renderThreadCount;
extern bool renderPlainPath;
// Set once at start-up: 4 keeps the SIMD work to SSE2; 0 takes the widest this processor runs.
extern int renderVectorLanes;
int RenderLanesInUse();  // 4 or 8; 0 where the build has no SIMD shading and takes the plain path
// The threads a frame uses: renderThreadCount resolved against the machine.
int RenderThreadsInUse();
