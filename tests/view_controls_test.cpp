// tests/view_controls_test.cpp: the light keys and the view rig: key order, turning that
// keeps distances and never rolls, the slide and its damped glide, and mouse steps that
// are used by exactly one frame.
#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

class ViewControlsTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        StartProgram(640, 480);
    }

    static Vec3 Slot(std::int32_t ViewRig::*slot) { return VertexPosition(scene.rigPool.records[0].*slot); }
    static Vec3 Offset(std::int32_t ViewRig::*slot) { return Sub(Slot(slot), Slot(&ViewRig::eye)); }
    static double Length(Vec3 v) { return std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z); }
};

std::int32_t ViewRig::*const otherSlots[] = {&ViewRig::cornerTopLeft, &ViewRig::cornerTopRight,
                                             &ViewRig::cornerBottomLeft, &ViewRig::upTip, &ViewRig::forwardTip,
                                             &ViewRig::rightTip};

struct KeyCase {
    const char* name;
    int code;
    Light expected;
};

TEST_F(ViewControlsTest, EachLightKeyMovesOneFieldByAStep)
{
    const float up = 0.75f + 0.05f, down = 0.75f - 0.05f;
    const KeyCase cases[] = {
        {"W pushes away", 'W', {0.75f, up, 0.05f, 0.5f}},
        {"S pulls nearer", 'S', {0.75f, down, 0.05f, 0.5f}},
        {"D right", 'D', {up, 0.75f, 0.05f, 0.5f}},
        {"A left", 'A', {down, 0.75f, 0.05f, 0.5f}},
        {"Q down the screen", 'Q', {0.75f, 0.75f, 0.05f + 0.05f, 0.5f}},
        {"E up the screen", 'E', {0.75f, 0.75f, 0.05f - 0.05f, 0.5f}},
        {"R more power", 'R', {0.75f, 0.75f, 0.05f, 0.5f + 0.05f}},
        {"F less power", 'F', {0.75f, 0.75f, 0.05f, 0.5f - 0.05f}},
        {"another key does nothing", 'X', {0.75f, 0.75f, 0.05f, 0.5f}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        scene.lightPool.records[0] = {0.75f, 0.75f, 0.05f, 0.5f};
        KeyTable[c.code] = 1;
        ApplyLightKeys();
        KeyTable[c.code] = 0;
        const Light& l = scene.lightPool.records[0];
        EXPECT_EQ(l.x, c.expected.x);
        EXPECT_EQ(l.y, c.expected.y);
        EXPECT_EQ(l.z, c.expected.z);
        EXPECT_EQ(l.power, c.expected.power);
    }
}

TEST_F(ViewControlsTest, WAndSTogetherAddThenSubtract)
{
    KeyTable['W'] = 1;
    KeyTable['S'] = 1;
    scene.lightPool.records[0].y = 0.1f;
    ApplyLightKeys();
    // Raised, then lowered, each rounded: 0.100000009, not 0.1 (lowering first gives 0.1).
    EXPECT_EQ(scene.lightPool.records[0].y, 0.100000009f);
    EXPECT_NE(scene.lightPool.records[0].y, 0.1f);
    // Any non-zero entry counts as held; power has no limit below zero.
    KeyTable['W'] = 0;
    KeyTable['S'] = 0;
    KeyTable['F'] = 7;
    scene.lightPool.records[0].power = 0.01f;
    ApplyLightKeys();
    EXPECT_LT(scene.lightPool.records[0].power, 0.0f);
}

TEST_F(ViewControlsTest, MouseStepsAreZeroAfterEveryFrame)
{
    const struct {
        const char* name;
        int rotate;
        float dx, dy;
    } cases[] = {
        {"slide", 0, 0.3f, -0.2f}, {"turn", 1, 0.3f, -0.2f}, {"pitch only", 1, 0, 0.1f},
        {"yaw only", 1, -0.1f, 0}, {"no step", 0, 0, 0}, {"no step turning", 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rotateMode = c.rotate;
        mouseDx = c.dx;
        mouseDy = c.dy;
        UpdateViewRig();
        EXPECT_EQ(mouseDx, 0.0f);
        EXPECT_EQ(mouseDy, 0.0f);
    }
}

TEST_F(ViewControlsTest, TurningKeepsEveryDistanceFromTheEyeAndNeverRolls)
{
    double before[6];
    for (int i = 0; i < 6; i++)
        before[i] = Length(Offset(otherSlots[i]));
    rotateMode = 1;
    const float steps[][2] = {{0.3f, -0.2f}, {-0.5f, 0.4f}, {0.01f, 0.01f}, {1.2f, 0}, {0, -0.9f}};
    for (const auto& s : steps) {
        mouseDx = s[0];
        mouseDy = s[1];
        UpdateViewRig();
        for (int i = 0; i < 6; i++)
            EXPECT_NEAR(Length(Offset(otherSlots[i])), before[i], 1e-5 * before[i]) << "slot " << i + 1;
        // The up tip is never turned and nothing glides, so it stays exactly.
        Vec3 up = Offset(&ViewRig::upTip);
        EXPECT_EQ(up.x, 0.0f);
        EXPECT_EQ(up.y, 0.0f);
        EXPECT_EQ(up.z, 1.0f);
        Vec3 eye = Slot(&ViewRig::eye);
        EXPECT_EQ(eye.x, 0.0f);
        EXPECT_EQ(eye.y, 0.0f);
        EXPECT_EQ(eye.z, 0.0f);
    }
}

TEST_F(ViewControlsTest, RightStepTurnsRightAndUpStepTiltsUp)
{
    rotateMode = 1;
    mouseDx = 0.1f;
    UpdateViewRig();
    Vec3 f = Offset(&ViewRig::forwardTip);
    EXPECT_NEAR(f.x, std::sin(0.1), 1e-6);  // toward +x, the right of the screen
    EXPECT_NEAR(f.y, std::cos(0.1), 1e-6);
    EXPECT_NEAR(f.z, 0.0, 1e-6);

    BuildScene();
    Vec3 rightBefore = Offset(&ViewRig::rightTip);
    mouseDy = 0.1f;
    UpdateViewRig();
    f = Offset(&ViewRig::forwardTip);
    EXPECT_NEAR(f.y, std::cos(0.1), 1e-6);
    EXPECT_NEAR(f.z, -std::sin(0.1), 1e-6);  // toward -z, the top of the screen
    // A pitch alone leaves the right tip where it was.
    Vec3 right = Offset(&ViewRig::rightTip);
    EXPECT_EQ(right.x, rightBefore.x);
    EXPECT_EQ(right.y, rightBefore.y);
    EXPECT_EQ(right.z, rightBefore.z);
}

TEST_F(ViewControlsTest, YawComesBeforePitchAboutTheYawedRightTip)
{
    rotateMode = 1;
    mouseDx = 0.5f;
    mouseDy = 0.3f;
    UpdateViewRig();
    // The right tip was yawed (by 0.5 about +z) and then held as the pitch axis.
    Vec3 right = Offset(&ViewRig::rightTip);
    EXPECT_NEAR(right.x, std::cos(0.5), 1e-6);
    EXPECT_NEAR(right.y, -std::sin(0.5), 1e-6);
    EXPECT_NEAR(right.z, 0.0, 1e-6);
    // The view is still perpendicular to that axis, and tilted up by 0.3.
    Vec3 f = Offset(&ViewRig::forwardTip);
    EXPECT_NEAR(Dot(f, right), 0.0, 1e-6);
    EXPECT_NEAR(f.z, -std::sin(0.3), 1e-6);
}

TEST_F(ViewControlsTest, SlideStepGlidesToOneOverPointThreeTimesItself)
{
    // 30 pixels right: a step of 0.3, a slide of 0.15 along the screen's rows.
    mouseDx = 0.3f;
    UpdateViewRig();
    EXPECT_NEAR(Slot(&ViewRig::eye).x, 0.15, 1e-6);
    EXPECT_NEAR(rigVelocity.x, 0.105, 1e-6);
    UpdateViewRig();
    EXPECT_NEAR(Slot(&ViewRig::eye).x, 0.15 + 0.105, 1e-6);
    for (int frame = 0; frame < 100; frame++)
        UpdateViewRig();
    EXPECT_NEAR(Slot(&ViewRig::eye).x, 0.15 / 0.3, 1e-5);
    EXPECT_EQ(Slot(&ViewRig::eye).y, 0.0f);
    EXPECT_NEAR(rigVelocity.x, 0.0, 1e-15);

    // 20 pixels up slides along the view by 0.1; the rig moves rigidly.
    BuildScene();
    rigVelocity = {0, 0, 0};
    Vec3 cornerBefore = Offset(&ViewRig::cornerTopLeft);
    mouseDy = 0.2f;
    UpdateViewRig();
    EXPECT_NEAR(Slot(&ViewRig::eye).y, 0.1, 1e-6);
    EXPECT_EQ(Slot(&ViewRig::eye).x, 0.0f);
    Vec3 corner = Offset(&ViewRig::cornerTopLeft);
    EXPECT_NEAR(corner.x, cornerBefore.x, 1e-6);
    EXPECT_NEAR(corner.y, cornerBefore.y, 1e-6);
    EXPECT_NEAR(corner.z, cornerBefore.z, 1e-6);
}

TEST_F(ViewControlsTest, TurningStillGlidesButAddsNoSlide)
{
    rotateMode = 1;
    rigVelocity = {0.1f, 0, -0.2f};
    UpdateViewRig();  // both steps zero: nothing turns, the rig glides
    Vec3 eye = Slot(&ViewRig::eye);
    EXPECT_EQ(eye.x, 0.1f);
    EXPECT_EQ(eye.z, -0.2f);
    EXPECT_EQ(rigVelocity.x, 0.1f * 0.7f);
    Vec3 forward = Offset(&ViewRig::forwardTip);
    EXPECT_NEAR(forward.y, 1.0, 1e-6);

    mouseDx = 0.4f;  // a step while turning turns, but slides nothing
    UpdateViewRig();
    EXPECT_NEAR(Slot(&ViewRig::eye).x, 0.1 + 0.07, 1e-6);
}

TEST_F(ViewControlsTest, ScreenVectorsAreTheMovedCornersDifferences)
{
    rotateMode = 1;
    mouseDx = 0.2f;
    mouseDy = 0.1f;
    UpdateViewRig();
    rotateMode = 0;
    mouseDx = 0.3f;
    UpdateViewRig();
    Vec3 row = Sub(Slot(&ViewRig::cornerTopRight), Slot(&ViewRig::cornerTopLeft));
    Vec3 column = Sub(Slot(&ViewRig::cornerBottomLeft), Slot(&ViewRig::cornerTopLeft));
    EXPECT_NEAR(screenRow.x, row.x, 1e-6);
    EXPECT_NEAR(screenRow.y, row.y, 1e-6);
    EXPECT_NEAR(screenRow.z, row.z, 1e-6);
    EXPECT_NEAR(screenColumn.x, column.x, 1e-6);
    EXPECT_NEAR(screenColumn.y, column.y, 1e-6);
    EXPECT_NEAR(screenColumn.z, column.z, 1e-6);
    EXPECT_NEAR(Length(screenRow), 1.28, 1e-5);
    EXPECT_NEAR(Length(screenColumn), 0.96, 1e-5);
}

}  // namespace
