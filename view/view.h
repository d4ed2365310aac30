// view/view.h: per-frame light and view-rig controls, and rotation of a vertex about an axis.
// RenderFrame calls ApplyLightKeys and UpdateViewRig at the head of every frame.
// Stands on scene/ and core/; render/ and the programs stand on it.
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
// Turns the rig as the mouse does with the right button held: yaw radians about the eye's
// axis to the up tip, then pitch radians about its axis to the right tip as the yaw left it.
// A zero angle leaves its turn out. UpdateViewRig calls it; the benchmark and the tests
// place their poses with it.
void TurnViewRig(float yaw, float pitch);
void RotateAboutAxis(std::int32_t vertexIndex, Vec3 axis, Vec3 centre, float cosAngle, float sinAngle);
