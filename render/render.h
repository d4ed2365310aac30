// render/render.h: the frame buffers, the frame driver and the rasteriser's steps.
// Buffers are made once at start-up, written by each frame's drawing steps, read by the
// present and the dumps.
#pragma once
#include <cstdint>

#include "scene/scene.h"
#include "scene/vector.h"

// eye - cornerTopLeft of the moved rig, taken by DrawFaces each frame and read by the halos.
extern Vec3 eyeFromCorner;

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

void RenderFrame();
void OpenFrameDcs();
void ClearFrameBuffers();
void DrawFaces();
FaceSetup SetupFace(const Face& face);
// False when row j of the face draws nothing; otherwise the span of that row.
bool ClipFaceRow(const FaceSetup& setup, std::int32_t row, Span* span);
SpanValues SpanStartValues(const FaceSetup& setup, const Span& span);
// One past the last column of a span: the first x from firstColumn with float(x) >= endLimit.
std::int32_t SpanEndColumn(const Span& span);
void DrawFaceRow(const FaceSetup& setup, std::int32_t row);
// Rows are drawn in groups: the running values of a face's spans in a group's rows are
// stepped together, one row per SIMD lane, a tile of columns at a time.
constexpr int rowGroupSize = 8;
constexpr int tileColumns = 64;
constexpr int rowScratchPadding = 8;  // a whole vector may be read or rewritten past a row's end
constexpr int tileStride = tileColumns + rowScratchPadding;

// One thread's room for the row group it is drawing: each row's colour and depth from column
// 0, and for each row the five running values of one tile, array after array.
struct RowScratch {
    std::uint32_t* colour[rowGroupSize];
    float* depth[rowGroupSize];
    float* tile;  // rowGroupSize * 5 arrays of tileStride floats
    const std::uint32_t* texels;  // this frame's tiled copy of the ring texture
    int lanes;  // RenderLanesInUse() for this frame
    void* block;  // the allocation all of the arrays above lie in
};
// The ring texture laid out in 32x32 tiles of 4x4 blocks, one block per cache line, so that
// a run of pixels walking down a texture column touches as few lines and pages as one walking
// along a texture row. The element of texture row tr and column tc:
std::int32_t TiledTexelIndex(std::int32_t tr, std::int32_t tc);
// Brings texture rows firstRow .. endRow - 1 (both multiples of 4) of the tiled copy up to
// date with RingTexture, writing only the rows that differ.
void TileTextureRows(std::uint32_t* tiled, std::int32_t firstRow, std::int32_t endRow);
// DrawFaceRow for rows firstRow .. firstRow + rowCount - 1 (rowCount at most rowGroupSize),
// held in scratch, the per-pixel work in SIMD lanes; the same bits.
void DrawFaceRowsFast(const FaceSetup& setup, std::int32_t firstRow, int rowCount, RowScratch* scratch);
// eyeFromCorner from the moved rig; the first thing either face path does.
void TakeEyeFromCorner();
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
int RenderLanesInUse();  // 4 or 8
// The threads a frame uses: renderThreadCount resolved against the machine, and never more
// than there are row groups to hand out or than maxRenderThreads.
int RenderThreadsInUse();
// Past this many, waking the threads and handing out the rows costs more than it shares.
constexpr int maxRenderThreads = 64;
// Called once at start-up, after the scene is built and the thread count and path are set:
// makes the worker threads and every block the frames need at this size, so that a frame
// allocates nothing. False when a block cannot be had; no frame may be drawn then.
bool PrepareFrames();
