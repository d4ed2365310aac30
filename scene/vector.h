// scene/vector.h: the three-float vector every subsystem computes with.
// Frames are compared bit for bit, so each helper fixes its order of operations.
// Stands on nothing; view/, render/ and the programs compute with it.
#pragma once

struct Vec3 {
    float x, y, z;
};

inline Vec3 Add(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 Sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// Summed (x*x' + y*y') + z*z', the first two products first.
inline float Dot(Vec3 a, Vec3 b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }

inline Vec3 Cross(Vec3 a, Vec3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
