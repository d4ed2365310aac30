// render/span_lanes.h: the row bands' shading, written once over a lane-ops type L (the set
// render/lanes_x86.h describes): a group's running values stepped with one row per lane of
// L's RowLanes, then the per-pixel work on the same lanes (and with sixteen lanes on two
// columns of them side by side), with the reference loop's float operations in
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
    // The parts shifted alike share their shift.
    I index = L::template ShiftLeft<10>(L::And(tr, L::SplatInt(0x3E0)));
    index = L::Or(index, L::template ShiftLeft<5>(L::Or(L::And(tc, L::SplatInt(0x3E0)), L::And(tr, L::SplatInt(0x1C)))));
    index = L::Or(index, L::template ShiftLeft<2>(L::Or(L::And(tc, L::SplatInt(0x1C)), L::And(tr, L::SplatInt(3)))));
    return L::Or(index, L::And(tc, L::SplatInt(3)));
}

// Which of its forms a face's light takes: none (a light factor of 0 leaves every opaque
// texel unlitWord), the full one, or one of AxisLight's, by which square goes last.
enum LightForm { unlitFace, fullLight, thirdLastLight, alphaLastLight, betaLastLight };

// A face's light values, splatted once for all the vectors of a row group instead of once a
// vector: a store to the scratch might alias the setup as far as the compiler knows, so it
// would read and splat them again every time.
template <class L>
struct FaceLight {
    using F = typename L::F;
    LightForm form;
    F factor;
    F edge1[3], edge2[3], offset[3];  // the full form's
    F alphaEdge, alphaOffset, betaEdge, betaOffset, thirdSquare;  // an AxisLight's
};

template <class L>
OMBREL_LANES_TARGET FaceLight<L> FaceLightOf(const FaceSetup& setup, const AxisLight* axis)
{
    FaceLight<L> light;
    light.factor = L::Splat(setup.lightFactor);
    if (setup.lightFactor == 0) {
        light.form = unlitFace;
    } else if (axis == nullptr) {
        light.form = fullLight;
        const Vec3* vectors[3] = {&setup.edge1, &setup.edge2, &setup.lightOffset};
        typename L::F* splats[3] = {light.edge1, light.edge2, light.offset};
        for (int v = 0; v < 3; v++) {
            splats[v][0] = L::Splat(vectors[v]->x);
            splats[v][1] = L::Splat(vectors[v]->y);
            splats[v][2] = L::Splat(vectors[v]->z);
        }
    } else {
        light.form = axis->last == AxisLight::thirdLast ? thirdLastLight
                   : (axis->last == AxisLight::alphaLast ? alphaLastLight : betaLastLight);
        light.alphaEdge = L::Splat(axis->alphaEdge);
        light.alphaOffset = L::Splat(axis->alphaOffset);
        light.betaEdge = L::Splat(axis->betaEdge);
        light.betaOffset = L::Splat(axis->betaOffset);
        light.thirdSquare = L::Splat(axis->thirdSquare);
    }
    return light;
}

// The light at the hit points whose barycentric numerators the lanes hold, r being their
// reciprocal depth: lightFactor over the squared distance from the light.
template <class L>
OMBREL_LANES_TARGET typename L::F LightAt(const FaceLight<L>& light, typename L::F alphaNum, typename L::F betaNum,
                                          typename L::F r)
{
    using F = typename L::F;
    F alpha = L::Mul(alphaNum, r);
    F beta = L::Mul(betaNum, r);
    F d[3];
    for (int axis = 0; axis < 3; axis++)
        d[axis] = L::Sub(L::Add(L::Mul(alpha, light.edge1[axis]), L::Mul(beta, light.edge2[axis])), light.offset[axis]);
    F distance = L::Add(L::Add(L::Mul(d[0], d[0]), L::Mul(d[1], d[1])), L::Mul(d[2], d[2]));
    return L::Div(light.factor, distance);
}

// LightAt, to the bits of every channel it lights, for a face of AxisLightOf whose form is
// one of the AxisLight ones.
template <class L, LightForm form>
OMBREL_LANES_TARGET typename L::F LightOnAxes(const FaceLight<L>& light, typename L::F alphaNum,
                                              typename L::F betaNum, typename L::F r)
{
    using F = typename L::F;
    F da = L::Sub(L::Mul(L::Mul(alphaNum, r), light.alphaEdge), light.alphaOffset);
    F db = L::Sub(L::Mul(L::Mul(betaNum, r), light.betaEdge), light.betaOffset);
    F sa = L::Mul(da, da);
    F sb = L::Mul(db, db);
    F distance;
    if (form == thirdLastLight)
        distance = L::Add(L::Add(sa, sb), light.thirdSquare);
    else if (form == alphaLastLight)
        distance = L::Add(L::Add(sb, light.thirdSquare), sa);
    else
        distance = L::Add(L::Add(sa, light.thirdSquare), sb);
    return L::Div(light.factor, distance);
}

// The colour word of lit texels. A channel byte of 0 lights to 0 whatever the light (0 times
// it is 0 or not a number, and both clamp to 0), and equal bytes light alike: grey and
// two-channel texels, like the ring texture's, skip the work whose result is already known.
template <class L>
OMBREL_LANES_TARGET __attribute__((always_inline)) inline typename L::I LitWord(typename L::I texel, typename L::F light)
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

// The group's scratch is interleaved, column after column, each column's rowGroupSize rows
// side by side (GroupIndex), and so is the tile's copy of the running values: a vector of R,
// L's RowLanes, holds one column of R::width rows, and one of L holds L::width / R::width such
// columns side by side. The rows are shaded where they are stepped, and only the finished
// colour and depth are turned into rows, once a group (render/row_lanes.h).

// Each lane's row's first column and its end, as floats (exact: columns are far below 2^24),
// and the column of its vector it lies in; and the columns inside every lane's span.
template <class L>
struct LaneColumns {
    typename L::F first, end, offset;
    std::int32_t allFrom, allTo;
};

template <class L>
OMBREL_LANES_TARGET LaneColumns<L> LaneColumnsOf(const GroupSpans& group, int firstRow)
{
    constexpr int rows = L::RowLanes::width;
    float first[L::width], end[L::width], offset[L::width];
    std::int32_t allFrom = 0, allTo = std::numeric_limits<std::int32_t>::max();
    for (int i = 0; i < L::width; i++) {
        int r = firstRow + i % rows;
        std::int32_t rowEnd = group.count[r] > 0 ? group.first[r] + group.count[r] : 0;
        first[i] = static_cast<float>(group.first[r]);
        end[i] = static_cast<float>(rowEnd);
        offset[i] = static_cast<float>(i / rows);
        allFrom = group.first[r] > allFrom ? group.first[r] : allFrom;
        allTo = rowEnd < allTo ? rowEnd : allTo;
    }
    return {L::Load(first), L::Load(end), L::Load(offset), allFrom, allTo};
}

// What the first pass over a tile's vectors leaves for the second: each vector's reciprocal
// depth, its texels and the lanes that kept an opaque one.
template <class L>
struct TileFetch {
    static constexpr int most = tileColumns / (L::width / L::RowLanes::width);
    typename L::F reciprocal[most];
    typename L::I fetched[most];
    typename L::M chosen[most];
    int chosenBits[most];
};

// The second pass over a tile's vectors: the light of the chosen lanes, in the face's form of
// it, and their colour and depth written.
template <class L, LightForm form>
OMBREL_LANES_TARGET void LightTile(const FaceLight<L>& light, const TileFetch<L>& fetch, int firstRow,
                                   std::int32_t x0, std::int32_t vectors, RowScratch* scratch)
{
    using F = typename L::F;
    using I = typename L::I;
    constexpr int columns = L::width / L::RowLanes::width;
    constexpr int values = tileColumns * rowGroupSize;  // floats from one running value's array to the next
    const float* tile = scratch->tile;
    std::uint32_t* colour = scratch->groupColour;
    float* depth = scratch->groupDepth;
    for (std::int32_t k = 0; k < vectors; k++) {
        if (fetch.chosenBits[k] == 0)
            continue;
        const std::int32_t c = k * columns;
        const float* values0 = tile + GroupIndex(c, firstRow);
        const std::size_t at = GroupIndex(x0 + c, firstRow);
        I word;
        if (form == unlitFace) {
            // The reference loop writes the same word (DrawFaceRow, face_row.cpp): change both.
            word = L::SplatInt(static_cast<std::int32_t>(unlitWord));
        } else {
            F alphaNum = L::Load(values0 + values);
            F betaNum = L::Load(values0 + 2 * values);
            F lit = form == fullLight ? LightAt<L>(light, alphaNum, betaNum, fetch.reciprocal[k])
                                      : LightOnAxes<L, form>(light, alphaNum, betaNum, fetch.reciprocal[k]);
            word = LitWord<L>(fetch.fetched[k], lit);
        }
        // The scratch is padded past each row's end, so whole vectors are rewritten, unchosen
        // lanes with their own old values.
        L::StoreWords(colour + at, L::Select(fetch.chosen[k], word, L::LoadWords(colour + at)));
        L::Store(depth + at,
                 L::AsFloat(L::Select(fetch.chosen[k], L::AsInt(L::Load(values0)), L::AsInt(L::Load(depth + at)))));
    }
}

// The texels of the nearer lanes of the k-th vector of a tile, whose running values are
// given, and its reciprocal depth (one being a vector of ones), kept for the second pass.
template <class L>
OMBREL_LANES_TARGET __attribute__((always_inline)) inline void FetchTexels(
    typename L::F invDepth, typename L::F uNum, typename L::F vNum, typename L::M nearer, typename L::F one,
    const std::uint32_t* texels, TileFetch<L>& fetch, int k)
{
    const float top = static_cast<float>(ringTextureSize - 1);
    typename L::F r = L::Div(one, invDepth);
    typename L::I column = ClampTruncate<L>(L::Mul(uNum, r), top);
    typename L::I row = ClampTruncate<L>(L::Mul(vNum, r), top);
    typename L::I texel = L::Gather(texels, TiledIndex<L>(row, column), nearer);
    typename L::M opaque = L::AndNot(L::Equal(texel, L::SplatInt(0)), nearer);
    fetch.reciprocal[k] = r;
    fetch.fetched[k] = texel;
    fetch.chosen[k] = opaque;
    fetch.chosenBits[k] = L::Bits(opaque);
}

// LightTile in the face's form of its light.
template <class L>
OMBREL_LANES_TARGET void LightTileOf(const FaceLight<L>& light, const TileFetch<L>& fetch, int firstRow,
                                     std::int32_t x0, std::int32_t vectors, RowScratch* scratch)
{
    switch (light.form) {
    case unlitFace: LightTile<L, unlitFace>(light, fetch, firstRow, x0, vectors, scratch); break;
    case fullLight: LightTile<L, fullLight>(light, fetch, firstRow, x0, vectors, scratch); break;
    case thirdLastLight: LightTile<L, thirdLastLight>(light, fetch, firstRow, x0, vectors, scratch); break;
    case alphaLastLight: LightTile<L, alphaLastLight>(light, fetch, firstRow, x0, vectors, scratch); break;
    case betaLastLight: LightTile<L, betaLastLight>(light, fetch, firstRow, x0, vectors, scratch); break;
    }
}

// Columns x0 .. x0 + length - 1 of the rows from firstRow, at most a tile, their running
// values stepped into the tile first (StepTile), for a lane type whose vectors hold two columns
// where StepShadePairs would want more vector registers than the build has. The same two
// passes as StepShadeTile's.
template <class L>
OMBREL_LANES_TARGET void ShadeTile(const FaceLight<L>& light, const LaneColumns<L>& lanes, int firstRow,
                                   std::int32_t x0, std::int32_t length, RowScratch* scratch)
{
    using F = typename L::F;
    using M = typename L::M;
    constexpr int columns = L::width / L::RowLanes::width;
    constexpr int values = tileColumns * rowGroupSize;
    TileFetch<L> fetch;
    const float* tile = scratch->tile;
    const std::uint32_t* texels = scratch->texels;
    float* depth = scratch->groupDepth;
    const F one = L::Splat(1.0f);
    const F end = L::Min(lanes.end, L::Splat(static_cast<float>(x0 + length)));
    const std::int32_t vectors = (length + columns - 1) / columns;
    // The vectors whose every lane lies inside its span and the tile need no lane test.
    const std::int32_t tileEnd = x0 + length < lanes.allTo ? x0 + length : lanes.allTo;
    for (std::int32_t k = 0; k < vectors; k++) {
        const std::int32_t c = k * columns;
        const float* values0 = tile + GroupIndex(c, firstRow);
        const std::size_t at = GroupIndex(x0 + c, firstRow);
        F invDepth = L::Load(values0);
        // Not a number fails the strict test, as in the reference loop.
        M nearer = L::Greater(invDepth, L::Load(depth + at));
        if (x0 + c < lanes.allFrom || x0 + c + columns > tileEnd) {
            const F x = L::Add(L::Splat(static_cast<float>(x0 + c)), lanes.offset);
            nearer = L::AndNot(L::Greater(lanes.first, x), L::And(L::Greater(end, x), nearer));
        }
        fetch.chosenBits[k] = 0;
        if (L::Bits(nearer) != 0)
            FetchTexels<L>(invDepth, L::Load(values0 + 3 * values), L::Load(values0 + 4 * values), nearer, one, texels,
                           fetch, k);
    }
    LightTileOf<L>(light, fetch, firstRow, x0, vectors, scratch);
}

// The running values v of R::width rows, one per lane, moved on past column x: every lane
// whose row has started by x takes its add, the others keep their first column's values.
template <class R>
OMBREL_LANES_TARGET void StepWaiting(typename R::F v[5], const typename R::F step[5], std::int32_t x,
                                     typename R::F rowFirst)
{
    typename R::M waiting = R::Greater(rowFirst, R::Splat(static_cast<float>(x)));
    for (int value = 0; value < 5; value++)
        v[value] = R::AsFloat(R::Select(waiting, R::AsInt(v[value]), R::AsInt(R::Add(v[value], step[value]))));
}

// The running values at columns x0 .. x0 + length - 1 into the tile, column after column,
// when tile is not null, and v moved on past them. From column allStarted on every row has
// started, and every lane takes its add.
template <class R>
OMBREL_LANES_TARGET void StepTile(typename R::F v[5], const typename R::F step[5], std::int32_t x0, std::int32_t length,
                                  std::int32_t allStarted, typename R::F rowFirst, float* tile, int firstRow)
{
    constexpr int values = tileColumns * rowGroupSize;
    std::int32_t waiting = allStarted - x0 < length ? allStarted - x0 : length;
    std::int32_t c = 0;
    for (; c < waiting; c++) {
        if (tile != nullptr)
            for (int value = 0; value < 5; value++)
                R::Store(tile + GroupIndex(c, firstRow) + value * values, v[value]);
        StepWaiting<R>(v, step, x0 + c, rowFirst);
    }
    for (; c < length; c++) {
        if (tile != nullptr)
            for (int value = 0; value < 5; value++)
                R::Store(tile + GroupIndex(c, firstRow) + value * values, v[value]);
        for (int value = 0; value < 5; value++)
            v[value] = R::Add(v[value], step[value]);
    }
}

// Columns x0 .. x0 + length - 1 of the rows from firstRow, at most a tile, for a lane type
// whose vectors hold one column each (L is its own RowLanes, as with four and eight lanes), in
// two passes over its vectors: the depth test and the texel fetch first, then the light for
// the vectors that kept an opaque texel (LightTile). Each pass is a short chain per vector, so
// the processor keeps many vectors in flight instead of a few long fetch-then-light chains.
// The first pass steps the running values itself, column after column, so that their adds
// run beside the fetches rather than in a loop of their own before them, and only the values
// the second pass reads go to the tile, for the columns it shades. A lane takes part only
// inside its row's span and the tile's columns. Sixteen lanes, two columns a vector, have
// StepShadePairs.
// running, step, allStarted and rowFirst are StepTile's v, step, allStarted and rowFirst.
template <class L>
OMBREL_LANES_TARGET void StepShadeTile(const FaceLight<L>& light, const LaneColumns<L>& lanes, int firstRow,
                                       std::int32_t x0, std::int32_t length, typename L::F running[5],
                                       const typename L::F step[5], std::int32_t allStarted, typename L::F rowFirst,
                                       RowScratch* scratch)
{
    static_assert(L::width == L::RowLanes::width, "one column a vector");
    using F = typename L::F;
    using M = typename L::M;
    constexpr int values = tileColumns * rowGroupSize;
    TileFetch<L> fetch;
    float* tile = scratch->tile;
    const std::uint32_t* texels = scratch->texels;
    float* depth = scratch->groupDepth;
    const F one = L::Splat(1.0f);
    const F end = L::Min(lanes.end, L::Splat(static_cast<float>(x0 + length)));
    const std::int32_t tileEnd = x0 + length < lanes.allTo ? x0 + length : lanes.allTo;
    const std::int32_t waiting = allStarted - x0 < length ? allStarted - x0 : length;
    // Stepped in a copy of their own, which the compiler can keep in registers: the tile's
    // stores might alias the caller's array, for all it knows.
    F v[5];
    for (int value = 0; value < 5; value++)
        v[value] = running[value];
    for (std::int32_t c = 0; c < length; c++) {
        float* values0 = tile + GroupIndex(c, firstRow);
        const std::size_t at = GroupIndex(x0 + c, firstRow);
        const F invDepth = v[0];
        M nearer = L::Greater(invDepth, L::Load(depth + at));
        if (x0 + c < lanes.allFrom || x0 + c + 1 > tileEnd) {
            const F x = L::Add(L::Splat(static_cast<float>(x0 + c)), lanes.offset);
            nearer = L::AndNot(L::Greater(lanes.first, x), L::And(L::Greater(end, x), nearer));
        }
        fetch.chosenBits[c] = 0;
        if (L::Bits(nearer) != 0) {
            FetchTexels<L>(invDepth, v[3], v[4], nearer, one, texels, fetch, c);
            L::Store(values0, invDepth);
            L::Store(values0 + values, v[1]);
            L::Store(values0 + 2 * values, v[2]);
        }
        if (c < waiting) {
            StepWaiting<L>(v, step, x0 + c, rowFirst);
        } else {
            for (int value = 0; value < 5; value++)
                v[value] = L::Add(v[value], step[value]);
        }
    }
    for (int value = 0; value < 5; value++)
        running[value] = v[value];
    LightTileOf<L>(light, fetch, firstRow, x0, length, scratch);
}

// The running values one column on from those of column x, from, into to, as StepTile adds
// them: with StepWaiting while some row has not started by x.
template <class R>
OMBREL_LANES_TARGET __attribute__((always_inline)) inline void StepFrom(const typename R::F from[5],
                                                                        typename R::F to[5],
                                                                        const typename R::F step[5], std::int32_t x,
                                                                        bool waiting, typename R::F rowFirst)
{
    for (int value = 0; value < 5; value++)
        to[value] = from[value];
    if (waiting) {
        StepWaiting<R>(to, step, x, rowFirst);
    } else {
        for (int value = 0; value < 5; value++)
            to[value] = R::Add(to[value], step[value]);
    }
}

// StepShadeTile for a lane type whose vectors hold two columns of the group's rows side by
// side (sixteen lanes over rows stepped eight at a time): the rows are stepped a column at a
// time on R, L's RowLanes, each column's values a half of L's vector, joined only for the
// vectors and values the pass needs, instead of going through the tile. Column x0 + c's
// values are the low half of vector c / 2 and column x0 + c + 1's the high half.
template <class L>
OMBREL_LANES_TARGET void StepShadePairs(const FaceLight<L>& light, const LaneColumns<L>& lanes, int firstRow,
                                        std::int32_t x0, std::int32_t length, typename L::RowLanes::F running[5],
                                        const typename L::RowLanes::F step[5], std::int32_t allStarted,
                                        typename L::RowLanes::F rowFirst, RowScratch* scratch)
{
    using R = typename L::RowLanes;
    static_assert(L::width == 2 * R::width, "two columns a vector");
    using F = typename L::F;
    using M = typename L::M;
    constexpr int columns = 2;
    constexpr int values = tileColumns * rowGroupSize;
    TileFetch<L> fetch;
    float* tile = scratch->tile;
    const std::uint32_t* texels = scratch->texels;
    float* depth = scratch->groupDepth;
    const F one = L::Splat(1.0f);
    const F end = L::Min(lanes.end, L::Splat(static_cast<float>(x0 + length)));
    const std::int32_t tileEnd = x0 + length < lanes.allTo ? x0 + length : lanes.allTo;
    const std::int32_t waiting = allStarted - x0 < length ? allStarted - x0 : length;
    const std::int32_t vectors = (length + columns - 1) / columns;
    // In copies of their own, which the compiler can keep in registers: the tile's stores
    // might alias the caller's array, for all it knows.
    typename R::F v[5], next[5];
    for (int value = 0; value < 5; value++)
        v[value] = running[value];
    for (std::int32_t k = 0; k < vectors; k++) {
        const std::int32_t c = k * columns;
        float* values0 = tile + GroupIndex(c, firstRow);
        const std::size_t at = GroupIndex(x0 + c, firstRow);
        StepFrom<R>(v, next, step, x0 + c, c < waiting, rowFirst);
        const F invDepth = L::Join(v[0], next[0]);
        // Not a number fails the strict test, as in the reference loop.
        M nearer = L::Greater(invDepth, L::Load(depth + at));
        if (x0 + c < lanes.allFrom || x0 + c + columns > tileEnd) {
            const F x = L::Add(L::Splat(static_cast<float>(x0 + c)), lanes.offset);
            nearer = L::AndNot(L::Greater(lanes.first, x), L::And(L::Greater(end, x), nearer));
        }
        fetch.chosenBits[k] = 0;
        if (L::Bits(nearer) != 0) {
            FetchTexels<L>(invDepth, L::Join(v[3], next[3]), L::Join(v[4], next[4]), nearer, one, texels, fetch, k);
            L::Store(values0, invDepth);
            L::Store(values0 + values, L::Join(v[1], next[1]));
            L::Store(values0 + 2 * values, L::Join(v[2], next[2]));
        }
        // An odd tile's last high half is the column after it, where the caller goes on from.
        if (c + 1 < length)
            StepFrom<R>(next, v, step, x0 + c + 1, c + 1 < waiting, rowFirst);
        else
            for (int value = 0; value < 5; value++)
                v[value] = next[value];
    }
    for (int value = 0; value < 5; value++)
        running[value] = v[value];
    LightTileOf<L>(light, fetch, firstRow, x0, vectors, scratch);
}

// For each lane's row, a float at least every running invDepth of its piece of the columns
// x0 .. x0 + length - 1, from start (the value at the piece's first column) on by fewer than
// most adds of step; minus infinity for a row with no piece there. Each add is rounded by at
// most half an ulp of its result, so after k < most adds a value is within most * 2^-24 *
// (|start| + most |step|) (a little more, which the factors below leave room for) of
// start + k * step, the larger end of which is the highest exact value. The bound takes four
// times that, which also covers the few roundings of its own float arithmetic (each within
// 2^-24 of its result), and 2^-120 more, where the values are too small for a relative
// margin; an add whose result lies below that is exact. A bound that is not a number (start
// or step not a number or infinite) becomes plus infinity: a value that is not a number never
// passes the depth test either. most is at most 2^14, the widest screen.
template <class R>
OMBREL_LANES_TARGET typename R::F PieceBound(typename R::F start, typename R::F step, typename R::F rowFirst,
                                             typename R::F rowEnd, std::int32_t x0, std::int32_t length,
                                             std::int32_t most)
{
    using F = typename R::F;
    const F from = R::Max(rowFirst, R::Splat(static_cast<float>(x0)));
    const F to = R::Min(rowEnd, R::Splat(static_cast<float>(x0 + length)));
    const F last = R::Add(start, R::Mul(R::Sub(R::Sub(to, from), R::Splat(1.0f)), step));
    const typename R::I magnitude = R::SplatInt(0x7FFFFFFF);
    const F size = R::Add(R::AsFloat(R::And(R::AsInt(start), magnitude)),
                          R::Mul(R::AsFloat(R::And(R::AsInt(step), magnitude)), R::Splat(static_cast<float>(most))));
    // most times 2^-22, exactly.
    const F margin = R::Add(R::Mul(size, R::Splat(static_cast<float>(most) * 0x1p-22f)), R::Splat(0x1p-120f));
    // Max gives last where either is not a number, and Min gives infinity there.
    const F bound = R::Min(R::Add(R::Max(start, last), margin), R::Splat(std::numeric_limits<float>::infinity()));
    return R::AsFloat(R::Select(R::Greater(to, from), R::AsInt(bound),
                                R::AsInt(R::Splat(-std::numeric_limits<float>::infinity()))));
}

// True when no column of the rows' pieces of a tile can pass the strict depth test: each
// lane's bound is at most every depth stored under the tile in its row. Every stored depth of
// the tile's columns is compared, the columns outside a row's own piece included: those are
// numbers too, and more of them only makes the test stricter.
template <class R>
OMBREL_LANES_TARGET bool TileHidden(typename R::F bound, int firstRow, std::int32_t x0, std::int32_t length,
                                    const float* depth)
{
    const float* column = depth + GroupIndex(x0, firstRow);
    // Most pieces that show fail at the first column already.
    typename R::M below = R::Greater(bound, R::Load(column));
    if (R::Bits(below) != 0)
        return false;
    std::int32_t c = 1;
    for (; c + 4 <= length; c += 4) {
        const float* at = column + GroupIndex(c, 0);
        below = R::Or(below, R::Or(R::Or(R::Greater(bound, R::Load(at)), R::Greater(bound, R::Load(at + rowGroupSize))),
                                   R::Or(R::Greater(bound, R::Load(at + 2 * rowGroupSize)),
                                         R::Greater(bound, R::Load(at + 3 * rowGroupSize)))));
    }
    for (; c < length; c++)
        below = R::Or(below, R::Greater(bound, R::Load(column + GroupIndex(c, 0))));
    return R::Bits(below) == 0;
}

// The first of the columns x0 .. x0 + length - 1, or one of the three before it, where a lane's
// bound exceeds the depth stored in its row; x0 + length where none does.
template <class R>
OMBREL_LANES_TARGET std::int32_t FirstShowing(typename R::F bound, int firstRow, std::int32_t x0, std::int32_t length,
                                              const float* depth)
{
    const float* column = depth + GroupIndex(x0, firstRow);
    std::int32_t c = 0;
    for (; c + 4 <= length; c += 4) {
        const float* at = column + GroupIndex(c, 0);
        const typename R::M below =
            R::Or(R::Or(R::Greater(bound, R::Load(at)), R::Greater(bound, R::Load(at + rowGroupSize))),
                  R::Or(R::Greater(bound, R::Load(at + 2 * rowGroupSize)),
                        R::Greater(bound, R::Load(at + 3 * rowGroupSize))));
        if (R::Bits(below) != 0)
            return x0 + c;
    }
    for (; c < length; c++) {
        if (R::Bits(R::Greater(bound, R::Load(column + GroupIndex(c, 0)))) != 0)
            return x0 + c;
    }
    return x0 + length;
}

// Rows firstRow .. firstRow + R::width - 1 of the group, R being L's RowLanes, tile after
// tile of the columns their spans cover. A tile where no row can show anything is neither
// stepped into the tile arrays nor shaded: its running values are only moved on, by the same
// adds, so the next tile starts from the same bits; and where that tile was the last one, the
// rows are left.
// Only columns from .. to - 1 are drawn: the rows' running values are stepped up to from by
// the same adds, unshaded.
template <class L>
OMBREL_LANES_TARGET void DrawGroupRows(const FaceSetup& setup, const FaceLight<L>& light, const GroupSpans& group,
                                       int firstRow, std::int32_t from, std::int32_t to, RowScratch* scratch)
{
    static_assert(tileColumns <= 64, "the hidden-piece bound counts at most 64 adds");
    using R = typename L::RowLanes;
    using F = typename R::F;
    std::int32_t begin = 0, end = 0, allStarted = 0;
    float firsts[R::width], ends[R::width];
    float lanes[5][R::width];
    for (int i = 0; i < R::width; i++) {
        const int r = firstRow + i;
        const SpanValues& s = group.start[r];
        lanes[0][i] = s.invDepth;
        lanes[1][i] = s.alphaNum;
        lanes[2][i] = s.betaNum;
        lanes[3][i] = s.uNum;
        lanes[4][i] = s.vNum;
        firsts[i] = static_cast<float>(group.first[r]);
        ends[i] = 0;
        if (group.count[r] <= 0)
            continue;
        const std::int32_t rowEnd = group.first[r] + group.count[r];
        ends[i] = static_cast<float>(rowEnd);
        begin = end == 0 || group.first[r] < begin ? group.first[r] : begin;
        end = rowEnd > end ? rowEnd : end;
        allStarted = group.first[r] > allStarted ? group.first[r] : allStarted;
    }
    end = end < to ? end : to;
    if (end == 0 || end <= from)
        return;
    F v[5];
    for (int value = 0; value < 5; value++)
        v[value] = R::Load(lanes[value]);
    const F step[5] = {R::Splat(setup.invDepthStep), R::Splat(setup.alphaStep), R::Splat(setup.betaStep),
                       R::Splat(setup.uStep), R::Splat(setup.vStep)};
    const F rowFirst = R::Load(firsts);
    const F rowEnd = R::Load(ends);
    if (begin < from) {
        StepTile<R>(v, step, begin, from - begin, allStarted, rowFirst, nullptr, firstRow);
        begin = from;
    }
    const LaneColumns<L> columns = LaneColumnsOf<L>(group, firstRow);
    // Where the rest of the spans from here on may show, as far as the last look found.
    std::int32_t restShows = begin;
    for (std::int32_t x0 = begin; x0 < end; x0 += tileColumns) {
        std::int32_t length = end - x0 < tileColumns ? end - x0 : tileColumns;
        const F bound = PieceBound<R>(v[0], step[0], rowFirst, rowEnd, x0, length, tileColumns);
        if (TileHidden<R>(bound, firstRow, x0, length, scratch->groupDepth)) {
            if (x0 + tileColumns >= end)
                return;
            // A hidden piece mostly runs on behind a nearer face to the end of its span: where
            // the rest of the spans is seen to be hidden at once, by a bound over all of it, the
            // rows are left without the adds that would step them through it. A column where
            // that bound fails is not looked past again until the tiles reach it.
            if (x0 >= restShows) {
                const F rest = PieceBound<R>(v[0], step[0], rowFirst, rowEnd, x0, end - x0, end - x0);
                restShows = FirstShowing<R>(rest, firstRow, x0 + length, end - x0 - length, scratch->groupDepth);
                if (restShows >= end)
                    return;
            }
            StepTile<R>(v, step, x0, length, allStarted, rowFirst, nullptr, firstRow);
            continue;
        }
        if constexpr (L::width == R::width) {
            StepShadeTile<L>(light, columns, firstRow, x0, length, v, step, allStarted, rowFirst, scratch);
        } else if constexpr (manyVectorRegisters) {
            StepShadePairs<L>(light, columns, firstRow, x0, length, v, step, allStarted, rowFirst, scratch);
        } else {
            StepTile<R>(v, step, x0, length, allStarted, rowFirst, scratch->tile, firstRow);
            ShadeTile<L>(light, columns, firstRow, x0, length, scratch);
        }
    }
}

// A face's spans in the group's columns from .. to - 1.
template <class L>
OMBREL_LANES_TARGET void DrawGroup(const FaceSetup& setup, const AxisLight* axis, const GroupSpans& group,
                                   std::int32_t from, std::int32_t to, RowScratch* scratch)
{
    constexpr int rows = L::RowLanes::width;
    static_assert(rowGroupSize % rows == 0 && (L::width == rows || rows == rowGroupSize),
                  "a vector's columns lie side by side in the interleaved scratch");
    static_assert(L::width / rows <= rowScratchPadding, "a vector read past a row's end stays in its padding");
    const FaceLight<L> light = FaceLightOf<L>(setup, axis);
    for (int firstRow = 0; firstRow < rowGroupSize; firstRow += rows)
        DrawGroupRows<L>(setup, light, group, firstRow, from, to, scratch);
}
