// tests/scene_pools_test.cpp: the scene pools: record layout, capacities and counts after one
// and two builds, the rig's indices, and which vertices a moving rig rewrites.
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

// Checks the record pools of the global scene after the program has been started at 640 by 480.
// The fixture starts the program before each test, and that start has already built the scene
// once, so the tests read the pools at once and call BuildScene only to build again. The demo
// scene's counts are kept in one helper that the one-build and repeated-build tests share. The
// last test drives the rig through the mouse globals and compares the pools with copies taken
// beforehand.
class ScenePoolsTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        StartProgram(640, 480);
    }
};

struct PoolCounts {
    const char* name;
    std::int32_t capacity;
    std::int32_t count;
};

void ExpectDemoCounts()
{
    // Both arrays must list the pools in the same order, since the loop pairs them by index and
    // takes the name from this one. Only the vertex pool has spare room, 23 records used of 25;
    // the other four are full.
    const PoolCounts expected[] = {
        {"vertexPool", 25, 23}, {"rigPool", 1, 1}, {"texCoordPool", 3, 3}, {"facePool", 12, 12}, {"lightPool", 1, 1},
    };
    const PoolCounts actual[] = {
        {"vertexPool", scene.vertexPool.capacity, scene.vertexPool.count},
        {"rigPool", scene.rigPool.capacity, scene.rigPool.count},
        {"texCoordPool", scene.texCoordPool.capacity, scene.texCoordPool.count},
        {"facePool", scene.facePool.capacity, scene.facePool.count},
        {"lightPool", scene.lightPool.capacity, scene.lightPool.count},
    };
    for (int i = 0; i < 5; i++) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(actual[i].capacity, expected[i].capacity);
        EXPECT_EQ(actual[i].count, expected[i].count);
    }
}

TEST(SceneRecordsTest, EveryFieldIsOne32BitWord)
{
    // Vertex: x, y, z and four attribute words; the others are their fields and nothing else.
    EXPECT_EQ(sizeof(Vertex), 7u * 4u);
    // An exact size also rules out padding, which the byte comparisons of whole records further
    // down depend on.
    EXPECT_EQ(sizeof(ViewRig), 7u * 4u);
    EXPECT_EQ(sizeof(Face), 6u * 4u);
    EXPECT_EQ(sizeof(TexCoord), 2u * 4u);
    EXPECT_EQ(sizeof(Light), 4u * 4u);
}

TEST_F(ScenePoolsTest, CapacitiesAndCountsAfterOneBuild) { ExpectDemoCounts(); }

TEST_F(ScenePoolsTest, BuildingTwiceEmptiesThePoolsFirst)
{
    // The start made the first build, so this is the second. A build that appended would give 2
    // rigs where 1 is expected.
    BuildScene();
    ExpectDemoCounts();
    BuildScene();
    ExpectDemoCounts();
    // The counts alone would not show stale indices, so both ends of the rig's range are read
    // again: they must still be 6 and 0.
    const ViewRig& rig = scene.rigPool.records[0];
    EXPECT_EQ(rig.eye, 6);
    EXPECT_EQ(rig.rightTip, 0);
}

TEST_F(ScenePoolsTest, RigNamesVerticesSixDownToZero)
{
    const ViewRig& rig = scene.rigPool.records[0];
    // Ordered so that slot s holds vertex 6 - s, from the eye at 6 to the right tip at 0.
    const std::int32_t slots[] = {rig.eye, rig.cornerTopLeft, rig.cornerTopRight, rig.cornerBottomLeft,
                                  rig.upTip, rig.forwardTip, rig.rightTip};
    for (int s = 0; s < 7; s++)
        EXPECT_EQ(slots[s], 6 - s) << "slot " << s;
}

TEST_F(ScenePoolsTest, MovingTheRigRewritesOnlyVerticesZeroToSix)
{
    // Copied by value before the first update, because the update rewrites the records in place.
    std::vector<Vertex> before(scene.vertexPool.records, scene.vertexPool.records + scene.vertexPool.count);
    const ViewRig rigBefore = scene.rigPool.records[0];

    // A slide, then a turn with both steps, then the glide.
    mouseDx = 0.3f;
    mouseDy = -0.2f;
    UpdateViewRig();
    rotateMode = 1;
    mouseDx = 0.25f;
    mouseDy = 0.1f;
    UpdateViewRig();
    UpdateViewRig();

    for (std::int32_t i = 0; i < 7; i++) {
        const Vertex& v = scene.vertexPool.records[i];
        EXPECT_TRUE(v.x != before[i].x || v.y != before[i].y || v.z != before[i].z) << "rig vertex " << i;
    }
    // Comparing bytes covers the attribute words as well as x, y and z, and would catch even a
    // change from 0 to -0.
    for (std::int32_t i = 7; i < scene.vertexPool.count; i++)
        EXPECT_EQ(std::memcmp(&scene.vertexPool.records[i], &before[i], sizeof(Vertex)), 0) << "vertex " << i;
    // The rig record holds vertex indices, not positions, so it stays the same while the vertices
    // it names move.
    EXPECT_EQ(std::memcmp(&scene.rigPool.records[0], &rigBefore, sizeof(ViewRig)), 0);
    EXPECT_EQ(scene.vertexPool.count, 23);
}

}  // namespace
