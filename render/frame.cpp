// render/frame.cpp: RenderFrame, the fixed order of one frame's steps, and the frame
// buffers' clear and present. Called once per active pass by every platform's main loop.
#include "core/display.h"
#include "core/platform.h"
#include "render/raster.h"
#include "text/text.h"
#include "view/view.h"

// What the present draws with, taken early and held through the drawing steps, inside the
// frame meter's interval; on Win32 the frame's device contexts.
void OpenFrame() { PlatformOpenFrame(); }

void ClearFrameBuffers()
{
    // The clear depth is the far limit: strict tests never draw at 0.001 or beyond.
    for (std::int32_t y = 0; y < screenHeight; y++) {
        std::uint32_t* colour = frameBuffers.colourBuffer + static_cast<std::int64_t>(y) * screenWidth;
        float* depth = frameBuffers.depthBuffer + static_cast<std::int64_t>(y) * screenWidth;
        for (std::int32_t x = 0; x < screenWidth; x++) {
            colour[x] = 0;
            depth[x] = clearDepth;
        }
    }
}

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
