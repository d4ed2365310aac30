// render/light_halos.cpp: DrawLightHalos, a grey glow around every light the eye can see,
// blended over the shaded faces after a depth test at the light's own pixel.
#include "app/app.h"
#include "render/render.h"
#include "view/view.h"

namespace {

// A box bound: below 0 becomes 0, at or beyond the edge (or too large for an integer)
// becomes the last pixel.
std::int32_t ClampBound(float v, std::int32_t size)
{
    if (v < 0)
        return 0;
    if (v >= static_cast<float>(size))
        return size - 1;
    return static_cast<std::int32_t>(v);
}

}  // namespace

void DrawLightHalos()
{
    Vec3 n = Cross(screenRow, screenColumn);
    Vec3 u = Cross(eyeFromCorner, screenColumn);
    Vec3 v = Cross(screenRow, eyeFromCorner);
    float k = Dot(n, eyeFromCorner);
    Vec3 eye = VertexPosition(scene.rigPool.records[0].eye);
    float w = static_cast<float>(screenWidth);
    float h = static_cast<float>(screenHeight);

    for (std::int32_t i = 0; i < scene.lightPool.capacity; i++) {
        const Light& light = scene.lightPool.records[i];
        Vec3 l = {eye.x - light.x, eye.y - light.y, eye.z - light.z};
        float f = Dot(n, l);
        float lu = Dot(u, l);
        float lv = Dot(v, l);
        if (f <= 0 || k <= 0)
            continue;  // not in front of the eye
        float xf = (w * lu) / f;
        float yf = (h * lv) / f;

        // trunc(xf + 0.5) lands on the screen exactly when xf + 0.5 lies in (-1, w); testing
        // the float first keeps huge and undefined values away from the conversion.
        float xRounded = xf + 0.5f;
        float yRounded = yf + 0.5f;
        if (!(xRounded > -1.0f && xRounded < w && yRounded > -1.0f && yRounded < h))
            continue;
        std::int32_t px = static_cast<std::int32_t>(xRounded);
        std::int32_t py = static_cast<std::int32_t>(yRounded);

        float t = k / f;
        float& centreDepth = frameBuffers.depthBuffer[static_cast<std::int64_t>(py) * screenWidth + px];
        if (!(t > centreDepth))
            continue;  // something at least as near covers the centre pixel
        centreDepth = t;

        float r = t * 50.0f;
        float level = light.power * 500.0f;
        std::int32_t grey = level >= 255.0f ? 255 : (level > 0 ? static_cast<std::int32_t>(level) : 0);

        float pxf = static_cast<float>(px);
        float pyf = static_cast<float>(py);
        std::int32_t x0 = ClampBound(pxf - r, screenWidth);
        std::int32_t x1 = ClampBound(pxf + r, screenWidth);
        std::int32_t y0 = ClampBound(pyf - r, screenHeight);
        std::int32_t y1 = ClampBound(pyf + r, screenHeight);
        float glow = 0.1f * (r * r);

        for (std::int32_t y = y0; y <= y1; y++) {
            float dy = yf - static_cast<float>(y);
            float dy2 = dy * dy;
            std::uint32_t* colour = frameBuffers.colourBuffer + static_cast<std::int64_t>(y) * screenWidth;
            for (std::int32_t x = x0; x <= x1; x++) {
                float dx = xf - static_cast<float>(x);
                float alpha = glow / (dy2 + dx * dx) - 0.2f;
                // Clamped to [0, 1]; at d = 0 the quotient is infinite and alpha is 1.
                alpha = alpha > 1.0f ? 1.0f : (alpha >= 0 ? alpha : 0.0f);
                std::uint32_t word = colour[x];
                std::int32_t red = static_cast<std::int32_t>((word >> 16) & 0xFF);
                std::int32_t green = static_cast<std::int32_t>((word >> 8) & 0xFF);
                std::int32_t blue = static_cast<std::int32_t>(word & 0xFF);
                red = static_cast<std::int32_t>(static_cast<float>(grey - red) * alpha + static_cast<float>(red));
                green = static_cast<std::int32_t>(static_cast<float>(grey - green) * alpha + static_cast<float>(green));
                blue = static_cast<std::int32_t>(static_cast<float>(grey - blue) * alpha + static_cast<float>(blue));
                // Every pixel of the box is rewritten, so its top byte is always cleared.
                colour[x] = (static_cast<std::uint32_t>(red) << 16) | (static_cast<std::uint32_t>(green) << 8)
                          | static_cast<std::uint32_t>(blue);
            }
        }
    }
}
