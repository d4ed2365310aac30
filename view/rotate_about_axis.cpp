// view/rotate_about_axis.cpp: RotateAboutAxis, the one way the view rig is turned. Called by
// UpdateViewRig once per turned rig vertex, with the eye as the centre.
#include <cmath>

#include "scene/scene.h"
#include "view/view.h"

void RotateAboutAxis(std::int32_t vertexIndex, Vec3 axis, Vec3 centre, float cosAngle, float sinAngle)
{
    Vec3 v = VertexPosition(vertexIndex);
    // The nudge keeps the perpendicular part from vanishing for some points on the axis; it
    // belongs to the result, so it stays even for an angle of zero.
    Vec3 d = {v.x - centre.x, v.y - centre.y, (v.z - centre.z) + 1e-9f};

    float axisLengthSq = Dot(axis, axis);
    if (axisLengthSq == 0)
        return;  // no axis: the exact turn of anything about a point left undefined is no turn
    float t = Dot(axis, d) / axisLengthSq;
    Vec3 q = {axis.x * t, axis.y * t, axis.z * t};
    Vec3 p = Sub(d, q);
    Vec3 w = Cross(p, axis);
    float wLengthSq = Dot(w, w);
    if (wLengthSq == 0)
        return;  // the vertex lies on the axis line, where a turn leaves it in place
    float k = std::sqrt(Dot(p, p) / wLengthSq);
    Vec3 ws = {k * w.x, k * w.y, k * w.z};

    // Summed left to right: ((sin*w' + cos*p) + q) + centre.
    Vec3 turned = {
        ((sinAngle * ws.x + cosAngle * p.x) + q.x) + centre.x,
        ((sinAngle * ws.y + cosAngle * p.y) + q.y) + centre.y,
        ((sinAngle * ws.z + cosAngle * p.z) + q.z) + centre.z,
    };
    SetVertexPosition(vertexIndex, turned);
}
