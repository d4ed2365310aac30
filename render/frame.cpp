// render/frame.cpp: RenderFrame, the fixed order of one frame's steps, and the present.
// Called once per active pass by every platform's main loop; it calls down into every step,
// and none of them calls back into it.
#include "core/display.h"
#include "core/platform.h"
#include "render/raster.h"
#include "text/text.h"
#include "view/view.h"

// What the present draws with, taken early and held through the drawing steps, inside the
// frame meter's interval; on Win32 the frame's device contexts.
void OpenFrame() { PlatformOpenFrame(); }

void PresentFrame() { PlatformPresent(frameBuffers.colourBuffer, screenWidth, screenHeight); }

void RenderFrame()
{
    ApplyLightKeys();
    MarkFrameStart();  // the measured work starts after the light keys
    OpenFrame();
    UpdateViewRig();
    const Vec3 eyeFromCorner = EyeFromCorner();
    if (renderPlainPath || RenderLanesInUse() == 0) {
        ClearFrameBuffers();
        DrawFaces(eyeFromCorner);
        DrawLightHalos(eyeFromCorner);
    } else {
        DrawFacesAndHalos(eyeFromCorner);
    }
    ShowFrameRate();  // ends the measured work before the figure and the present
    PresentFrame();
}
