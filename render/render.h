// render/render.h: the frame buffers, the frame driver and the rasteriser's steps.
// Buffers are made once at start-up, written by each frame's drawing steps, read by the
// present and the dumps.
#pragma once
#include <cstdint>

#include "scene/scene.h"
#include "scene/vector.h"

struct FrameBuffers {
    std::uint32_t* colourBuffer;  // 0x00RRGGBB, row-major, row 0 at the top
    float* depthBuffer;  // reciprocal ray parameter, larger is nearer, cleared to 0.001
};
extern FrameBuffers frameBuffers;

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
    float spanStart, spanEnd;
    std::int32_t firstColumn;
    float endLimit;
};

void RenderFrame();
void OpenFrameDcs();
void ClearFrameBuffers();
void DrawFaces();
FaceSetup SetupFace(const Face& face);
// False when row j of the face draws nothing; otherwise the span of that row.
bool ClipFaceRow(const FaceSetup& setup, std::int32_t row, Span* span);
void DrawFaceRow(const FaceSetup& setup, std::int32_t row);
void DrawLightHalos();
void PresentFrame();

// Worker threads a frame may use, 0 for every core; set once at start-up. Every count
// draws the same bits.
extern int renderThreadCount;
