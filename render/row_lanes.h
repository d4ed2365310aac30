// render/row_lanes.h: the row bands' work on a group's rows around the faces, written once
// over a lane-ops type L (the set render/lanes_x86.h describes): the clear, the turn from the
// interleaved arrays into rows and out to the frame, and a glow's row, each with the
// reference loops' bits. No include guard: render/span_simd.cpp includes it once per
// processor target beside render/span_lanes.h, inside a namespace of that target, with
// OMBREL_LANES_TARGET defined as the attribute its lane types need (empty for none).

// The group's interleaved colour and depth turned into its rows, columns from .. to - 1 and
// on to a whole vector of R (from a multiple of R::width): R::width columns of R::width rows at
// a time.
template <class R>
OMBREL_LANES_TARGET void UnpackGroupLanes(RowScratch* scratch, std::int32_t from, std::int32_t to)
{
    for (int firstRow = 0; firstRow < rowGroupSize; firstRow += R::width) {
        for (std::int32_t x = from; x < to; x += R::width) {
            typename R::F c[R::width], d[R::width];
            for (int j = 0; j < R::width; j++) {
                c[j] = R::AsFloat(R::LoadWords(scratch->groupColour + GroupIndex(x + j, firstRow)));
                d[j] = R::Load(scratch->groupDepth + GroupIndex(x + j, firstRow));
            }
            R::Transpose(c);
            R::Transpose(d);
            for (int i = 0; i < R::width; i++) {
                R::StoreWords(scratch->colour[firstRow + i] + x, R::AsInt(c[i]));
                R::Store(scratch->depth[firstRow + i] + x, d[i]);
            }
        }
    }
}

// A vector of words to the frame buffers, on a boundary of its size: with a streaming store,
// which does not fetch the line into the cache first, or an ordinary one (see
// RowsBypassCaches).
template <class L, bool stream>
OMBREL_LANES_TARGET __attribute__((always_inline)) inline void PutWords(std::uint32_t* p, typename L::I i)
{
    if constexpr (stream)
        L::StreamWords(p, i);
    else
        L::StoreWords(p, i);
}

// The columns of a group's stream that lie outside its whole lines, word by word in every
// row: those before out's first line boundary, the same column in every row as the stride is
// a multiple of sixteen, and those after the last whole line. Sets *head and *lines to the
// first column and the end of the whole lines, which are the caller's.
OMBREL_LANES_TARGET __attribute__((always_inline)) inline void StreamGroupEdges(const std::uint32_t* group,
                                                                                std::uint32_t* out,
                                                                                std::int32_t width,
                                                                                std::int32_t stride,
                                                                                std::int32_t* head,
                                                                                std::int32_t* lines)
{
    constexpr std::int32_t line = 16;
    std::int32_t first = static_cast<std::int32_t>((64 - reinterpret_cast<std::uintptr_t>(out) % 64) % 64 / 4);
    first = first < width ? first : width;
    const std::int32_t last = first + (width - first) / line * line;
    for (int r = 0; r < rowGroupSize; r++) {
        std::uint32_t* row = out + static_cast<std::size_t>(r) * stride;
        for (std::int32_t x = 0; x < first; x++)
            row[x] = group[GroupIndex(x, r)];
        for (std::int32_t x = last; x < width; x++)
            row[x] = group[GroupIndex(x, r)];
    }
    *head = first;
    *lines = last;
}

// One of the group's interleaved arrays streamed out to its rows of the frame buffers, width
// columns of it to out, the first row's start, and every row stride words on (a multiple of
// 16), straight from the interleaved words: sixteen columns of R::width rows at a time, a whole
// line of each row, so that every line is written at once. Word by word before the first line
// boundary, the same column in every row as the stride is a multiple of sixteen, and after the
// last whole line.
template <class R, bool stream>
OMBREL_LANES_TARGET void StreamGroupLanes(const std::uint32_t* group, std::uint32_t* out, std::int32_t width,
                                          std::int32_t stride)
{
    constexpr std::int32_t line = 16;
    std::int32_t head, lines;
    StreamGroupEdges(group, out, width, stride, &head, &lines);
    // A row's line is written by consecutive stores: with part lines of several rows pending at
    // once, the processor runs out of places to gather them and writes them out in pieces.
    constexpr int blocks = line / R::width;
    for (int firstRow = 0; firstRow < rowGroupSize; firstRow += R::width) {
        std::uint32_t* rows = out + static_cast<std::size_t>(firstRow) * stride;
        for (std::int32_t x = head; x < lines; x += line) {
            typename R::F c[blocks][R::width];
            for (int b = 0; b < blocks; b++) {
                for (int j = 0; j < R::width; j++)
                    c[b][j] = R::AsFloat(R::LoadWords(group + GroupIndex(x + b * R::width + j, firstRow)));
                R::Transpose(c[b]);
            }
            for (int i = 0; i < R::width; i++)
                for (int b = 0; b < blocks; b++)
                    PutWords<R, stream>(rows + static_cast<std::size_t>(i) * stride + x + b * R::width, R::AsInt(c[b][i]));
        }
    }
}

// StreamGroupLanes for a lane type whose vectors hold two columns of all the group's rows
// (sixteen lanes): eight of them, sixteen columns, turned into the eight rows' lines at once,
// each line written by a single store.
template <class L, bool stream>
OMBREL_LANES_TARGET void StreamGroupPairs(const std::uint32_t* group, std::uint32_t* out, std::int32_t width,
                                          std::int32_t stride)
{
    static_assert(L::width == 2 * rowGroupSize, "two columns of every row a vector");
    constexpr std::int32_t line = 16;
    std::int32_t head, lines;
    StreamGroupEdges(group, out, width, stride, &head, &lines);
    for (std::int32_t x = head; x < lines; x += line) {
        typename L::I c[rowGroupSize];
        for (int j = 0; j < rowGroupSize; j++)
            c[j] = L::LoadWords(group + GroupIndex(x + 2 * j, 0));
        L::TransposePairs(c);
        for (int r = 0; r < rowGroupSize; r++)
            PutWords<L, stream>(out + static_cast<std::size_t>(r) * stride + x, c[r]);
    }
}

// BlendHaloPixel for the columns from .. to of a row whose (yf - y) squared is dy2, a whole
// vector at a time while one fits; returns the first column left to the caller. grey - c is
// taken in float: greys and channels lie in 0 .. 255, so the difference is exact either way.
template <class L>
OMBREL_LANES_TARGET std::int32_t BlendHaloLanes(const HaloBox& box, float dy2, std::uint32_t* colour,
                                                std::int32_t from, std::int32_t to)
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
    std::int32_t x = from;
    for (; x + L::width - 1 <= to; x += L::width) {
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

// A finished row of words copied to the frame buffers, a whole vector at a time on the
// destination's vector boundaries; word by word up to the first and after the last whole
// vector.
template <class L, bool stream>
OMBREL_LANES_TARGET void StreamRowLanes(std::uint32_t* out, const std::uint32_t* in, std::int32_t width)
{
    constexpr std::uintptr_t vectorBytes = L::width * 4;
    std::int32_t x = 0;
    while (x < width && reinterpret_cast<std::uintptr_t>(out + x) % vectorBytes != 0) {
        out[x] = in[x];
        x++;
    }
    for (; x + L::width <= width; x += L::width)
        PutWords<L, stream>(out + x, L::LoadWords(in + x));
    for (; x < width; x++)
        out[x] = in[x];
}

// Columns from .. to of colour, each word and'ed with mask and then or'ed with word, a whole
// vector at a time while one fits before to; returns the first column left to the caller.
template <class L>
OMBREL_LANES_TARGET std::int32_t SetColumnsLanes(std::uint32_t* colour, std::int32_t from, std::int32_t to,
                                                 std::uint32_t mask, std::uint32_t word)
{
    const typename L::I masks = L::SplatInt(static_cast<std::int32_t>(mask));
    const typename L::I words = L::SplatInt(static_cast<std::int32_t>(word));
    std::int32_t x = from;
    for (; x + L::width - 1 <= to; x += L::width)
        L::StoreWords(colour + x, L::Or(L::And(L::LoadWords(colour + x), masks), words));
    return x;
}

// Columns from .. to blended: a whole vector of L at a time, then of Narrow while one fits,
// then pixel by pixel.
template <class L, class Narrow>
OMBREL_LANES_TARGET void BlendHaloColumnsLanes(const HaloBox& box, float dy2, std::uint32_t* colour,
                                               std::int32_t from, std::int32_t to)
{
    std::int32_t x = BlendHaloLanes<L>(box, dy2, colour, from, to);
    if constexpr (Narrow::width < L::width)
        x = BlendHaloLanes<Narrow>(box, dy2, colour, x, to);
    for (; x <= to; x++)
        colour[x] = BlendHaloPixel(box, dy2, x, colour[x]);
}

// Columns from .. to of colour, each word and'ed with mask and then or'ed with word: a whole
// vector of L at a time, then of Narrow, then word by word.
template <class L, class Narrow>
OMBREL_LANES_TARGET void SetColumnsOf(std::uint32_t* colour, std::int32_t from, std::int32_t to, std::uint32_t mask,
                                      std::uint32_t word)
{
    std::int32_t x = SetColumnsLanes<L>(colour, from, to, mask, word);
    if constexpr (Narrow::width < L::width)
        x = SetColumnsLanes<Narrow>(colour, x, to, mask, word);
    for (; x <= to; x++)
        colour[x] = (colour[x] & mask) | word;
}

// The whole of row y of a glow's box, through its parts (HaloRowPartsOf): the words known
// beforehand set a vector at a time, the rest blended on L's lanes and then Narrow's. The
// same bits as BlendHaloRow, the plain form of it.
template <class L, class Narrow>
OMBREL_LANES_TARGET void BlendHaloRowLanes(const HaloBox& box, std::int32_t y, std::uint32_t* colour)
{
    const HaloRowParts parts = HaloRowPartsOf(box, y);
    SetColumnsOf<L, Narrow>(colour, box.x0, parts.keepTo, 0x00FFFFFFu, 0);
    SetColumnsOf<L, Narrow>(colour, parts.keepFrom, box.x1, 0x00FFFFFFu, 0);
    SetColumnsOf<L, Narrow>(colour, parts.greyFrom, parts.greyTo, 0, parts.greyWord);
    BlendHaloColumnsLanes<L, Narrow>(box, parts.dy2, colour, parts.blendFrom, parts.greyFrom - 1);
    BlendHaloColumnsLanes<L, Narrow>(box, parts.dy2, colour, parts.greyTo + 1, parts.blendTo);
}
