// scene/demo_scene.cpp: BuildScene, the demo scene sized to the screen: the view rig, one
// light, three texture coordinates, two cubes seen from inside and the ring texture. Called
// once by the start-up (app/startup.cpp), which loads the font beside it.
#include <cstdlib>
#include <cstring>

#include "core/display.h"
#include "core/memory.h"
#include "scene/scene.h"

namespace {

template <typename Record>
void CreatePool(Pool<Record>* pool, const char* what)
{
    pool->records = static_cast<Record*>(AllocateOrStop(ArrayBytes(pool->capacity, sizeof(Record)), what));
}

template <typename Record>
void ReleasePool(Pool<Record>* pool)
{
    std::free(pool->records);
    pool->records = nullptr;
    pool->count = 0;
}

std::int32_t AppendVertex(float x, float y, float z)
{
    Pool<Vertex>& pool = scene.vertexPool;
    Vertex& v = pool.records[pool.count];  // attribs already zeroed with the whole pool
    v.x = x;
    v.y = y;
    v.z = z;
    return pool.count++;
}

// Local vertex order and face pattern of a cube of half-size h; every face names a corner
// and its two neighbours so that their cross product points into the cube.
constexpr float cubeCorners[8][3] = {
    {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}, {-1, -1, -1},
    {-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1},
};
constexpr std::int32_t cubeFaces[6][3] = {
    {0, 1, 4}, {1, 2, 5}, {2, 3, 6}, {3, 0, 7}, {3, 2, 0}, {4, 5, 7},
};

void AppendCube(float h)
{
    std::int32_t first = scene.vertexPool.count;
    for (const auto& c : cubeCorners)
        AppendVertex(c[0] * h, c[1] * h, c[2] * h);
    Pool<Face>& faces = scene.facePool;
    for (const auto& f : cubeFaces) {
        faces.records[faces.count++] = {first + f[0], first + f[1], first + f[2], 0, 1, 2};
    }
}

}  // namespace

void BuildScene()
{
    scene.rigPool.capacity = 1;
    scene.vertexPool.capacity = 25;
    scene.texCoordPool.capacity = 3;
    scene.facePool.capacity = 12;
    scene.lightPool.capacity = 1;

    ReleasePool(&scene.rigPool);
    ReleasePool(&scene.vertexPool);
    ReleasePool(&scene.texCoordPool);
    ReleasePool(&scene.facePool);
    ReleasePool(&scene.lightPool);
    CreatePool(&scene.rigPool, "the view rigs");
    CreatePool(&scene.vertexPool, "the vertices");
    CreatePool(&scene.texCoordPool, "the texture coordinates");
    CreatePool(&scene.facePool, "the faces");
    CreatePool(&scene.lightPool, "the lights");
    // The two spare vertices are never referenced; zero them so nothing reads garbage.
    std::memset(scene.vertexPool.records, 0, sizeof(Vertex) * scene.vertexPool.capacity);

    // One pixel covers 0.002 units of the screen plane, one unit in front of the eye.
    float screenHalfWidth = static_cast<float>(screenWidth) * 0.001f;
    float screenHalfHeight = static_cast<float>(screenHeight) * 0.001f;
    std::int32_t rightTip = AppendVertex(1, 0, 0);
    std::int32_t forwardTip = AppendVertex(0, 1, 0);
    std::int32_t upTip = AppendVertex(0, 0, 1);
    std::int32_t cornerBottomLeft = AppendVertex(-screenHalfWidth, 1, screenHalfHeight);
    std::int32_t cornerTopRight = AppendVertex(screenHalfWidth, 1, -screenHalfHeight);
    std::int32_t cornerTopLeft = AppendVertex(-screenHalfWidth, 1, -screenHalfHeight);
    std::int32_t eye = AppendVertex(0, 0, 0);
    scene.rigPool.records[scene.rigPool.count++] =
        {eye, cornerTopLeft, cornerTopRight, cornerBottomLeft, upTip, forwardTip, rightTip};

    scene.lightPool.records[scene.lightPool.count++] = {0.75f, 0.75f, 0.05f, 0.5f};

    Pool<TexCoord>& texCoords = scene.texCoordPool;
    texCoords.records[texCoords.count++] = {0, 0};
    texCoords.records[texCoords.count++] = {0, 1023};
    texCoords.records[texCoords.count++] = {1023, 0};

    AppendCube(1);
    AppendCube(2);

    BuildRingTexture();
}
