// tests/test_support.h: helpers shared by the tests: the real headless start-up from the
// state of a fresh process, and a hand-built scene whose pools the test fills.
#pragma once
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "core/display.h"
#include "app/headless/headless.h"
#include "app/startup.h"
#include "core/input.h"
#include "render/raster.h"
#include "scene/scene.h"
#include "text/text.h"
#include "view/view.h"

// The start-up ombrel-headless runs before its script, with the font of the working directory.
inline void StartProgram(std::int32_t width, std::int32_t height)
{
    ResetProgramState();
    ASSERT_EQ(StartUp(width, height, {}), startedUp) << width << "x" << height;
}

// Every test that touches program-wide state leaves it as it found a fresh process.
class ProgramTest : public testing::Test {
protected:
    void SetUp() override { ResetProgramState(); }
    void TearDown() override { ResetProgramState(); }
};

inline std::uint32_t Pixel(std::int32_t x, std::int32_t y)
{
    return frameBuffers.colourBuffer[static_cast<std::int64_t>(y) * screenWidth + x];
}

inline float Depth(std::int32_t x, std::int32_t y)
{
    return frameBuffers.depthBuffer[static_cast<std::int64_t>(y) * screenWidth + x];
}

// A face seen straight on that covers every row whole at depth 1, with alpha and beta at
// 0.5 everywhere and no light: each drawn pixel becomes 0x01000000. Tests change one field
// at a time from here.
inline FaceSetup WholeRowFace()
{
    FaceSetup f{};
    f.eyeDot = 1;
    f.planeTerm = {0, 0, 1};
    f.alphaTerm = {0, 0, 0.5f};
    f.betaTerm = {0, 0, 0.5f};
    f.alphaLimitTerm = {0, 0, -0.5f};
    f.betaLimitTerm = {0, 0, -0.5f};
    f.lightFactor = 0;
    return f;
}

// A scene written by hand into pools and buffers owned by the test, on a screen of its own
// size. The program's own pools, texture and buffers are put back when it goes out of scope.
class HandScene {
public:
    static constexpr std::uint32_t guardWord = 0xDEADBEEFu;
    static constexpr std::size_t guardCount = 64;

    HandScene(std::int32_t width, std::int32_t height, std::uint32_t texel = 0x01FFFFFFu)
        : savedScene(scene), savedTexture(ringTexture), savedBuffers(frameBuffers), savedWidth(screenWidth),
          savedHeight(screenHeight), savedCentreX(centreX), savedCentreY(centreY), savedPixelCount(pixelCount),
          vertices(64), rigs(1), faces(16), texCoords(16), lights(8),
          texels(static_cast<std::size_t>(ringTextureSize) * ringTextureSize, texel)
    {
        scene.vertexPool = {vertices.data(), static_cast<std::int32_t>(vertices.size()), 0};
        scene.rigPool = {rigs.data(), 1, 1};
        scene.facePool = {faces.data(), 0, 0};
        scene.texCoordPool = {texCoords.data(), static_cast<std::int32_t>(texCoords.size()), 0};
        scene.lightPool = {lights.data(), 0, 0};
        // Each swap of the texture is a new generation, so the row bands' tiled copy, made from
        // an earlier texture that may have had this very address, is never taken as current.
        ringTexture.texels = texels.data();
        ringTexture.generation = savedTexture.generation + 1;
        UseScreen(width, height);
        SetRig({0, 0, 0}, {-1, 1, -1}, {2, 0, 0}, {0, 0, 2});
    }

    ~HandScene()
    {
        scene = savedScene;
        std::uint32_t handGeneration = ringTexture.generation;
        ringTexture = savedTexture;
        ringTexture.generation = handGeneration + 1;
        frameBuffers = savedBuffers;
        screenWidth = savedWidth;
        screenHeight = savedHeight;
        centreX = savedCentreX;
        centreY = savedCentreY;
        pixelCount = savedPixelCount;
    }

    HandScene(const HandScene&) = delete;
    HandScene& operator=(const HandScene&) = delete;

    // A cleared screen (colour 0, depth 0.001) followed by guard words.
    void UseScreen(std::int32_t width, std::int32_t height)
    {
        screenWidth = width;
        screenHeight = height;
        centreX = width / 2;
        centreY = height / 2;
        pixelCount = width * height;
        colour.assign(static_cast<std::size_t>(pixelCount), 0);
        depth.assign(static_cast<std::size_t>(pixelCount), 0.001f);
        colour.resize(colour.size() + guardCount, guardWord);
        depth.resize(depth.size() + guardCount, -12345.0f);
        frameBuffers.colourBuffer = colour.data();
        frameBuffers.depthBuffer = depth.data();
    }

    void Fill(std::uint32_t word, float depthValue)
    {
        std::fill(colour.begin(), colour.begin() + pixelCount, word);
        std::fill(depth.begin(), depth.begin() + pixelCount, depthValue);
    }

    bool GuardsIntact() const
    {
        for (std::size_t i = static_cast<std::size_t>(pixelCount); i < colour.size(); i++) {
            if (colour[i] != guardWord || depth[i] != -12345.0f)
                return false;
        }
        return true;
    }

    // Rig vertices 0..6 (eye, corners, tips) and the per-frame vectors the renderer reads,
    // as UpdateViewRig would leave them for a rig that did not move.
    void SetRig(Vec3 eye, Vec3 cornerTopLeft, Vec3 row, Vec3 column)
    {
        scene.vertexPool.count = 0;
        std::int32_t e = AddVertex(eye);
        std::int32_t tl = AddVertex(cornerTopLeft);
        std::int32_t tr = AddVertex(Add(cornerTopLeft, row));
        std::int32_t bl = AddVertex(Add(cornerTopLeft, column));
        std::int32_t up = AddVertex(Add(eye, {0, 0, 1}));
        std::int32_t forward = AddVertex(Add(eye, {0, 1, 0}));
        std::int32_t right = AddVertex(Add(eye, {1, 0, 0}));
        rigs[0] = {e, tl, tr, bl, up, forward, right};
        screenRow = row;
        screenColumn = column;
    }

    std::int32_t AddVertex(Vec3 p)
    {
        Pool<Vertex>& pool = scene.vertexPool;
        pool.records[pool.count] = Vertex{p.x, p.y, p.z, {0, 0, 0, 0}};
        return pool.count++;
    }

    std::int32_t AddTexCoord(float u, float v)
    {
        Pool<TexCoord>& pool = scene.texCoordPool;
        pool.records[pool.count] = {u, v};
        return pool.count++;
    }

    // The face and light loops run to capacity, so capacity follows count here.
    std::int32_t AddFace(Face face)
    {
        Pool<Face>& pool = scene.facePool;
        pool.records[pool.count] = face;
        pool.capacity = ++pool.count;
        return pool.count - 1;
    }

    std::int32_t AddLight(Light light)
    {
        Pool<Light>& pool = scene.lightPool;
        pool.records[pool.count] = light;
        pool.capacity = ++pool.count;
        return pool.count - 1;
    }

    std::uint32_t& Texel(std::int32_t row, std::int32_t column)
    {
        return texels[static_cast<std::size_t>(row) * ringTextureSize + column];
    }

private:
    Scene savedScene;
    RingTexture savedTexture;
    FrameBuffers savedBuffers;
    std::int32_t savedWidth, savedHeight, savedCentreX, savedCentreY, savedPixelCount;

public:
    std::vector<Vertex> vertices;
    std::vector<ViewRig> rigs;
    std::vector<Face> faces;
    std::vector<TexCoord> texCoords;
    std::vector<Light> lights;
    std::vector<std::uint32_t> texels;
    std::vector<std::uint32_t> colour;
    std::vector<float> depth;
};
