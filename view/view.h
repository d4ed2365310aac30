// view/view.h: per-frame light and view-rig controls, and rotation of a vertex about an axis.
// RenderFrame calls ApplyLightKeys and UpdateViewRig at the head of every frame.
#pragma once
#include <cstdint>

#include "scene/vector.h"

// Carried from frame to frame: the rig's damped displacement per frame.
extern Vec3 rigVelocity;
// Made by UpdateViewRig each frame from the moved rig, read by the face setup and the halos.
extern Vec3 screenRow;  // cornerTopRight - cornerTopLeft
extern Vec3 screenColumn;  // cornerBottomLeft - cornerTopLeft

void ApplyLightKeys();
void UpdateViewRig();
void RotateAboutAxis(std::int32_t vertexIndex, Vec3 axis, Vec3 centre, float cosAngle, float sinAngle);
