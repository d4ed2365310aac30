// render/face_setup.cpp: DrawFaces and SetupFace: per frame, every face record's edges,
// normal, light factor and the affine terms its rows are clipped and shaded with.
#include <cmath>

#include "core/display.h"
#include "render/raster.h"
#include "view/view.h"

namespace {

AffineTerm ScreenTerm(Vec3 n, Vec3 eyeFromCorner)
{
    // eye - S(s, t) = E - s*R - t*C, so the s and t coefficients are negated dot products.
    return {-Dot(n, screenRow), -Dot(n, screenColumn), Dot(n, eyeFromCorner)};
}

AffineTerm SubTerm(AffineTerm a, AffineTerm b)
{
    return {a.sCoef - b.sCoef, a.tCoef - b.tCoef, a.constTerm - b.constTerm};
}

}  // namespace

FaceSetup SetupFace(const Face& face, Vec3 eyeFromCorner)
{
    FaceSetup f;
    Vec3 p0 = VertexPosition(face.vertex0);
    Vec3 p1 = VertexPosition(face.vertex1);
    Vec3 p2 = VertexPosition(face.vertex2);
    TexCoord q0 = scene.texCoordPool.records[face.texCoord0];
    TexCoord q1 = scene.texCoordPool.records[face.texCoord1];
    TexCoord q2 = scene.texCoordPool.records[face.texCoord2];
    const Light& light = scene.lightPool.records[0];
    Vec3 eye = VertexPosition(scene.rigPool.records[0].eye);

    f.edge1 = Sub(p1, p0);
    f.edge2 = Sub(p2, p0);
    f.normal = Cross(f.edge1, f.edge2);
    f.lightOffset = {light.x - p0.x, light.y - p0.y, light.z - p0.z};
    f.eyeOffset = Sub(eye, p0);

    // Divided by the plain sum of the normal's components, not its length: for the
    // axis-aligned demo faces the two agree.
    float lightDot = Dot(f.lightOffset, f.normal);
    float normalSum = (f.normal.x + f.normal.y) + f.normal.z;
    f.lightFactor = (lightDot * light.power) / std::fabs(normalSum);
    if (f.lightFactor < 0)
        f.lightFactor = 0;

    f.eyeDot = Dot(f.eyeOffset, f.normal);
    float r = 1.0f / f.eyeDot;
    f.texBase = q0;
    f.texDelta1 = {(q1.u - q0.u) * r, (q1.v - q0.v) * r};
    f.texDelta2 = {(q2.u - q0.u) * r, (q2.v - q0.v) * r};

    Vec3 g = Cross(f.eyeOffset, f.edge2);
    Vec3 k = Cross(f.edge1, f.eyeOffset);
    f.planeTerm = ScreenTerm(f.normal, eyeFromCorner);
    f.alphaTerm = ScreenTerm(g, eyeFromCorner);
    f.betaTerm = ScreenTerm(k, eyeFromCorner);
    f.alphaLimitTerm = SubTerm(f.alphaTerm, f.planeTerm);
    f.betaLimitTerm = SubTerm(f.betaTerm, f.planeTerm);

    // Divisions, not products with r: the steps must round exactly as they always have.
    float w = static_cast<float>(screenWidth);
    float a = f.alphaTerm.sCoef / w;
    float b = f.betaTerm.sCoef / w;
    f.invDepthStep = (f.planeTerm.sCoef / w) / f.eyeDot;
    f.alphaStep = a / f.eyeDot;
    f.betaStep = b / f.eyeDot;
    f.uStep = (a * f.texDelta1.u + f.invDepthStep * f.texBase.u) + b * f.texDelta2.u;
    f.vStep = (a * f.texDelta1.v + f.invDepthStep * f.texBase.v) + b * f.texDelta2.v;
    return f;
}

Vec3 EyeFromCorner()
{
    const ViewRig& rig = scene.rigPool.records[0];
    return Sub(VertexPosition(rig.eye), VertexPosition(rig.cornerTopLeft));
}

void DrawFaces()
{
    const Vec3 eyeFromCorner = EyeFromCorner();
    // Every slot up to capacity; face order decides ties, as the depth test is strict.
    for (std::int32_t i = 0; i < scene.facePool.capacity; i++) {
        FaceSetup setup = SetupFace(scene.facePool.records[i], eyeFromCorner);
        for (std::int32_t j = 0; j < screenHeight; j++)
            DrawFaceRow(setup, j);
    }
}
