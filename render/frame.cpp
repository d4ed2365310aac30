// render/frame.cpp: RenderFrame, the fixed order of one frame's steps, and the present.
// Called once per active pass by every platform's main loop; it calls down into every step,
// and none of them calls back into it.
#include "core/display.h"
#include "core/platform.h"
#include "render/raster.h"
#include "text/text.h"
#include "view/view.h"

namespace {

// What the present draws with, taken early and held through the drawing steps, inside the
// frame meter's interval; on Win32 the frame's device contexts.
void OpenFrame() { PlatformOpenFrame(); }

void PresentFrame() { PlatformPresent(frameBuffers.colourBuffer, screenWidth, screenHeight); }

// The benchmark's hook (frameTiming), nothing in the programs.
void MarkStep(FrameStep step)
{
    if (frameTiming != nullptr)
        frameTiming->at[step] = TimingMicroseconds();
}

}  // namespace

void RenderFrame()
{
    ApplyLightKeys();
    MarkFrameStart();  // the measured work starts after the light keys
    MarkStep(frameStarted);
    OpenFrame();
    UpdateViewRig();
    MarkStep(rigMoved);
    if (renderPlainPath || RenderLanesInUse() == 0) {
        ClearFrameBuffers();
        MarkStep(buffersCleared);
        DrawFaces();
        MarkStep(facesDrawn);
        DrawLightHalos();
    } else {
        DrawFacesAndHalos();
    }
    MarkStep(halosDrawn);
    ShowFrameRate();  // ends the measured work before the figure and the present
    MarkStep(figureShown);
    PresentFrame();
}
