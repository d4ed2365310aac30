// render/face_row.cpp: ClipFaceRow and DrawFaceRow: one face's visible span of one screen
// row, found analytically, then depth-tested, textured and lit pixel by pixel.
#include "core/display.h"
#include "render/raster.h"

namespace {

enum class Bound { lower, upper };

// One of the five conditions that together mean the ray hits the face in front of the eye.
// Returns false when the row is rejected outright.
bool ClipAgainst(const AffineTerm& term, float t, Bound bound, bool strict, Span* span)
{
    float c = (term.tCoef * t) + term.constTerm;
    float k = term.sCoef;
    if (k == 0) {
        // Constant along the row: all in or all out. Only the plane term's test is strict.
        // Written as rejections, so a constant that is not a number keeps the row.
        if (bound == Bound::lower)
            return strict ? !(c <= 0) : !(c < 0);
        return !(c > 0);
    }
    float boundary = -(c / k);
    // A lower bound (term >= 0) rising with s cuts off the start; an upper bound the end.
    bool cutsStart = (bound == Bound::lower) ? k > 0 : k < 0;
    bool cutsEnd = (bound == Bound::lower) ? k < 0 : k > 0;
    if (cutsStart && boundary > span->spanStart)
        span->spanStart = boundary;
    if (cutsEnd && boundary < span->spanEnd)
        span->spanEnd = boundary;
    return true;
}

float ClampUnit(float v)
{
    if (v < 0)
        return 0;
    if (v > 1)
        return 1;
    return v;
}

// Keeps the fetch inside the texture whatever the coordinate; for values inside it this is
// plain truncation toward zero.
int TexelIndex(float coordinate)
{
    if (coordinate >= static_cast<float>(ringTextureSize - 1))
        return ringTextureSize - 1;
    if (coordinate >= 0)
        return static_cast<int>(coordinate);
    return 0;
}

// Truncated, saturating at 255; a product that is not a number gives 0, so a light that is
// not finite can never reach an integer conversion.
std::uint32_t LitChannel(std::uint32_t channel, float light)
{
    float value = static_cast<float>(channel) * light;
    if (value >= 255.0f)
        return 255;
    if (value >= 0)
        return static_cast<std::uint32_t>(value);
    return 0;
}

}  // namespace

bool ClipFaceRow(const FaceSetup& setup, std::int32_t row, Span* span)
{
    if (!(setup.eyeDot > 0))
        return false;  // seen from behind, edge-on or degenerate
    float t = static_cast<float>(row) / static_cast<float>(screenHeight);
    span->rowFraction = t;
    span->spanStart = 0;
    span->spanEnd = 1;
    if (!ClipAgainst(setup.planeTerm, t, Bound::lower, true, span)
        || !ClipAgainst(setup.alphaTerm, t, Bound::lower, false, span)
        || !ClipAgainst(setup.betaTerm, t, Bound::lower, false, span)
        || !ClipAgainst(setup.alphaLimitTerm, t, Bound::upper, false, span)
        || !ClipAgainst(setup.betaLimitTerm, t, Bound::upper, false, span))
        return false;
    span->spanStart = ClampUnit(span->spanStart);
    span->spanEnd = ClampUnit(span->spanEnd);
    if (span->spanStart >= span->spanEnd)
        return false;

    float w = static_cast<float>(screenWidth);
    float startPos = span->spanStart * w;
    // A start exactly on a pixel boundary begins at the next column.
    if (static_cast<float>(static_cast<std::int32_t>(startPos)) == startPos)
        startPos = startPos + 1;
    span->firstColumn = static_cast<std::int32_t>(startPos);
    span->endLimit = span->spanEnd * w + (-1.0f);
    return true;
}

SpanValues SpanStartValues(const FaceSetup& setup, const Span& span)
{
    // The running values start at spanStart itself, not at the first column's position.
    float t = span.rowFraction;
    float dNum = ((span.spanStart * setup.planeTerm.sCoef) + (setup.planeTerm.tCoef * t)) + setup.planeTerm.constTerm;
    float aNum = ((span.spanStart * setup.alphaTerm.sCoef) + (setup.alphaTerm.tCoef * t)) + setup.alphaTerm.constTerm;
    float bNum = ((span.spanStart * setup.betaTerm.sCoef) + (setup.betaTerm.tCoef * t)) + setup.betaTerm.constTerm;
    SpanValues v;
    v.invDepth = dNum / setup.eyeDot;
    v.alphaNum = aNum / setup.eyeDot;
    v.betaNum = bNum / setup.eyeDot;
    v.uNum = ((aNum * setup.texDelta1.u) + (v.invDepth * setup.texBase.u)) + (bNum * setup.texDelta2.u);
    v.vNum = ((aNum * setup.texDelta1.v) + (v.invDepth * setup.texBase.v)) + (bNum * setup.texDelta2.v);
    return v;
}

std::int32_t SpanEndColumn(const Span& span)
{
    std::int32_t end = span.firstColumn;
    if (!(static_cast<float>(end) < span.endLimit))
        return end;
    // Truncation lands within a column of the end; the steps settle it with the very test the
    // column loop makes, so that both agree where int to float conversion rounds.
    end = static_cast<std::int32_t>(span.endLimit);
    while (static_cast<float>(end) < span.endLimit)
        end++;
    while (end - 1 > span.firstColumn && !(static_cast<float>(end - 1) < span.endLimit))
        end--;
    return end;
}

// The reference loop: one pixel at a time, the running values stepped after every column.
// The faster paths are tested against it bit for bit.
void DrawFaceRow(const FaceSetup& setup, std::int32_t row)
{
    Span span;
    if (!ClipFaceRow(setup, row, &span))
        return;
    SpanValues start = SpanStartValues(setup, span);
    float invDepth = start.invDepth;
    float alphaNum = start.alphaNum;
    float betaNum = start.betaNum;
    float uNum = start.uNum;
    float vNum = start.vNum;

    std::int64_t rowStart = static_cast<std::int64_t>(row) * screenWidth;
    std::uint32_t* colour = frameBuffers.colourBuffer + rowStart;
    float* depth = frameBuffers.depthBuffer + rowStart;
    const std::uint32_t* texels = ringTexture.texels;

    for (std::int32_t x = span.firstColumn; static_cast<float>(x) < span.endLimit; x++) {
        if (invDepth > depth[x]) {
            float r = 1.0f / invDepth;
            int tc = TexelIndex(uNum * r);
            int tr = TexelIndex(vNum * r);
            std::uint32_t texel = texels[tr * ringTextureSize + tc];
            if (texel != 0) {
                if (setup.lightFactor == 0) {
                    // The lanes write the same word (LightTile, span_lanes.h): change both.
                    colour[x] = unlitWord;
                } else {
                    float alpha = alphaNum * r;
                    float beta = betaNum * r;
                    float dx = (alpha * setup.edge1.x + beta * setup.edge2.x) - setup.lightOffset.x;
                    float dy = (alpha * setup.edge1.y + beta * setup.edge2.y) - setup.lightOffset.y;
                    float dz = (alpha * setup.edge1.z + beta * setup.edge2.z) - setup.lightOffset.z;
                    float f = setup.lightFactor / ((dx * dx + dy * dy) + dz * dz);
                    colour[x] = (texel & 0xFF000000u) | (LitChannel((texel >> 16) & 0xFF, f) << 16)
                              | (LitChannel((texel >> 8) & 0xFF, f) << 8) | LitChannel(texel & 0xFF, f);
                }
                depth[x] = invDepth;
            }
        }
        invDepth += setup.invDepthStep;
        alphaNum += setup.alphaStep;
        betaNum += setup.betaStep;
        uNum += setup.uStep;
        vNum += setup.vStep;
    }
}

float FaceDepthAt(const FaceSetup* setups, std::int32_t faceCount, std::int32_t x, std::int32_t y)
{
    float depth = clearDepth;
    for (std::int32_t f = 0; f < faceCount; f++) {
        const FaceSetup& setup = setups[f];
        Span span;
        // float(x) never falls as x grows, so the column loop reaches x exactly when this holds.
        if (!ClipFaceRow(setup, y, &span) || x < span.firstColumn || !(static_cast<float>(x) < span.endLimit))
            continue;
        SpanValues v = SpanStartValues(setup, span);
        for (std::int32_t column = span.firstColumn; column < x; column++) {
            v.invDepth += setup.invDepthStep;
            v.uNum += setup.uStep;
            v.vNum += setup.vStep;
        }
        if (v.invDepth > depth) {
            float r = 1.0f / v.invDepth;
            if (ringTexture.texels[TexelIndex(v.vNum * r) * ringTextureSize + TexelIndex(v.uNum * r)] != 0)
                depth = v.invDepth;
        }
    }
    return depth;
}
