// bench/shading_floor.h: the least work the shading of the frame in the frame buffers' place
// needs: every pixel the faces leave lit, once, with the very operations of the row bands'
// per-pixel work (the reciprocal, the texel index and fetch, the light, the colour and depth
// writes) and nothing around them: no span clipping, no depth test, no pixel shaded twice,
// no tiles, no write-out, no glows. The benchmark's --floor prints it beside each frame.
#pragma once
#include <cstdint>
#include <vector>

struct FloorFigure {
    int lanes;
    double oneThreadMs;
    int threads;
    double threadsMs;
};

struct ShadingFloor {
    std::int64_t pixels;  // shaded once each
    // Whether the floor's own pass, fed each pixel's exact running values, leaves the same
    // colour and depth as the faces drawn by the reference loops: the proof that it does the
    // whole of the shading's work, not less.
    bool sameBits;
    std::vector<FloorFigure> figures;  // the widest lanes first
};

// The floor of the current scene and pose, from the rig as the last frame left it, timed
// over rounds passes on every lane width the processor runs, on one thread and on threads.
// Leaves the frame buffers holding the faces alone, as the reference loops draw them.
ShadingFloor MeasureShadingFloor(int rounds, int threads);
