// tests/rotate_about_axis_test.cpp: turning one vertex about an axis line: a quarter turn
// and its direction, axis scaling, the z nudge, and the cases that would divide zero by zero.
#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

constexpr float tolerance = 2e-6f;

Vec3 Turn(Vec3 vertex, Vec3 axis, Vec3 centre, float cosAngle, float sinAngle)
{
    HandScene hand(4, 4);
    std::int32_t i = hand.AddVertex(vertex);
    RotateAboutAxis(i, axis, centre, cosAngle, sinAngle);
    return VertexPosition(i);
}

void ExpectNear(Vec3 actual, Vec3 expected, float tol)
{
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

void ExpectSame(Vec3 actual, Vec3 expected)
{
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
    EXPECT_EQ(actual.z, expected.z);
}

TEST(RotateAboutAxisTest, QuarterTurnIsClockwiseSeenFromTheTip)
{
    // (1, 0, 2) about +z through the origin by 90 degrees: x goes to -y, z stays.
    ExpectSame(Turn({1, 0, 2}, {0, 0, 1}, {0, 0, 0}, 0, 1), {0, -1, 2});
    // About +x: +y goes to -z.
    ExpectNear(Turn({0, 1, 0}, {1, 0, 0}, {0, 0, 0}, 0, 1), {0, 0, -1}, tolerance);
    // A centre off the origin: the turn is about the line through it.
    ExpectNear(Turn({4, 3, 7}, {0, 0, 1}, {3, 3, 5}, 0, 1), {3, 2, 7}, tolerance);
}

struct AxisCase {
    const char* name;
    Vec3 axis;
};

TEST(RotateAboutAxisTest, AxisLengthDoesNotMatter)
{
    const AxisCase cases[] = {
        {"unit", {0, 0, 1}}, {"three", {0, 0, 3}}, {"half", {0, 0, 0.5f}}, {"thousand", {0, 0, 1000}},
    };
    for (const AxisCase& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectNear(Turn({1, 0, 2}, c.axis, {0, 0, 0}, 0, 1), {0, -1, 2}, tolerance);
    }
    // A tilted axis, scaled: the same point either way.
    const float c = std::cos(0.7f), s = std::sin(0.7f);
    Vec3 a = Turn({0.3f, -1.2f, 0.8f}, {1, 2, 2}, {0.1f, 0.2f, 0.3f}, c, s);
    Vec3 b = Turn({0.3f, -1.2f, 0.8f}, {5, 10, 10}, {0.1f, 0.2f, 0.3f}, c, s);
    ExpectNear(a, b, tolerance);
}

TEST(RotateAboutAxisTest, ZeroAngleKeepsTheZNudgeOnlyNearTheCentresHeight)
{
    // Level with the centre the nudge survives: z comes back 1e-9 higher.
    ExpectSame(Turn({1, 2, 0}, {0, 0, 1}, {0, 0, 0}, 1, 0), {1, 2, 1e-9f});
    // 1/32 or more away in z the nudge is lost in rounding.
    ExpectSame(Turn({1, 0, 0.5f}, {0, 0, 1}, {0, 0, 0}, 1, 0), {1, 0, 0.5f});
    ExpectSame(Turn({1, 0, 0.03125f}, {0, 0, 1}, {0, 0, 0}, 1, 0), {1, 0, 0.03125f});
    ExpectSame(Turn({1, 0, -0.0625f}, {0, 0, 1}, {0, 0, 0}, 1, 0), {1, 0, -0.0625f});
}

struct KeepsCase {
    const char* name;
    Vec3 vertex, axis, centre;
    float angle;
};

TEST(RotateAboutAxisTest, KeepsDistanceFromTheAxisAndPositionAlongIt)
{
    const KeepsCase cases[] = {
        {"rig corner about up", {-0.96f, 1, -0.54f}, {0, 0, 1}, {0, 0, 0}, 0.25f},
        {"rig corner about right", {0.96f, 1, 0.54f}, {1, 0, 0}, {0, 0, 0}, -0.4f},
        {"tilted axis, moved centre", {2, -1, 0.5f}, {0.3f, 0.4f, -1.2f}, {0.5f, 0.25f, -0.75f}, 1.3f},
        {"half turn", {0, 2, 3}, {1, 1, 0}, {0, 0, 0}, 3.14159265f},
    };
    for (const KeepsCase& c : cases) {
        SCOPED_TRACE(c.name);
        Vec3 turned = Turn(c.vertex, c.axis, c.centre, std::cos(c.angle), std::sin(c.angle));
        double len = std::sqrt(double(c.axis.x) * c.axis.x + double(c.axis.y) * c.axis.y + double(c.axis.z) * c.axis.z);
        auto along = [&](Vec3 p) {
            return ((p.x - c.centre.x) * c.axis.x + (p.y - c.centre.y) * c.axis.y + (p.z - c.centre.z) * c.axis.z) / len;
        };
        auto fromAxis = [&](Vec3 p) {
            double dx = p.x - c.centre.x, dy = p.y - c.centre.y, dz = p.z - c.centre.z;
            double a = along(p);
            return std::sqrt(dx * dx + dy * dy + dz * dz - a * a);
        };
        EXPECT_NEAR(along(turned), along(c.vertex), 1e-5);
        EXPECT_NEAR(fromAxis(turned), fromAxis(c.vertex), 1e-5);
        // And it did turn: the angle between the perpendicular parts is the angle asked for.
        double moved = std::hypot(std::hypot(double(turned.x) - c.vertex.x, double(turned.y) - c.vertex.y),
                                  double(turned.z) - c.vertex.z);
        EXPECT_NEAR(moved, 2 * fromAxis(c.vertex) * std::sin(std::fabs(c.angle) / 2), 1e-5);
    }
}

TEST(RotateAboutAxisTest, ZeroByZeroCasesLeaveTheVertexWhereItIs)
{
    const float c = std::cos(0.5f), s = std::sin(0.5f);
    // A zero-length axis.
    ExpectSame(Turn({1, 2, 3}, {0, 0, 0}, {0, 0, 0}, c, s), {1, 2, 3});
    ExpectSame(Turn({1, 2, 3}, {0, 0, 0}, {1, 2, 3}, c, s), {1, 2, 3});
    // On an axis parallel to z: the perpendicular part is exactly zero.
    ExpectSame(Turn({0, 0, 5}, {0, 0, 1}, {0, 0, 0}, c, s), {0, 0, 5});
    ExpectSame(Turn({2, 3, -4}, {0, 0, -2}, {2, 3, 1}, c, s), {2, 3, -4});
    // The centre itself on a horizontal axis: the nudge keeps it defined, within 1e-9.
    Vec3 p = Turn({0.5f, 0.5f, 0.5f}, {1, 0, 0}, {0.5f, 0.5f, 0.5f}, 0, 1);
    ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    ExpectNear(p, {0.5f, 0.5f, 0.5f}, 1e-7f);
}

}  // namespace
