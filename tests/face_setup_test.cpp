// tests/face_setup_test.cpp: what the renderer works out once per face: the demo face worked
// by hand, the light factor's divisor and sign, faces that cannot be seen, and terms whose
// quotients are the ray's hit point, checked against a ray traced independently.
#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

class FaceSetupTest : public ProgramTest {};

TEST_F(FaceSetupTest, DemoFarWallWorkedByHand)
{
    StartProgram(640, 480);
    RenderFrame();  // the rig, untouched, gives this frame's screen vectors
    // Inner face 0: corners (-1,1,-1), (1,1,-1), (-1,1,1); light (0.75, 0.75, 0.05), power 0.5.
    FaceSetup f = SetupFace(scene.facePool.records[0], EyeFromCorner());
    EXPECT_EQ(f.edge1.x, 2.0f);
    EXPECT_EQ(f.edge1.y, 0.0f);
    EXPECT_EQ(f.edge1.z, 0.0f);
    EXPECT_EQ(f.edge2.z, 2.0f);
    EXPECT_EQ(f.normal.x, 0.0f);
    EXPECT_EQ(f.normal.y, -4.0f);
    EXPECT_EQ(f.normal.z, 0.0f);
    // lightDot = (-0.25) * (-4) = 1, over |normalSum| = 4, times the power.
    EXPECT_FLOAT_EQ(f.lightFactor, 0.125f);
    EXPECT_EQ(f.eyeDot, 4.0f);  // eye - p0 = (1, -1, 1)
    EXPECT_EQ(f.texBase.u, 0.0f);
    EXPECT_EQ(f.texBase.v, 0.0f);
    EXPECT_EQ(f.texDelta1.u, 0.0f);
    EXPECT_EQ(f.texDelta1.v, 1023.0f / 4);
    EXPECT_EQ(f.texDelta2.u, 1023.0f / 4);
    EXPECT_EQ(f.texDelta2.v, 0.0f);
    // The wall lies in the screen plane: 1/lambda is 1 everywhere, constant along a row.
    EXPECT_EQ(f.planeTerm.sCoef, 0.0f);
    EXPECT_EQ(f.planeTerm.tCoef, 0.0f);
    EXPECT_EQ(f.planeTerm.constTerm / f.eyeDot, 1.0f);
    EXPECT_EQ(f.invDepthStep, 0.0f);
}

struct LightFactorCase {
    const char* name;
    Vec3 light;
    float power;
    float expected;
};

TEST_F(FaceSetupTest, LightFactorDividesByThePlainSumOfTheNormal)
{
    // A tilted face with normal (0,0,1) x (4,-3,0) = (3, 4, 0): the divisor is 7, not 5.
    const LightFactorCase cases[] = {
        {"light on the normal's side", {1, 1, 0}, 0.5f, 3.5f / 7},
        {"light on the other side: 0", {-1, -1, 0}, 0.5f, 0},
        {"negative power on the other side: positive", {-1, -1, 0}, -0.5f, 3.5f / 7},
        {"negative power on the normal's side: 0", {1, 1, 0}, -0.5f, 0},
        {"light in the plane: 0", {4, -3, 0}, 0.5f, 0},
    };
    for (const LightFactorCase& c : cases) {
        SCOPED_TRACE(c.name);
        HandScene hand(8, 6);
        std::int32_t p0 = hand.AddVertex({0, 0, 0});
        std::int32_t p1 = hand.AddVertex({0, 0, 1});
        std::int32_t p2 = hand.AddVertex({4, -3, 0});
        std::int32_t q = hand.AddTexCoord(0, 0);
        hand.AddLight({c.light.x, c.light.y, c.light.z, c.power});
        FaceSetup f = SetupFace({p0, p1, p2, q, q, q}, EyeFromCorner());
        EXPECT_EQ(f.normal.x, 3.0f);
        EXPECT_EQ(f.normal.y, 4.0f);
        EXPECT_FLOAT_EQ(f.lightFactor, c.expected);
        EXPECT_GE(f.lightFactor, 0.0f);
    }
}

TEST_F(FaceSetupTest, FacesThatCannotBeSeenDrawNothing)
{
    const struct {
        const char* name;
        Vec3 p0, p1, p2;
    } cases[] = {
        {"collinear corners", {-1, 2, 0}, {0, 2, 0}, {1, 2, 0}},
        {"eye in the face's plane", {-1, 0, -1}, {1, 0, -1}, {-1, 0, 1}},
        {"seen from behind", {-1, 1, -1}, {-1, 1, 1}, {1, 1, -1}},
        {"behind the eye, facing it", {-1, -1, 1}, {1, -1, 1}, {-1, -1, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HandScene hand(16, 12);
        std::int32_t q = hand.AddTexCoord(0, 0);
        hand.AddLight({0, 0.5f, 0, 0.5f});
        hand.AddFace({hand.AddVertex(c.p0), hand.AddVertex(c.p1), hand.AddVertex(c.p2), q, q, q});
        DrawFaces();
        for (std::int32_t i = 0; i < pixelCount; i++) {
            ASSERT_EQ(hand.colour[i], 0u) << i;
            ASSERT_EQ(hand.depth[i], 0.001f) << i;
        }
    }
}

// The ray from the eye through S(s, t) = cornerTopLeft + s*row + t*column, traced in double
// against the face's plane, and the hit point's weights along the (perpendicular) edges.
struct Traced {
    double invLambda, alpha, beta;
};

Traced Trace(const Face& face, double s, double t)
{
    const ViewRig& rig = scene.rigPool.records[0];
    Vec3 e = VertexPosition(rig.eye), c = VertexPosition(rig.cornerTopLeft);
    Vec3 p0 = VertexPosition(face.vertex0);
    Vec3 e1 = Sub(VertexPosition(face.vertex1), p0), e2 = Sub(VertexPosition(face.vertex2), p0);
    double dir[3] = {c.x + s * screenRow.x + t * screenColumn.x - e.x, c.y + s * screenRow.y + t * screenColumn.y - e.y,
                     c.z + s * screenRow.z + t * screenColumn.z - e.z};
    double n[3] = {double(e1.y) * e2.z - double(e1.z) * e2.y, double(e1.z) * e2.x - double(e1.x) * e2.z,
                   double(e1.x) * e2.y - double(e1.y) * e2.x};
    double toFace[3] = {double(p0.x) - e.x, double(p0.y) - e.y, double(p0.z) - e.z};
    double lambda = (n[0] * toFace[0] + n[1] * toFace[1] + n[2] * toFace[2]) / (n[0] * dir[0] + n[1] * dir[1] + n[2] * dir[2]);
    double hit[3] = {lambda * dir[0] - toFace[0], lambda * dir[1] - toFace[1], lambda * dir[2] - toFace[2]};
    auto weight = [&](Vec3 edge) {
        return (hit[0] * edge.x + hit[1] * edge.y + hit[2] * edge.z) / (double(edge.x) * edge.x + double(edge.y) * edge.y + double(edge.z) * edge.z);
    };
    return {1 / lambda, weight(e1), weight(e2)};
}

double Eval(const AffineTerm& term, double s, double t) { return term.sCoef * s + term.tCoef * t + term.constTerm; }

TEST_F(FaceSetupTest, TermsGiveTheTracedHitPointOfEveryDemoFace)
{
    StartProgram(1920, 1080);
    rotateMode = 1;
    mouseDx = 0.3f;  // turned and slid, so that no face is axis-aligned with the screen
    mouseDy = -0.2f;
    rigVelocity = {0.2f, -0.1f, 0.15f};
    RenderFrame();
    const double samples[][2] = {{0, 0}, {0.5, 0.5}, {0.9, 0.1}, {0.25, 0.8}, {1, 1}};
    for (std::int32_t i = 0; i < scene.facePool.capacity; i++) {
        const Face& face = scene.facePool.records[i];
        FaceSetup f = SetupFace(face, EyeFromCorner());
        for (const auto& st : samples) {
            SCOPED_TRACE(testing::Message() << "face " << i << " at s " << st[0] << " t " << st[1]);
            Traced expected = Trace(face, st[0], st[1]);
            double d = Eval(f.planeTerm, st[0], st[1]);
            EXPECT_NEAR(d / f.eyeDot, expected.invLambda, 1e-5 * (1 + std::fabs(expected.invLambda)));
            if (std::fabs(d) < 1e-3)
                continue;  // the ray runs along the plane: no meaningful weights
            EXPECT_NEAR(Eval(f.alphaTerm, st[0], st[1]) / d, expected.alpha, 1e-4 * (1 + std::fabs(expected.alpha)));
            EXPECT_NEAR(Eval(f.betaTerm, st[0], st[1]) / d, expected.beta, 1e-4 * (1 + std::fabs(expected.beta)));
            EXPECT_NEAR(Eval(f.alphaLimitTerm, st[0], st[1]) / d, expected.alpha - 1, 1e-4 * (1 + std::fabs(expected.alpha)));
            EXPECT_NEAR(Eval(f.betaLimitTerm, st[0], st[1]) / d, expected.beta - 1, 1e-4 * (1 + std::fabs(expected.beta)));
        }
        // One pixel along a row moves s by 1/1920: the step is the traced change of 1/lambda.
        const double step = Trace(face, 0.5 + 1.0 / 1920, 0.5).invLambda - Trace(face, 0.5, 0.5).invLambda;
        EXPECT_NEAR(f.invDepthStep, step, 1e-4 * std::fabs(step) + 1e-9);
        // The inner cube contains the eye: each of its faces is seen from inside.
        if (i < 6) {
            EXPECT_GT(f.eyeDot, 0.0f);
        }
    }
}

}  // namespace
