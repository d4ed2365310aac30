// scene/scene.h: the scene's records and pools, the demo scene and the ring texture.
// Built by BuildScene at start-up (and by the bench afresh for each pose); between builds the
// view controls rewrite the rig's vertices and light 0, and the renderer reads everything.
// Stands on core/; view/, render/ and the programs stand on it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "scene/vector.h"

// Only x, y and z carry meaning; attribs are zeroed and never read.
struct Vertex {
    float x, y, z;
    std::uint32_t attribs[4];
};

// The camera as seven indices into vertexPool, in slot order.
struct ViewRig {
    std::int32_t eye;
    std::int32_t cornerTopLeft;
    std::int32_t cornerTopRight;
    std::int32_t cornerBottomLeft;
    std::int32_t upTip;
    std::int32_t forwardTip;
    std::int32_t rightTip;
};

// A parallelogram: vertex0 and its two neighbours; the fourth corner is vertex1 + vertex2 - vertex0.
struct Face {
    std::int32_t vertex0, vertex1, vertex2;
    std::int32_t texCoord0, texCoord1, texCoord2;
};

// Texel units, 0 to 1023 across the texture.
struct TexCoord {
    float u, v;
};

struct Light {
    float x, y, z;
    float power;
};

template <typename Record>
struct Pool {
    Record* records;
    std::int32_t capacity;
    std::int32_t count;  // also the index the next record is appended at
};

struct Scene {
    Pool<ViewRig> rigPool;  // record 0 is the camera
    Pool<Vertex> vertexPool;
    Pool<TexCoord> texCoordPool;
    Pool<Face> facePool;  // drawn from 0 to capacity - 1
    Pool<Light> lightPool;  // light 0 lights the faces; every record gets a halo
};

constexpr int ringTextureSize = 1024;

// ringTextureSize * ringTextureSize words, row-major; 0 is a hole, every other texel
// has 0x01 in its top byte.
struct RingTexture {
    std::uint32_t* texels;
    // Bumped by every rewrite of the texels, so copies made from them know to follow.
    std::uint32_t generation;
};

// Set by BuildScene, then rewritten only as described above.
extern Scene scene;
extern RingTexture ringTexture;

inline Vec3 VertexPosition(std::int32_t index)
{
    const Vertex& v = scene.vertexPool.records[index];
    return {v.x, v.y, v.z};
}

inline void SetVertexPosition(std::int32_t index, Vec3 p)
{
    Vertex& v = scene.vertexPool.records[index];
    v.x = p.x;
    v.y = p.y;
    v.z = p.z;
}

void BuildScene();  // reads screenWidth and screenHeight; ends with the ring texture
void BuildRingTexture();
