// app/startup.cpp: StartUp, the program's start-up written once over the floors below: the
// display and input state of core/, the scene of scene/, the font and frame meter of text/,
// and the renderer's blocks. The window, page or headless screen it runs on is the program's
// own.
#include "app/startup.h"

#include "core/display.h"
#include "core/input.h"
#include "core/platform.h"
#include "render/render.h"
#include "scene/scene.h"
#include "text/text.h"

StartUpResult StartUp(std::int32_t width, std::int32_t height, const std::vector<std::string>& fontPlaces)
{
    appActive = 0;
    if (!SetUpDisplay(width, height))
        return noFrameBuffers;
    PlatformCentreCursor();
    appActive = 1;
    PlatformShowCursor(false);

    frameMeter.smoothedFrameMs = 0;
    BuildScene();
    LoadDigitFont();
    LoadDigitFontFromPlaces(fontPlaces);
    // Ahead of the first frame, so that a frame allocates nothing and a block that cannot be
    // had stops the start rather than a frame half drawn.
    return PrepareFrames() ? startedUp : noFrameMemory;
}

bool FontLoaded() { return digitFont.glyphStrip != nullptr; }

bool LoadDigitFontFromPlaces(const std::vector<std::string>& places)
{
    for (const std::string& directory : places) {
        if (FontLoaded())
            break;
        LoadDigitFontFrom((directory + "text1.txt").c_str(), (directory + "text1.bmp").c_str());
    }
    return FontLoaded();
}
