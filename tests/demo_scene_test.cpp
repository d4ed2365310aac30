// tests/demo_scene_test.cpp: the demo scene BuildScene makes: the rig sized to the screen,
// the light, the texture coordinates and the two cubes with their face records.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

// Checks the scene that BuildScene leaves in the global pools after a 640 x 480 start. The fixture
// starts the program before each test, and the tests then read the pool records by index, so they
// pin the order of appending as well as the values. Vertices compare exactly through
// ExpectVertices; the cubes are also checked by geometry, apart from their index table. The last
// test rebuilds the scene at other screen sizes, which replaces the pools.
class DemoSceneTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        StartProgram(640, 480);
    }
};

// The index counts from the start of vertexPool, not from a cube's first corner; the name appears
// only in failure messages.
struct VertexCase {
    const char* name;
    std::int32_t index;
    Vec3 expected;
};

template <std::size_t n>
void ExpectVertices(const VertexCase (&cases)[n])
{
    // The checks are shared by every case, so the trace tells which one failed; EXPECT lets the
    // remaining cases still run.
    for (const VertexCase& c : cases) {
        SCOPED_TRACE(c.name);
        Vec3 p = VertexPosition(c.index);
        EXPECT_EQ(p.x, c.expected.x);
        EXPECT_EQ(p.y, c.expected.y);
        EXPECT_EQ(p.z, c.expected.z);
    }
}

TEST_F(DemoSceneTest, RigVerticesAtStart)
{
    // 640 * 0.001 and 480 * 0.001, each rounded once to float32.
    const float halfWidth = 640.0f * 0.001f;
    const float halfHeight = 480.0f * 0.001f;
    EXPECT_NEAR(halfWidth, 0.64f, 1e-7f);
    EXPECT_NEAR(halfHeight, 0.48f, 1e-7f);
    // The rig holds indices, not positions, so each corner is looked up through its slot whatever
    // order the vertices were appended in.
    const ViewRig& rig = scene.rigPool.records[0];
    const VertexCase cases[] = {
        {"eye at the origin", rig.eye, {0, 0, 0}},
        {"cornerTopLeft", rig.cornerTopLeft, {-halfWidth, 1, -halfHeight}},
        {"cornerTopRight", rig.cornerTopRight, {halfWidth, 1, -halfHeight}},
        {"cornerBottomLeft", rig.cornerBottomLeft, {-halfWidth, 1, halfHeight}},
        {"upTip along +z", rig.upTip, {0, 0, 1}},
        {"forwardTip along +y", rig.forwardTip, {0, 1, 0}},
        {"rightTip along +x", rig.rightTip, {1, 0, 0}},
    };
    ExpectVertices(cases);
}

TEST_F(DemoSceneTest, CubeVerticesByIndex)
{
    // The rig takes vertices 0 to 6, so the inner cube starts at 7 and the outer at 7 + 8 = 15.
    // Vertex 22 is outer corner 7, (-1, -1, 1) times 2.
    const VertexCase cases[] = {
        {"first inner vertex", 7, {-1, 1, -1}},
        {"vertex 9", 9, {1, -1, -1}},
        {"last inner vertex", 14, {-1, -1, 1}},
        {"first outer vertex", 15, {-2, 2, -2}},
        {"vertex 22", 22, {-2, -2, 2}},
    };
    ExpectVertices(cases);
}

TEST_F(DemoSceneTest, FaceRecordsInOrder)
{
    // Each row is the cube's local pattern plus its first vertex: face 3 is {3, 0, 7} + 7 = {10,
    // 7, 14}, and face 9 is the same pattern + 15.
    const std::int32_t expected[12][3] = {
        {7, 8, 11}, {8, 9, 12}, {9, 10, 13}, {10, 7, 14}, {10, 9, 7}, {11, 12, 14},
        {15, 16, 19}, {16, 17, 20}, {17, 18, 21}, {18, 15, 22}, {18, 17, 15}, {19, 20, 22},
    };
    for (int i = 0; i < 12; i++) {
        SCOPED_TRACE(testing::Message() << "face " << i);
        const Face& f = scene.facePool.records[i];
        EXPECT_EQ(f.vertex0, expected[i][0]);
        EXPECT_EQ(f.vertex1, expected[i][1]);
        EXPECT_EQ(f.vertex2, expected[i][2]);
        EXPECT_EQ(f.texCoord0, 0);
        EXPECT_EQ(f.texCoord1, 1);
        EXPECT_EQ(f.texCoord2, 2);
    }
    // The fourth side returns to local vertex 0, not on to local vertex 4.
    EXPECT_EQ(scene.facePool.records[3].vertex1, 7);
}

TEST_F(DemoSceneTest, EveryFaceIsAWholeSideSeenFromInside)
{
    for (int i = 0; i < 12; i++) {
        SCOPED_TRACE(testing::Message() << "face " << i);
        const float h = i < 6 ? 1.0f : 2.0f;
        const Face& f = scene.facePool.records[i];
        Vec3 p0 = VertexPosition(f.vertex0);
        Vec3 e1 = Sub(VertexPosition(f.vertex1), p0);
        Vec3 e2 = Sub(VertexPosition(f.vertex2), p0);
        // A side is 2h long, so its square is 4 or 16; these small whole numbers are exact in
        // float, which allows EXPECT_EQ.
        EXPECT_EQ(Dot(e1, e1), 4 * h * h);
        EXPECT_EQ(Dot(e2, e2), 4 * h * h);
        EXPECT_EQ(Dot(e1, e2), 0.0f);
        // The normal points from the face toward the cube's centre, the eye's start.
        Vec3 n = Cross(e1, e2);
        // For face 0 the edges (2, 0, 0) and (0, 0, 2) give the normal (0, -4, 0); its dot with
        // (1, -1, 1) is 4. Swapping vertex1 and vertex2 would flip the sign.
        EXPECT_GT(Dot(n, Sub({0, 0, 0}, p0)), 0.0f);
        // Every corner of the side lies on the cube.
        Vec3 fourth = Sub(Add(VertexPosition(f.vertex1), VertexPosition(f.vertex2)), p0);
        EXPECT_EQ(std::max({std::fabs(fourth.x), std::fabs(fourth.y), std::fabs(fourth.z)}), h);
    }
}

TEST_F(DemoSceneTest, LightTexCoordsAndMeter)
{
    const Light& light = scene.lightPool.records[0];
    EXPECT_EQ(light.x, 0.75f);
    EXPECT_EQ(light.y, 0.75f);
    EXPECT_EQ(light.z, 0.05f);
    EXPECT_EQ(light.power, 0.5f);
    const float expected[3][2] = {{0, 0}, {0, 1023}, {1023, 0}};
    // Record i belongs to a face's vertex i, so v grows along the first edge and u along the
    // second.
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(scene.texCoordPool.records[i].u, expected[i][0]) << i;
        EXPECT_EQ(scene.texCoordPool.records[i].v, expected[i][1]) << i;
    }
}

TEST_F(DemoSceneTest, OnePixelIsTwoThousandthsWhateverTheSize)
{
    // Building over an existing scene must start each pool again at count 0, or the appends would
    // run past the capacities.
    BuildScene();
    for (std::int32_t width : {333, 1920}) {
        SCOPED_TRACE(width);
        ASSERT_TRUE(SetUpDisplay(width, 197));
        BuildScene();
        // Taken anew after each build, because BuildScene frees the old records.
        const ViewRig& rig = scene.rigPool.records[0];
        Vec3 row = Sub(VertexPosition(rig.cornerTopRight), VertexPosition(rig.cornerTopLeft));
        Vec3 column = Sub(VertexPosition(rig.cornerBottomLeft), VertexPosition(rig.cornerTopLeft));
        // At width 333 the row spans 0.666 units, and 0.666 / 333 = 0.002.
        EXPECT_NEAR(row.x / static_cast<float>(width), 0.002f, 1e-8f);
        EXPECT_NEAR(column.z / 197.0f, 0.002f, 1e-8f);
        EXPECT_EQ(row.y, 0.0f);
        EXPECT_EQ(column.x, 0.0f);
    }
}

}  // namespace
