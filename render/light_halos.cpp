// render/light_halos.cpp: DrawLightHalos, a grey glow around every light the eye can see,
// blended over the shaded faces after a depth test at the light's own pixel.
#include "core/display.h"
#include "core/platform.h"
#include "render/raster.h"
#include "view/view.h"

#include <cmath>
#include <limits>

std::uint32_t BlendHaloPixel(const HaloBox& box, float dy2, std::int32_t x, std::uint32_t word)
{
    float dx = box.xf - static_cast<float>(x);
    float alpha = box.glow / (dy2 + dx * dx) - 0.2f;
    // Clamped to [0, 1]; at d = 0 the quotient is infinite and alpha is 1.
    alpha = alpha > 1.0f ? 1.0f : (alpha >= 0 ? alpha : 0.0f);
    std::int32_t red = static_cast<std::int32_t>((word >> 16) & 0xFF);
    std::int32_t green = static_cast<std::int32_t>((word >> 8) & 0xFF);
    std::int32_t blue = static_cast<std::int32_t>(word & 0xFF);
    red = static_cast<std::int32_t>(static_cast<float>(box.grey - red) * alpha + static_cast<float>(red));
    green = static_cast<std::int32_t>(static_cast<float>(box.grey - green) * alpha + static_cast<float>(green));
    blue = static_cast<std::int32_t>(static_cast<float>(box.grey - blue) * alpha + static_cast<float>(blue));
    // Every pixel of the box is rewritten, so its top byte is always cleared.
    return (static_cast<std::uint32_t>(red) << 16) | (static_cast<std::uint32_t>(green) << 8)
         | static_cast<std::uint32_t>(blue);
}

namespace {

// The reference loop over row y of the box, colour being that row's words from column 0. The
// box is copied so that the compiler need not reload it after every store into the row.
void BlendHaloRowPlain(const HaloBox& shared, std::int32_t y, std::uint32_t* colour)
{
    const HaloBox box = shared;
    float dy = box.yf - static_cast<float>(y);
    float dy2 = dy * dy;
    for (std::int32_t x = box.x0; x <= box.x1; x++)
        colour[x] = BlendHaloPixel(box, dy2, x, colour[x]);
}

}  // namespace

namespace {

// The column nearest value inside [low, high], for a value that may be far outside int32.
std::int32_t ColumnWithin(double value, std::int32_t low, std::int32_t high)
{
    if (!(value > low))
        return low;
    if (value >= high)
        return high;
    return static_cast<std::int32_t>(value);
}

}  // namespace

// Far from the centre alpha is 0 and a channel c becomes (grey - c) * 0 + c, which is c; near
// it alpha is 1 and c becomes (grey - c) * 1 + c, which is grey: both exact for integers this
// small. Which columns lie surely in either part follows from the exact squared distance S:
// the pixel's own rounded dx, square and sum lie within 4 * 2^-24 of S relatively, so where
// S >= 5.005 glow the rounded quotient stays below 0.2f and alpha clamps to 0, and where
// S <= glow / 1.2012 it stays above 1.2f and alpha clamps to 1. Each part is then narrowed by
// a further column. A glow that is not a positive finite number, or a row so wide that its
// columns do not convert to float exactly, is blended whole.
HaloRowParts HaloRowPartsOf(const HaloBox& box, std::int32_t y)
{
    const float dy = box.yf - static_cast<float>(y);
    const std::uint32_t grey = static_cast<std::uint32_t>(box.grey);
    HaloRowParts parts;
    parts.dy2 = dy * dy;
    parts.greyWord = (grey << 16) | (grey << 8) | grey;
    // Nothing kept and nothing grey: the whole row blended.
    parts.keepTo = box.x0 - 1;
    parts.keepFrom = box.x1 + 1;
    parts.blendFrom = box.x0;
    parts.blendTo = box.x1;
    parts.greyFrom = box.x1 + 1;
    parts.greyTo = box.x1;
    double glow = box.glow;
    if (!(glow > 0 && glow <= std::numeric_limits<float>::max()) || box.x1 >= (1 << 23))
        return parts;
    double dySquared = parts.dy2;  // rounded as the pixels round it
    double xf = box.xf;
    double outer = 5.005 * glow - dySquared;
    std::int32_t from = box.x1 + 1;
    std::int32_t to = box.x1;
    if (outer > 0) {
        double reach = std::sqrt(outer) + 1;
        from = ColumnWithin(std::floor(xf - reach), box.x0, box.x1 + 1);
        to = ColumnWithin(std::ceil(xf + reach), box.x0 - 1, box.x1);
    }
    parts.keepTo = from - 1 < box.x1 ? from - 1 : box.x1;
    parts.keepFrom = to + 1 > box.x0 ? to + 1 : box.x0;
    if (from > to) {
        // Every column kept: nothing to blend.
        parts.blendFrom = parts.greyFrom = box.x1 + 1;
        return parts;
    }
    parts.blendFrom = from;
    parts.blendTo = to;
    parts.greyFrom = to + 1;
    parts.greyTo = to;
    double inner = glow / 1.2012 - dySquared;
    double reach = inner > 0 ? std::sqrt(inner) - 1 : -1;
    if (!(reach > 0))
        return parts;
    parts.greyFrom = ColumnWithin(std::ceil(xf - reach), from, to + 1);
    parts.greyTo = ColumnWithin(std::floor(xf + reach), parts.greyFrom - 1, to);
    return parts;
}

void BlendHaloRow(const HaloBox& box, std::int32_t y, std::uint32_t* colour)
{
    const HaloRowParts parts = HaloRowPartsOf(box, y);
    for (std::int32_t x = box.x0; x <= parts.keepTo; x++)
        colour[x] &= 0x00FFFFFFu;
    for (std::int32_t x = parts.keepFrom; x <= box.x1; x++)
        colour[x] &= 0x00FFFFFFu;
    for (std::int32_t x = parts.greyFrom; x <= parts.greyTo; x++)
        colour[x] = parts.greyWord;
    for (std::int32_t x = parts.blendFrom; x < parts.greyFrom; x++)
        colour[x] = BlendHaloPixel(box, parts.dy2, x, colour[x]);
    for (std::int32_t x = parts.greyTo + 1; x <= parts.blendTo; x++)
        colour[x] = BlendHaloPixel(box, parts.dy2, x, colour[x]);
}

namespace {

// Rows of the box in the frame shared among the frame's threads, every count-th row to each.
struct HaloRows {
    const HaloBox* box;
    Frame frame;
    int count;
};

std::uint32_t* RowOf(const Frame& frame, std::int32_t y)
{
    return frame.colour + static_cast<std::int64_t>(y) * frame.width;
}

void BlendHaloRows(int index, void* context)
{
    const HaloRows* rows = static_cast<const HaloRows*>(context);
    for (std::int32_t y = rows->box->y0 + index; y <= rows->box->y1; y += rows->count)
        BlendHaloRow(*rows->box, y, RowOf(rows->frame, y));
}

// Below this many pixels a box is blended on the calling thread: waking the workers would
// cost more than it saves.
constexpr std::int64_t pixelsPerHaloThread = 32768;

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

bool HaloBoxOf(const Light& light, Vec3 eyeFromCorner, HaloBox* box)
{
    Vec3 n = Cross(screenRow, screenColumn);
    Vec3 u = Cross(eyeFromCorner, screenColumn);
    Vec3 v = Cross(screenRow, eyeFromCorner);
    float k = Dot(n, eyeFromCorner);
    Vec3 eye = VertexPosition(scene.rigPool.records[0].eye);
    float w = static_cast<float>(screenWidth);
    float h = static_cast<float>(screenHeight);

    Vec3 l = {eye.x - light.x, eye.y - light.y, eye.z - light.z};
    float f = Dot(n, l);
    float lu = Dot(u, l);
    float lv = Dot(v, l);
    if (f <= 0 || k <= 0)
        return false;  // not in front of the eye
    float xf = (w * lu) / f;
    float yf = (h * lv) / f;

    // trunc(xf + 0.5) lands on the screen exactly when xf + 0.5 lies in (-1, w); testing
    // the float first keeps huge and undefined values away from the conversion.
    float xRounded = xf + 0.5f;
    float yRounded = yf + 0.5f;
    if (!(xRounded > -1.0f && xRounded < w && yRounded > -1.0f && yRounded < h))
        return false;
    std::int32_t px = static_cast<std::int32_t>(xRounded);
    std::int32_t py = static_cast<std::int32_t>(yRounded);

    float t = k / f;
    float r = t * 50.0f;
    float level = light.power * 500.0f;
    box->grey = level >= 255.0f ? 255 : (level > 0 ? static_cast<std::int32_t>(level) : 0);

    float pxf = static_cast<float>(px);
    float pyf = static_cast<float>(py);
    box->px = px;
    box->py = py;
    box->centreDepth = t;
    box->xf = xf;
    box->yf = yf;
    box->x0 = ClampBound(pxf - r, screenWidth);
    box->x1 = ClampBound(pxf + r, screenWidth);
    box->y0 = ClampBound(pyf - r, screenHeight);
    box->y1 = ClampBound(pyf + r, screenHeight);
    box->glow = 0.1f * (r * r);
    return true;
}

void DrawLightHalos()
{
    // The value DrawFaces took: nothing moves the rig between the two steps.
    const Vec3 eyeFromCorner = EyeFromCorner();
    const Frame frame = ScreenFrame();
    for (std::int32_t i = 0; i < scene.lightPool.capacity; i++) {
        HaloBox box;
        if (!HaloBoxOf(scene.lightPool.records[i], eyeFromCorner, &box))
            continue;
        float& centreDepth = frame.depth[static_cast<std::int64_t>(box.py) * frame.width + box.px];
        if (!(box.centreDepth > centreDepth))
            continue;  // something at least as near covers the centre pixel
        centreDepth = box.centreDepth;

        if (renderPlainPath) {
            for (std::int32_t y = box.y0; y <= box.y1; y++)
                BlendHaloRowPlain(box, y, RowOf(frame, y));
            continue;
        }
        std::int64_t pixels = static_cast<std::int64_t>(box.x1 - box.x0 + 1) * (box.y1 - box.y0 + 1);
        std::int64_t threads = pixels / pixelsPerHaloThread + 1;
        if (threads > RenderThreadsInUse())
            threads = RenderThreadsInUse();
        HaloRows rows = {&box, frame, static_cast<int>(threads)};
        PlatformRunParallel(rows.count, BlendHaloRows, &rows);
    }
}
