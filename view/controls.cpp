// view/controls.cpp: ApplyLightKeys and UpdateViewRig, run at the head of every frame by
// RenderFrame: held keys move light 0, the last mouse step turns or slides the view rig.
// TurnViewRig is the one turn of the rig, also used to place poses.
#include <cmath>
#include <cstddef>

#include "core/input.h"
#include "scene/scene.h"
#include "view/view.h"

Vec3 rigVelocity;
Vec3 screenRow;
Vec3 screenColumn;

namespace {

constexpr float lightStep = 0.05f;

struct LightKey {
    int code;
    float Light::*field;
    float change;
};

// Tested in this order, so W and S held together add and then subtract.
constexpr LightKey lightKeys[] = {
    {'W', &Light::y, +lightStep}, {'S', &Light::y, -lightStep},
    {'D', &Light::x, +lightStep}, {'A', &Light::x, -lightStep},
    {'Q', &Light::z, +lightStep}, {'E', &Light::z, -lightStep},
    {'R', &Light::power, +lightStep}, {'F', &Light::power, -lightStep},
};

// The rig's vertices other than the eye, in the order UpdateViewRig keeps their offsets.
enum RigOffset { offsetTopLeft, offsetTopRight, offsetBottomLeft, offsetForward, offsetRight, offsetUp, rigOffsetCount };

template <std::size_t slotCount>
void TurnSlots(const std::int32_t (&slots)[slotCount], Vec3 axis, Vec3 centre, float angle)
{
    float c = std::cos(angle);
    float s = std::sin(angle);
    for (std::int32_t slot : slots)
        RotateAboutAxis(slot, axis, centre, c, s);
}

}  // namespace

void ApplyLightKeys()
{
    Light& light = scene.lightPool.records[0];
    for (const LightKey& key : lightKeys) {
        if (KeyTable[key.code] != 0)
            light.*key.field = light.*key.field + key.change;
    }
}

void TurnViewRig(float yaw, float pitch)
{
    const ViewRig& rig = scene.rigPool.records[0];
    Vec3 e = VertexPosition(rig.eye);
    // The up tip is never turned, so the yaw axis stays fixed and the view never rolls.
    if (yaw != 0) {
        const std::int32_t yawed[] = {rig.cornerTopLeft, rig.cornerTopRight, rig.cornerBottomLeft,
                                      rig.forwardTip, rig.rightTip};
        TurnSlots(yawed, Sub(VertexPosition(rig.upTip), e), e, yaw);
    }
    // Pitch about the right tip as the yaw has just left it.
    if (pitch != 0) {
        const std::int32_t pitched[] = {rig.cornerTopLeft, rig.cornerTopRight, rig.cornerBottomLeft,
                                        rig.forwardTip};
        TurnSlots(pitched, Sub(VertexPosition(rig.rightTip), e), e, pitch);
    }
}

void UpdateViewRig()
{
    if (rotateMode)
        TurnViewRig(mouseDx, mouseDy);

    const ViewRig& rig = scene.rigPool.records[0];
    Vec3 e = VertexPosition(rig.eye);
    const std::int32_t others[rigOffsetCount] = {rig.cornerTopLeft, rig.cornerTopRight, rig.cornerBottomLeft,
                                                 rig.forwardTip, rig.rightTip, rig.upTip};
    Vec3 offsets[rigOffsetCount];
    for (int i = 0; i < rigOffsetCount; i++)
        offsets[i] = Sub(VertexPosition(others[i]), e);
    screenRow = Sub(offsets[offsetTopRight], offsets[offsetTopLeft]);
    screenColumn = Sub(offsets[offsetBottomLeft], offsets[offsetTopLeft]);

    Vec3 slide = {0, 0, 0};
    if (!rotateMode) {
        Vec3 f = offsets[offsetForward];
        float sx = (mouseDx * 0.5f) / std::sqrt(Dot(screenRow, screenRow));
        float sy = (mouseDy * 0.5f) / std::sqrt(Dot(f, f));
        slide = {sx * screenRow.x + sy * f.x, sx * screenRow.y + sy * f.y, sx * screenRow.z + sy * f.z};
    }

    Vec3 total = Add(rigVelocity, slide);
    Vec3 movedEye = Add(e, total);
    rigVelocity = {total.x * 0.7f, total.y * 0.7f, total.z * 0.7f};

    // The rig moves rigidly: every offset from the eye is kept.
    SetVertexPosition(rig.eye, movedEye);
    for (int i = 0; i < rigOffsetCount; i++)
        SetVertexPosition(others[i], Add(offsets[i], movedEye));

    mouseDx = 0;
    mouseDy = 0;
}
