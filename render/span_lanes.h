// render/span_lanes.h: the row bands' shading, written once over a lane-ops type L (the set
// render/lanes_x86.h describes): a group's running values stepped with one row per lane of
// L's RowLanes, then the per-pixel work with one column per lane of L, with the reference loop's float operations in
// its order. No include guard: a file that shades includes it once per processor target,
// inside a namespace of that target, with OMBREL_LANES_TARGET defined as the attribute its
// lane types need (empty for none).

// Truncation of the value clamped to [0, top], where a value that is not a number gives 0,
// as the reference loop's texel index and lit channel. Max gives its second operand when
// either is not a number, so max(value, 0) turns it into 0; the order is deliberate.
template <class L>
OMBREL_LANES_TARGET typename L::I ClampTruncate(typename L::F value, float top)
{
    return L::Truncate(L::Min(L::Max(value, L::Splat(0.0f)), L::Splat(top)));
}

template <class L>
OMBREL_LANES_TARGET typename L::I LitChannel(typename L::I channel, typename L::F light)
{
    return ClampTruncate<L>(L::Mul(L::ToFloat(channel), light), 255.0f);
}

// Where texture row tr, column tc lies in the tiled copy (TiledTexelIndex, bit for bit).
template <class L>
OMBREL_LANES_TARGET typename L::I TiledIndex(typename L::I tr, typename L::I tc)
{
    static_assert(ringTextureSize == 1024, "the tiled texel index is formed by shifts and masks");
    using I = typename L::I;
    I index = L::template ShiftLeft<10>(L::And(tr, L::SplatInt(0x3E0)));
    index = L::Or(index, L::template ShiftLeft<5>(L::And(tc, L::SplatInt(0x3E0))));
    index = L::Or(index, L::template ShiftLeft<5>(L::And(tr, L::SplatInt(0x1C))));
    index = L::Or(index, L::template ShiftLeft<2>(L::And(tc, L::SplatInt(0x1C))));
    index = L::Or(index, L::template ShiftLeft<2>(L::And(tr, L::SplatInt(3))));
    return L::Or(index, L::And(tc, L::SplatInt(3)));
}

// The light at the hit points whose barycentric numerators the lanes hold, r being their
// reciprocal depth: lightFactor over the squared distance from the light.
template <class L>
OMBREL_LANES_TARGET typename L::F LightAt(const FaceSetup& setup, typename L::F alphaNum, typename L::F betaNum,
                                          typename L::F r)
{
    using F = typename L::F;
    F alpha = L::Mul(alphaNum, r);
    F beta = L::Mul(betaNum, r);
    F dx = L::Sub(L::Add(L::Mul(alpha, L::Splat(setup.edge1.x)), L::Mul(beta, L::Splat(setup.edge2.x))),
                  L::Splat(setup.lightOffset.x));
    F dy = L::Sub(L::Add(L::Mul(alpha, L::Splat(setup.edge1.y)), L::Mul(beta, L::Splat(setup.edge2.y))),
                  L::Splat(setup.lightOffset.y));
    F dz = L::Sub(L::Add(L::Mul(alpha, L::Splat(setup.edge1.z)), L::Mul(beta, L::Splat(setup.edge2.z))),
                  L::Splat(setup.lightOffset.z));
    F distance = L::Add(L::Add(L::Mul(dx, dx), L::Mul(dy, dy)), L::Mul(dz, dz));
    return L::Div(L::Splat(setup.lightFactor), distance);
}

// LightAt, to the bits of every channel it lights, for a face of AxisLightOf.
template <class L>
OMBREL_LANES_TARGET typename L::F LightOnAxes(const FaceSetup& setup, const AxisLight& axis, typename L::F alphaNum,
                                              typename L::F betaNum, typename L::F r)
{
    using F = typename L::F;
    F da = L::Sub(L::Mul(L::Mul(alphaNum, r), L::Splat(axis.alphaEdge)), L::Splat(axis.alphaOffset));
    F db = L::Sub(L::Mul(L::Mul(betaNum, r), L::Splat(axis.betaEdge)), L::Splat(axis.betaOffset));
    F sa = L::Mul(da, da);
    F sb = L::Mul(db, db);
    F sc = L::Splat(axis.thirdSquare);
    F distance;
    if (axis.last == AxisLight::thirdLast)
        distance = L::Add(L::Add(sa, sb), sc);
    else if (axis.last == AxisLight::alphaLast)
        distance = L::Add(L::Add(sb, sc), sa);
    else
        distance = L::Add(L::Add(sa, sc), sb);
    return L::Div(L::Splat(setup.lightFactor), distance);
}

// The colour word of lit texels. A channel byte of 0 lights to 0 whatever the light (0 times
// it is 0 or not a number, and both clamp to 0), and equal bytes light alike: grey and
// two-channel texels, like the ring texture's, skip the work whose result is already known.
template <class L>
OMBREL_LANES_TARGET typename L::I LitWord(typename L::I texel, typename L::F light)
{
    using I = typename L::I;
    constexpr int allLanes = (1 << L::width) - 1;
    const I byte = L::SplatInt(0xFF);
    const I zero = L::SplatInt(0);
    I greenByte = L::And(L::template ShiftRight<8>(texel), byte);
    I blueByte = L::And(texel, byte);
    I redByte = L::And(L::template ShiftRight<16>(texel), byte);
    I blue = LitChannel<L>(blueByte, light);
    I green = L::Bits(L::Equal(greenByte, blueByte)) == allLanes ? blue : LitChannel<L>(greenByte, light);
    I lit = L::Or(L::template ShiftLeft<8>(green), blue);
    if (L::Bits(L::Equal(redByte, zero)) != allLanes)
        lit = L::Or(lit, L::template ShiftLeft<16>(LitChannel<L>(redByte, light)));
    return L::Or(L::And(texel, L::SplatInt(static_cast<std::int32_t>(0xFF000000u))), lit);
}

// One row's piece of a span, at most a tile long. Two passes over its vectors: the depth test
// and the texel fetch first, then the light for the vectors that kept an opaque texel. Each
// pass is a short chain per vector, so the processor keeps many vectors in flight instead of
// a few long fetch-then-light chains.
// axis, where not null, is the face's AxisLight.
template <class L>
OMBREL_LANES_TARGET void ShadeSpan(const FaceSetup& setup, const AxisLight* axis, const TileRow& values,
                                   const std::uint32_t* texels, std::uint32_t* colour, float* depth,
                                   std::int32_t count)
{
    using F = typename L::F;
    using I = typename L::I;
    using M = typename L::M;
    constexpr int most = tileColumns / L::width;
    F reciprocal[most];
    I fetched[most];
    M chosen[most];
    int chosenBits[most];
    const F one = L::Splat(1.0f);
    const float top = static_cast<float>(ringTextureSize - 1);
    const std::int32_t vectors = (count + L::width - 1) / L::width;
    for (std::int32_t k = 0; k < vectors; k++) {
        std::int32_t n = k * L::width;
        F invDepth = L::Load(values.invDepth + n);
        F stored = L::Load(depth + n);
        // Not a number fails the strict test, as in the reference loop.
        M nearer = L::Greater(invDepth, stored);
        if (count - n < L::width)
            nearer = L::And(nearer, L::FirstLanes(count - n));
        chosenBits[k] = 0;
        if (L::Bits(nearer) == 0)
            continue;
        F r = L::Div(one, invDepth);
        I column = ClampTruncate<L>(L::Mul(L::Load(values.uNum + n), r), top);
        I row = ClampTruncate<L>(L::Mul(L::Load(values.vNum + n), r), top);
        I texel = L::Gather(texels, TiledIndex<L>(row, column), nearer);
        M opaque = L::AndNot(L::Equal(texel, L::SplatInt(0)), nearer);
        reciprocal[k] = r;
        fetched[k] = texel;
        chosen[k] = opaque;
        chosenBits[k] = L::Bits(opaque);
    }

    const bool unlit = setup.lightFactor == 0;
    for (std::int32_t k = 0; k < vectors; k++) {
        if (chosenBits[k] == 0)
            continue;
        std::int32_t n = k * L::width;
        I word;
        if (unlit) {
            word = L::SplatInt(0x01000000);
        } else {
            F alphaNum = L::Load(values.alphaNum + n);
            F betaNum = L::Load(values.betaNum + n);
            F light = axis != nullptr ? LightOnAxes<L>(setup, *axis, alphaNum, betaNum, reciprocal[k])
                                      : LightAt<L>(setup, alphaNum, betaNum, reciprocal[k]);
            word = LitWord<L>(fetched[k], light);
        }
        // The scratch row is padded past its end, so whole vectors are rewritten, unchosen
        // lanes with their own old values.
        L::StoreWords(colour + n, L::Select(chosen[k], word, L::LoadWords(colour + n)));
        L::Store(depth + n, L::AsFloat(L::Select(chosen[k], L::AsInt(L::Load(values.invDepth + n)),
                                                 L::AsInt(L::Load(depth + n)))));
    }
}

// The running values of width rows, one per lane, stepped tileLength times from v and stored
// column after column into each row's arrays of the tile, a square of width by width at a time.
template <class L>
OMBREL_LANES_TARGET void StepTile(typename L::F v[5], const typename L::F step[5], std::int32_t tileLength,
                                  float* tile, int firstRow)
{
    using F = typename L::F;
    for (std::int32_t k = 0; k < tileLength; k += L::width) {
        for (int value = 0; value < 5; value++) {
            F c[L::width];
            c[0] = v[value];
            for (int i = 1; i < L::width; i++)
                c[i] = L::Add(c[i - 1], step[value]);
            v[value] = L::Add(c[L::width - 1], step[value]);
            L::Transpose(c);
            float* out = tile + (firstRow * 5 + value) * tileStride + k;
            for (int r = 0; r < L::width; r++)
                L::Store(out + r * 5 * tileStride, c[r]);
        }
    }
}

// True when no column of a row's piece of a tile can pass the strict depth test: every
// running invDepth of the piece, from start on by count - 1 adds of step, is at most the least
// depth stored under it. The running values are serial sums, each add rounded by at most half
// an ulp of its result, so after k < 64 adds a value is within 64 * 2^-24 * (|start| + 64 |step|)
// of start + k * step; the bound takes twice that (the double arithmetic's own rounding is far
// below it). Not a number in start or step never counts as hidden. The stored depths are
// compared over whole vectors from the piece's first column, the padding and the rest of the
// row included: those are numbers too, and more of them only makes the test stricter. A float
// is at least the bound exactly when it is at least the bound rounded up to a float.
template <class L>
OMBREL_LANES_TARGET bool PieceHidden(float start, float step, std::int32_t count, const float* depth)
{
    using F = typename L::F;
    double first = start;
    double last = first + static_cast<double>(count - 1) * step;
    double highest = first > last ? first : last;
    double margin = ((first < 0 ? -first : first) + 64.0 * (step < 0 ? -step : step)) * 0x1p-17;
    double bound = highest + margin;
    // Most pieces that show fail at their first column already, before any vector is read.
    if (!(bound <= depth[0]))
        return false;
    float rounded = static_cast<float>(bound);
    if (static_cast<double>(rounded) < bound)
        rounded = std::nextafter(rounded, std::numeric_limits<float>::infinity());
    const F limit = L::Splat(rounded);
    typename L::M below = L::Greater(limit, L::Load(depth));
    for (std::int32_t n = L::width; n < count; n += L::width)
        below = L::Or(below, L::Greater(limit, L::Load(depth + n)));
    return L::Bits(below) == 0;
}

// Rows firstRow .. firstRow + R::width - 1 of the group, tile after tile, R being L's RowLanes. A tile where no row
// can show anything is neither stepped into the tile arrays nor shaded: its running values
// are only advanced, by the same adds, so the next tile starts from the same bits; and where
// that tile was the last one, the rows are left.
template <class L>
OMBREL_LANES_TARGET void DrawGroupRows(const FaceSetup& setup, const AxisLight* axis, const GroupSpans& group,
                                       int firstRow, RowScratch* scratch)
{
    static_assert(tileColumns <= 64, "the hidden-piece bound counts at most 64 adds");
    using R = typename L::RowLanes;
    using F = typename R::F;
    std::int32_t longest = 0;
    for (int r = firstRow; r < firstRow + R::width; r++)
        longest = group.count[r] > longest ? group.count[r] : longest;
    if (longest == 0)
        return;
    const SpanValues* s = group.start + firstRow;
    float lanes[5][R::width];
    for (int r = 0; r < R::width; r++) {
        lanes[0][r] = s[r].invDepth;
        lanes[1][r] = s[r].alphaNum;
        lanes[2][r] = s[r].betaNum;
        lanes[3][r] = s[r].uNum;
        lanes[4][r] = s[r].vNum;
    }
    F v[5];
    for (int value = 0; value < 5; value++)
        v[value] = R::Load(lanes[value]);
    const F step[5] = {R::Splat(setup.invDepthStep), R::Splat(setup.alphaStep), R::Splat(setup.betaStep),
                       R::Splat(setup.uStep), R::Splat(setup.vStep)};
    for (std::int32_t n = 0; n < longest; n += tileColumns) {
        std::int32_t tileLength = longest - n < tileColumns ? longest - n : tileColumns;
        float invDepth[R::width];
        R::Store(invDepth, v[0]);
        int showing = 0;
        for (int r = firstRow; r < firstRow + R::width; r++) {
            std::int32_t left = group.count[r] - n;
            if (left > 0
                && !PieceHidden<L>(invDepth[r - firstRow], setup.invDepthStep, left < tileColumns ? left : tileColumns,
                                   scratch->depth[r] + group.first[r] + n))
                showing |= 1 << (r - firstRow);
        }
        if (showing == 0) {
            if (n + tileColumns >= longest)
                return;
            for (std::int32_t k = 0; k < tileLength; k++)
                for (int value = 0; value < 5; value++)
                    v[value] = R::Add(v[value], step[value]);
            continue;
        }
        StepTile<R>(v, step, tileLength, scratch->tile, firstRow);
        for (int r = firstRow; r < firstRow + R::width; r++) {
            if ((showing >> (r - firstRow) & 1) == 0)
                continue;
            std::int32_t left = group.count[r] - n;
            std::int32_t piece = left < tileColumns ? left : tileColumns;
            ShadeSpan<L>(setup, axis, TileRowOf(scratch->tile, r), scratch->texels,
                         scratch->colour[r] + group.first[r] + n, scratch->depth[r] + group.first[r] + n, piece);
        }
    }
}

template <class L>
OMBREL_LANES_TARGET void DrawGroup(const FaceSetup& setup, const AxisLight* axis, const GroupSpans& group,
                                   RowScratch* scratch)
{
    constexpr int rows = L::RowLanes::width;
    static_assert(rowGroupSize % rows == 0 && tileColumns % L::width == 0, "whole vectors of rows and columns");
    static_assert(L::width <= rowScratchPadding, "a vector read past a row's end stays in its padding");
    for (int firstRow = 0; firstRow < rowGroupSize; firstRow += rows)
        DrawGroupRows<L>(setup, axis, group, firstRow, scratch);
}

// BlendHaloPixel for the columns from box.x0, a whole vector at a time while one fits before
// box.x1; returns the first column left to the caller. grey - c is taken in float: greys and
// channels lie in 0 .. 255, so the difference is exact either way.
template <class L>
OMBREL_LANES_TARGET std::int32_t BlendHaloLanes(const HaloBox& box, float dy2, std::uint32_t* colour)
{
    using F = typename L::F;
    using I = typename L::I;
    alignas(64) static const std::uint32_t laneIndex[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    const F xf = L::Splat(box.xf);
    const F glow = L::Splat(box.glow);
    const F dySquared = L::Splat(dy2);
    const F grey = L::Splat(static_cast<float>(box.grey));
    const I byte = L::SplatInt(0xFF);
    const I lane = L::LoadWords(laneIndex);
    std::int32_t x = box.x0;
    for (; x + L::width - 1 <= box.x1; x += L::width) {
        F dx = L::Sub(xf, L::ToFloat(L::AddInt(L::SplatInt(x), lane)));
        F alpha = L::Sub(L::Div(glow, L::Add(dySquared, L::Mul(dx, dx))), L::Splat(0.2f));
        // Max first: it gives its second operand, 0, for a value that is not a number, as the
        // reference's clamp does; Min against 1 then keeps exactly 1.
        alpha = L::Min(L::Max(alpha, L::Splat(0.0f)), L::Splat(1.0f));
        I word = L::LoadWords(colour + x);
        I channels[3] = {L::And(L::template ShiftRight<16>(word), byte), L::And(L::template ShiftRight<8>(word), byte),
                         L::And(word, byte)};
        for (I& channel : channels) {
            F c = L::ToFloat(channel);
            // Alpha in [0, 1] keeps the blend in [0, 255], inside every lane type's exact truncation.
            channel = L::Truncate(L::Add(L::Mul(L::Sub(grey, c), alpha), c));
        }
        L::StoreWords(colour + x, L::Or(L::Or(L::template ShiftLeft<16>(channels[0]),
                                                L::template ShiftLeft<8>(channels[1])), channels[2]));
    }
    return x;
}

// A scratch row as a clear leaves it, colour 0 and depth clearDepth, in whole vectors: the
// rows are padded and start on 64-byte boundaries.
template <class L>
OMBREL_LANES_TARGET void ClearRowLanes(std::uint32_t* colour, float* depth, std::int32_t width)
{
    const typename L::I zero = L::SplatInt(0);
    const typename L::F far = L::Splat(clearDepth);
    for (std::int32_t x = 0; x < width; x += L::width) {
        L::StoreWords(colour + x, zero);
        L::Store(depth + x, far);
    }
}

// A finished row of words copied to the frame buffers, streamed: nothing of it is read again
// this frame, so it need not be fetched into the cache first. Word by word up to the first
// vector boundary of the destination and after the last whole vector.
template <class L>
OMBREL_LANES_TARGET void StreamRowLanes(std::uint32_t* out, const std::uint32_t* in, std::int32_t width)
{
    constexpr std::uintptr_t vectorBytes = L::width * 4;
    std::int32_t x = 0;
    while (x < width && reinterpret_cast<std::uintptr_t>(out + x) % vectorBytes != 0) {
        out[x] = in[x];
        x++;
    }
    for (; x + L::width <= width; x += L::width)
        L::StreamWords(out + x, L::LoadWords(in + x));
    for (; x < width; x++)
        out[x] = in[x];
}
