// tests/lane_probes.h: each lane op of a type L run on plain arrays, so that a test compiled
// for the baseline processor can check a type whose vectors it may not pass. No include
// guard: tests/lane_ops_test.cpp includes it once per processor target, inside a namespace
// of that target, with OMBREL_LANES_TARGET defined as the attribute its lane types need.
// Arrays are sixteen words, the widest type's lanes; a type reads and writes its own width.

template <class L>
OMBREL_LANES_TARGET void MaxMinOf(float a, float b, float* max, float* min)
{
    L::Store(max, L::Max(L::Splat(a), L::Splat(b)));
    L::Store(min, L::Min(L::Splat(a), L::Splat(b)));
}

template <class L>
OMBREL_LANES_TARGET int GreaterBits(float a, float b)
{
    return L::Bits(L::Greater(L::Splat(a), L::Splat(b)));
}

template <class L>
OMBREL_LANES_TARGET void TruncateOf(float value, std::uint32_t* out)
{
    L::StoreWords(out, L::Truncate(L::Splat(value)));
}

// The mask of the words that are all ones.
template <class L>
OMBREL_LANES_TARGET typename L::M MaskOf(const std::uint32_t* words)
{
    return L::Equal(L::LoadWords(words), L::SplatInt(-1));
}

template <class L>
OMBREL_LANES_TARGET int MaskBits(const std::uint32_t* words)
{
    return L::Bits(MaskOf<L>(words));
}

// The bits of And, Or and AndNot of two masks, in that order.
template <class L>
OMBREL_LANES_TARGET void MaskOps(const std::uint32_t* i, const std::uint32_t* j, int* bits)
{
    bits[0] = L::Bits(L::And(MaskOf<L>(i), MaskOf<L>(j)));
    bits[1] = L::Bits(L::Or(MaskOf<L>(i), MaskOf<L>(j)));
    bits[2] = L::Bits(L::AndNot(MaskOf<L>(i), MaskOf<L>(j)));
}

template <class L>
OMBREL_LANES_TARGET void ShiftRight16Of(const std::uint32_t* in, std::uint32_t* out)
{
    L::StoreWords(out, L::template ShiftRight<16>(L::LoadWords(in)));
}

template <class L>
OMBREL_LANES_TARGET void AndNotOf(std::uint32_t i, std::uint32_t j, std::uint32_t* out)
{
    L::StoreWords(out, L::AndNot(L::SplatInt(static_cast<std::int32_t>(i)), L::SplatInt(static_cast<std::int32_t>(j))));
}

template <class L>
OMBREL_LANES_TARGET void SelectOf(const std::uint32_t* mask, std::uint32_t yes, std::uint32_t no, std::uint32_t* out)
{
    L::StoreWords(out, L::Select(MaskOf<L>(mask), L::SplatInt(static_cast<std::int32_t>(yes)),
                                 L::SplatInt(static_cast<std::int32_t>(no))));
}

// width rows of width floats, one after the other, transposed in place.
template <class L>
OMBREL_LANES_TARGET void TransposeOf(float* square)
{
    typename L::F c[L::width];
    for (int i = 0; i < L::width; i++)
        c[i] = L::Load(square + i * L::width);
    L::Transpose(c);
    for (int i = 0; i < L::width; i++)
        L::Store(square + i * L::width, c[i]);
}

// The gathered words in the lanes of mask (MaskOf); the others are left out.
template <class L>
OMBREL_LANES_TARGET void GatherOf(const std::uint32_t* base, const std::uint32_t* index, const std::uint32_t* mask,
                                  std::uint32_t* out)
{
    L::StoreWords(out, L::Gather(base, L::LoadWords(index), MaskOf<L>(mask)));
}

// The probes of L, for the LaneProbes record the including file declares.
template <class L>
LaneProbes ProbesOf()
{
    void (*transpose)(float*) = nullptr;
    if constexpr (std::is_same_v<L, typename L::RowLanes>)
        transpose = TransposeOf<L>;
    return {L::width, MaxMinOf<L>, GreaterBits<L>, TruncateOf<L>, MaskBits<L>, MaskOps<L>,
            ShiftRight16Of<L>, AndNotOf<L>, SelectOf<L>, transpose, GatherOf<L>};
}
