// tests/fast_path_identity_test.cpp: every faster way of drawing a frame (row bands on 1, 2,
// 3 and every core's threads, with each lane type the processor has: SSE2, AVX2, AVX-512;
// NEON on 64-bit ARM) gives the very
// bits of the plain reference loops: colour words with their top byte, depth values, and
// the rig and light state, over scripted input and random poses, sizes and lights.
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/display.h"
#include "app/headless/headless.h"
#include "core/input.h"
#include "core/platform.h"
#include "render/raster.h"
#include "scene/scene.h"
#include "test_support.h"
#include "text/text.h"
#include "view/view.h"

namespace {

// Everything a frame reads or moves besides the buffers, so one frame can be drawn twice.
struct FrameState {
    std::vector<Vertex> vertices;
    std::vector<Light> lights;
    Vec3 velocity;
    FrameMeter meter;
    std::uint32_t tick;
    float dx, dy;
};

FrameState SaveState()
{
    FrameState s;
    s.vertices.assign(scene.vertexPool.records, scene.vertexPool.records + scene.vertexPool.capacity);
    s.lights.assign(scene.lightPool.records, scene.lightPool.records + scene.lightPool.capacity);
    s.velocity = rigVelocity;
    s.meter = frameMeter;
    s.tick = headlessTick;
    s.dx = mouseDx;
    s.dy = mouseDy;
    return s;
}

void RestoreState(const FrameState& s)
{
    std::memcpy(scene.vertexPool.records, s.vertices.data(), s.vertices.size() * sizeof(Vertex));
    std::memcpy(scene.lightPool.records, s.lights.data(), s.lights.size() * sizeof(Light));
    rigVelocity = s.velocity;
    frameMeter = s.meter;
    headlessTick = s.tick;
    mouseDx = s.dx;
    mouseDy = s.dy;
}

bool SameBits(const void* a, const void* b, std::size_t bytes) { return std::memcmp(a, b, bytes) == 0; }

struct Drawn {
    std::vector<std::uint32_t> colour;
    std::vector<float> depth;
    FrameState after;
};

// Words no frame writes, in every pixel before a faster way draws, so a row that no thread
// drew shows as a difference instead of keeping the last way's bits.
void Scribble()
{
    for (std::int32_t i = 0; i < pixelCount; i++) {
        frameBuffers.colourBuffer[i] = 0xDEADBEEF;
        frameBuffers.depthBuffer[i] = -1.0f;
    }
}

Drawn DrawOnce()
{
    RenderFrame();
    Drawn d;
    d.colour.assign(frameBuffers.colourBuffer, frameBuffers.colourBuffer + pixelCount);
    d.depth.assign(frameBuffers.depthBuffer, frameBuffers.depthBuffer + pixelCount);
    d.after = SaveState();
    return d;
}

// Where two frames first differ, for the failure message.
std::string FirstDifference(const Drawn& want, const Drawn& got)
{
    for (std::int32_t i = 0; i < pixelCount; i++) {
        std::uint32_t wantDepth, gotDepth;
        std::memcpy(&wantDepth, &want.depth[i], 4);
        std::memcpy(&gotDepth, &got.depth[i], 4);
        if (want.colour[i] != got.colour[i] || wantDepth != gotDepth) {
            char text[160];
            std::snprintf(text, sizeof text, "pixel (%d, %d): colour %08x depth %08x, want %08x depth %08x",
                          i % screenWidth, i / screenWidth, got.colour[i], gotDepth, want.colour[i], wantDepth);
            return text;
        }
    }
    return "the rig, light or meter state";
}

struct Way {
    int threads;
    int lanes;
};

// Every lane width the processor runs; one it lacks is said once, on its own line, and left out.
std::vector<Way> FasterWays()
{
    static bool toldMissing[17] = {};
    std::vector<Way> ways;
    int counts[] = {1, 2, 3, PlatformCoreCount()};
    for (int lanes : {4, 8, 16}) {
        renderVectorLanes = lanes;
        if (RenderLanesInUse() != lanes) {
            if (!toldMissing[lanes] && RenderLanesInUse() != 0)
                std::printf("[ SKIPPED  ] %d lanes: not in this build or not on this processor\n", lanes);
            toldMissing[lanes] = true;
            continue;
        }
        for (int threads : counts)
            ways.push_back({threads, lanes});
    }
    renderVectorLanes = 0;
    return ways;
}

// Draws the coming frame with the plain loops and then every faster way, each from the same
// state, and leaves the program where the frame leaves it.
void ExpectSameFrame(const std::string& where)
{
    FrameState before = SaveState();
    renderPlainPath = true;
    Drawn want = DrawOnce();
    renderPlainPath = false;
    for (const Way& way : FasterWays()) {
        RestoreState(before);
        renderThreadCount = way.threads;
        renderVectorLanes = way.lanes;
        Scribble();
        Drawn got = DrawOnce();
        bool same = SameBits(want.colour.data(), got.colour.data(), want.colour.size() * 4)
                 && SameBits(want.depth.data(), got.depth.data(), want.depth.size() * 4)
                 && SameBits(want.after.vertices.data(), got.after.vertices.data(), want.after.vertices.size() * sizeof(Vertex))
                 && SameBits(want.after.lights.data(), got.after.lights.data(), want.after.lights.size() * sizeof(Light))
                 && SameBits(&want.after.velocity, &got.after.velocity, sizeof(Vec3))
                 && SameBits(&want.after.meter, &got.after.meter, sizeof(FrameMeter));
        if (!same) {
            ADD_FAILURE() << where << ", " << way.threads << " thread(s), lanes " << RenderLanesInUse() << ": "
                          << FirstDifference(want, got);
            return;
        }
    }
}

class FastPathIdentity : public testing::Test {
protected:
    void TearDown() override { ResetProgramState(); }

    static void Start(std::int32_t width, std::int32_t height)
    {
        ResetProgramState();
        ASSERT_EQ(StartUp(width, height, {}), startedUp);
        headlessTickStep = 16;  // so that the figure has digits over the faces
    }
};

struct ScriptCase {
    const char* name;
    std::int32_t width, height;
    const char* script;
};

// Each frame of these is compared; a "frame N" line is N compared frames.
const ScriptCase scriptCases[] = {
    {"start frames", 160, 120, "frame 3\n"},
    {"slide off centre and glide", 161, 119, "move 40 -25\nframe 3\nmove -150 80\nframe 6\n"},
    {"drag to turn", 200, 90, "rdown\nmove 30 10\nframe 2\nmove -70 -40\nframe 2\nrup\nframe 2\n"},
    {"light keys up to the wall and power below zero", 97, 61,
     "down 87\ndown 81\nframe 8\nup 81\ndown 70\nframe 14\nup 70\nup 87\nframe 2\n"},
    {"light dark then too bright", 75, 75, "down 70\nframe 10\nup 70\ndown 82\nframe 30\nup 82\nframe 1\n"},
    // Far enough out that every face is seen from behind or cut away.
    {"slide out of both cubes", 64, 48, "move 0 -400\nframe 12\nmove 0 -400\nframe 12\n"},
    {"one column", 1, 37, "move 20 -10\nframe 3\n"},
    {"one row", 53, 1, "rdown\nmove 25 0\nframe 3\nrup\n"},
    {"one pixel", 1, 1, "frame 2\n"},
    {"wide enough for the light's halo", 1201, 67, "move 5 -5\nframe 2\ndown 65\nframe 3\n"},
    // A and S bring the light to a tenth of the screen distance in front of the eye: a glow
    // far larger than the screen, blended by several threads.
    {"light just in front of the eye", 641, 203, "down 65\nframe 15\nup 65\ndown 83\nframe 13\nup 83\ndown 69\nframe 1\nup 69\nframe 2\n"},
};

TEST_F(FastPathIdentity, ScriptedSequences)
{
    for (const ScriptCase& c : scriptCases) {
        SCOPED_TRACE(c.name);
        Start(c.width, c.height);
        std::vector<ScriptCommand> commands;
        std::string error;
        ASSERT_TRUE(ParseScript(c.script, &commands, &error)) << error;
        int frame = 0;
        for (const ScriptCommand& command : commands) {
            if (command.kind != ScriptCommand::frame) {
                RunScriptCommand(command);
                continue;
            }
            for (std::int64_t n = 0; n < command.first; n++)
                ExpectSameFrame(std::string(c.name) + " frame " + std::to_string(frame++));
        }
    }
}

// The faster path keeps its own copy of the texture; a texture rewritten in place between
// frames (which bumps its generation, as every writer of the texels does), or replaced by
// another, must show in the very next frame.
TEST_F(FastPathIdentity, TextureChangedBetweenFrames)
{
    Start(211, 97);
    ExpectSameFrame("as built");
    std::uint32_t* texels = ringTexture.texels;
    for (std::int32_t i = 0; i < ringTextureSize * ringTextureSize; i += 3)
        texels[i] = texels[i] == 0 ? 0x01402010u : 0;
    ringTexture.generation++;
    ExpectSameFrame("a third of the texels changed in place");
    texels[ringTextureSize * ringTextureSize - 1] ^= 0x00010000u;
    ringTexture.generation++;
    ExpectSameFrame("the last texel changed in place");

    std::vector<std::uint32_t> other(static_cast<std::size_t>(ringTextureSize) * ringTextureSize);
    for (std::size_t i = 0; i < other.size(); i++)
        other[i] = (i / 7) % 5 == 0 ? 0 : 0x01000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8);
    ringTexture.texels = other.data();
    ExpectSameFrame("another texture");
    ringTexture.texels = texels;
    ExpectSameFrame("the first texture again");
}

// Moves the rig rigidly and turns it as the mouse does.
void PlaceRig(Vec3 offset, float yaw, float pitch)
{
    const ViewRig& rig = scene.rigPool.records[0];
    const std::int32_t all[] = {rig.eye, rig.cornerTopLeft, rig.cornerTopRight, rig.cornerBottomLeft,
                                rig.upTip, rig.forwardTip, rig.rightTip};
    for (std::int32_t slot : all)
        SetVertexPosition(slot, Add(VertexPosition(slot), offset));
    TurnViewRig(yaw, pitch);
}

TEST_F(FastPathIdentity, RandomPosesSizesAndLights)
{
    std::mt19937 random(20261222);
    auto uniform = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
    auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int sizeCase = 0; sizeCase < 60; sizeCase++) {
        // Mostly odd and small, some a single row or column, a few wide enough for 4 and 8 lanes
        // to have tails of every length.
        std::int32_t width, height;
        switch (sizeCase % 6) {
        case 0: width = 1; height = between(1, 300); break;
        case 1: width = between(1, 500); height = 1; break;
        case 2: width = between(300, 1400); height = between(2, 40); break;
        default: width = between(2, 260) | 1; height = between(2, 200); break;
        }
        Start(width, height);
        FrameState built = SaveState();
        for (int pose = 0; pose < 5; pose++) {
            RestoreState(built);
            // Inside the outer cube mostly, sometimes outside it or right against a wall.
            float reach = pose == 4 ? 2.6f : 1.9f;
            PlaceRig({uniform(-reach, reach), uniform(-reach, reach), uniform(-reach, reach)},
                     uniform(-3.2f, 3.2f), uniform(-1.5f, 1.5f));
            Light& light = scene.lightPool.records[0];
            light = {uniform(-2.2f, 2.2f), uniform(-2.2f, 2.2f), uniform(-2.2f, 2.2f), uniform(-0.3f, 1.5f)};
            if (pose == 3)
                light.power = 0;  // every lit pixel 0x01000000
            // A light that is not finite: every channel saturates or is not a number, which
            // the clamps must turn into the reference loop's 255 and 0.
            if (pose == 2 && sizeCase % 3 == 0)
                light.power = std::numeric_limits<float>::quiet_NaN();
            if (pose == 2 && sizeCase % 3 == 1)
                light.power = std::numeric_limits<float>::infinity();
            rigVelocity = {uniform(-0.05f, 0.05f), uniform(-0.05f, 0.05f), uniform(-0.05f, 0.05f)};
            ExpectSameFrame("size " + std::to_string(width) + "x" + std::to_string(height) + " pose "
                            + std::to_string(pose));
        }
    }
}

// Two walls facing the eye and the glows of the lights, each drawn with the reference loops
// and then by the row bands every faster way. The near wall (y = 2, drawn first) maps texture
// column c to screen column c, so a hole (a texel of 0) in column c opens screen column c; the
// far wall follows it.
struct WallsCase {
    const char* name;
    std::int32_t width, height;
    std::vector<std::int32_t> holeColumns;
    Vec3 far0, far1, far2;  // the far wall's corner and its two neighbours
    std::vector<Light> lights;
};

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr Light lamp = {0.3f, 1.2f, 0.1f, 1.5f};

const WallsCase wallsCases[] = {
    {"far wall hidden everywhere: every tile stepped past, every row left", 300, 19, {}, {-3, 3, -3}, {3, 3, -3},
     {-3, 3, 3}, {lamp}},
    {"holes on both sides of tile borders", 260, 11, {0, 63, 64, 127, 128, 191, 192, 255, 259},
     {-3, 3, -3}, {3, 3, -3}, {-3, 3, 3}, {lamp}},
    {"a hole in the last tile only", 200, 9, {197}, {-3, 3, -3}, {3, 3, -3}, {-3, 3, 3}, {lamp}},
    // Tilted: behind the near wall at the left, in front of it from column 100, 128 or 127 on.
    {"far wall crossing the near one inside a tile", 256, 13, {}, {-3, 2.5125f, -3}, {3, 1.3125f, -3},
     {-3, 2.5125f, 3}, {lamp}},
    {"far wall crossing it at a tile border", 256, 13, {}, {-3, 2.5f, -3}, {3, 1.5f, -3}, {-3, 2.5f, 3}, {lamp}},
    {"far wall in front from a tile's last column on", 256, 13, {}, {-3, 2.596f, -3}, {3, 1.396f, -3},
     {-3, 2.596f, 3}, {lamp}},
    // The near wall's plane through other corners: its running values round differently, so
    // columns pass or fail the strict test by rounding alone.
    {"the same plane through other corners", 333, 10, {5}, {-2.7f, 2, -3.1f}, {3.3f, 2, -3.1f},
     {-2.7f, 2, 2.9f}, {lamp}},
    {"a hair behind", 200, 9, {}, {-2, 2.000001f, -2}, {2, 2.000001f, -2}, {-2, 2.000001f, 2}, {lamp}},
    {"a hair in front", 200, 9, {}, {-2, 1.999999f, -2}, {2, 1.999999f, -2}, {-2, 1.999999f, 2}, {lamp}},
    // The near wall's edges lie along the axes, the tilted far wall's do not; the light's
    // offset and factor, not finite, reach both forms of the light.
    {"light infinitely far", 130, 9, {3}, {-3, 2.5125f, -3}, {3, 1.3125f, -3}, {-3, 2.5125f, 3}, {{inf, 1, 0, 1}}},
    {"light at no number", 130, 9, {3}, {-3, 2.5125f, -3}, {3, 1.3125f, -3}, {-3, 2.5125f, 3}, {{0, nan, 0, 1}}},
    {"light of infinite power", 130, 9, {3}, {-3, 2.5125f, -3}, {3, 1.3125f, -3}, {-3, 2.5125f, 3}, {{0, 1, 0, inf}}},
    // In front, its first edge along z: the z square is alpha's, added last.
    {"a wall whose first edge runs along z", 400, 40, {}, {-3, 1.5f, 3}, {-3, 1.5f, -3}, {3, 1.5f, 3},
     {{0.3f, 0.2f, 0.1f, 0.2f}}},
    // So near the eye that invDepth and the numerators of alpha and beta are not finite.
    {"a wall at the eye", 130, 9, {}, {-2, 1e-39f, -2}, {2, 1e-39f, -2}, {-2, 1e-39f, 2}, {lamp}},
    {"light on the near wall", 130, 9, {3}, {-3, 2.5125f, -3}, {3, 1.3125f, -3}, {-3, 2.5125f, 3}, {{0, 2, 0, 1}}},
    // The glows: a light's centre pixel decides whether it shows, and an earlier light's
    // centre depth counts for a later one on the same pixel (these two share a ray from the
    // eye). The lights at x = 0 centre on the pixel the hole in texture column 64 opens.
    {"two lights on one ray, the nearer first", 130, 19, {}, {-3, 3, -3}, {3, 3, -3}, {-3, 3, 3},
     {{0.15f, 0.6f, 0.05f, 0.4f}, {0.3f, 1.2f, 0.1f, 1.5f}}},
    {"two lights on one ray, the farther first", 130, 19, {}, {-3, 3, -3}, {3, 3, -3}, {-3, 3, 3},
     {{0.3f, 1.2f, 0.1f, 1.5f}, {0.15f, 0.6f, 0.05f, 0.4f}}},
    {"a light behind the near wall", 130, 9, {}, {-3, 3, -3}, {3, 3, -3}, {-3, 3, 3}, {{0, 2.5f, 0, 1}}},
    {"a light behind the near wall, seen through a hole", 130, 9, {64}, {-3, 3, -3}, {3, 3, -3}, {-3, 3, 3},
     {{0, 2.5f, 0, 1}}},
    {"a light behind the far wall, seen through a hole in both", 130, 9, {64}, {-3, 3, -3}, {3, 3, -3},
     {-3, 3, 3}, {{0, 3.5f, 0, 1}}},
    // Its distance from the eye's plane, 1e-38, makes the glow's radius infinite.
    {"a light a hair in front of the eye", 130, 19, {}, {-3, 3, -3}, {3, 3, -3}, {-3, 3, 3}, {{0, 1e-38f, 0, 1}}},
};

TEST(FastPathHiddenTiles, WallBehindWall)
{
    for (const WallsCase& c : wallsCases) {
        SCOPED_TRACE(c.name);
        HandScene hand(c.width, c.height, 0x01308050u);
        for (std::int32_t column : c.holeColumns)
            for (std::int32_t row = 0; row < ringTextureSize; row++)
                hand.Texel(row, column) = 0;
        ringTexture.generation++;  // as every writer of the texels does
        float w = static_cast<float>(c.width);
        std::int32_t t0 = hand.AddTexCoord(0.5f, 0.5f);
        std::int32_t t1 = hand.AddTexCoord(0.5f + w, 0.5f);
        std::int32_t t2 = hand.AddTexCoord(0.5f, 0.5f + w);
        hand.AddFace({hand.AddVertex({-2, 2, -2}), hand.AddVertex({2, 2, -2}), hand.AddVertex({-2, 2, 2}), t0, t1, t2});
        hand.AddFace({hand.AddVertex(c.far0), hand.AddVertex(c.far1), hand.AddVertex(c.far2), t0, t1, t2});
        for (const Light& light : c.lights)
            hand.AddLight(light);

        renderPlainPath = true;
        ClearFrameBuffers();
        DrawFaces();
        DrawLightHalos();
        renderPlainPath = false;
        std::vector<std::uint32_t> wantColour(frameBuffers.colourBuffer, frameBuffers.colourBuffer + pixelCount);
        std::vector<float> wantDepth(frameBuffers.depthBuffer, frameBuffers.depthBuffer + pixelCount);
        for (const Way& way : FasterWays()) {
            renderThreadCount = way.threads;
            renderVectorLanes = way.lanes;
            hand.Fill(0xABCDEF01u, 5.0f);
            DrawFacesAndHalos();
            EXPECT_TRUE(SameBits(wantColour.data(), frameBuffers.colourBuffer, wantColour.size() * 4)
                        && SameBits(wantDepth.data(), frameBuffers.depthBuffer, wantDepth.size() * 4))
                << way.threads << " thread(s), lanes " << RenderLanesInUse();
        }
        renderThreadCount = 0;
        renderVectorLanes = 0;
        EXPECT_TRUE(hand.GuardsIntact());
    }
}

// The tiled copy of the texture holds every texel exactly once, and the first block is the
// 4x4 corner of the texture, row after row.
TEST(TiledTexture, EveryTexelHasItsOwnPlace)
{
    std::vector<char> taken(static_cast<std::size_t>(ringTextureSize) * ringTextureSize, 0);
    for (std::int32_t tr = 0; tr < ringTextureSize; tr++) {
        for (std::int32_t tc = 0; tc < ringTextureSize; tc++) {
            std::int32_t index = TiledTexelIndex(tr, tc);
            ASSERT_GE(index, 0);
            ASSERT_LT(index, ringTextureSize * ringTextureSize);
            ASSERT_EQ(taken[index], 0) << "row " << tr << " column " << tc;
            taken[index] = 1;
        }
    }
    EXPECT_EQ(TiledTexelIndex(0, 3), 3);
    EXPECT_EQ(TiledTexelIndex(1, 0), 4);
    EXPECT_EQ(TiledTexelIndex(3, 3), 15);
    EXPECT_EQ(TiledTexelIndex(0, 4), 16);
}

}  // namespace
