// bench/floor_lanes.h: the shading floor's pass over a lane-ops type L, with the row bands'
// own per-pixel operations from render/span_lanes.h, which is included before it. No include
// guard: bench/shading_floor.cpp includes it once per processor target, as the renderer
// includes span_lanes.h.

// One run, a whole vector of its pixels along the row at a time. Timed, each vector's running
// values are the run's first ones plus its lanes' steps, added a vector at a time: the least
// that brings them to the lanes, and close to the frame's values, so that the fetches land
// where the frame's do. Exact, each lane's values are stepped column by column as the
// reference loop steps them, and the pass leaves the frame's bits.
template <class L, LightForm form, bool exact>
OMBREL_LANES_TARGET void ShadeRun(const FaceSetup& setup, const FaceLight<L>& light, const FloorRun& run,
                                  const FloorPlan& plan)
{
    using F = typename L::F;
    using I = typename L::I;
    using M = typename L::M;
    alignas(64) static const float laneIndex[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    const float top = static_cast<float>(ringTextureSize - 1);
    const F lane = L::Load(laneIndex);
    const F one = L::Splat(1.0f);
    const float steps[5] = {setup.invDepthStep, setup.alphaStep, setup.betaStep, setup.uStep, setup.vStep};
    const float starts[5] = {run.start.invDepth, run.start.alphaNum, run.start.betaNum, run.start.uNum,
                             run.start.vNum};
    F v[5], across[5];
    for (int i = 0; i < 5; i++) {
        v[i] = L::Add(L::Splat(starts[i]), L::Mul(lane, L::Splat(steps[i])));
        across[i] = L::Splat(steps[i] * static_cast<float>(L::width));
    }
    SpanValues stepped = run.start;
    const std::size_t rowStart = static_cast<std::size_t>(run.row) * static_cast<std::size_t>(plan.width);
    for (std::int32_t c = 0; c < run.count; c += L::width) {
        const std::int32_t left = run.count - c;
        if constexpr (exact) {
            alignas(64) float lanes[5][16] = {};
            for (int i = 0; i < L::width && i < left; i++) {
                lanes[0][i] = stepped.invDepth;
                lanes[1][i] = stepped.alphaNum;
                lanes[2][i] = stepped.betaNum;
                lanes[3][i] = stepped.uNum;
                lanes[4][i] = stepped.vNum;
                StepValues(setup, &stepped);
            }
            for (int i = 0; i < 5; i++)
                v[i] = L::Load(lanes[i]);
        }
        const M chosen = L::Greater(L::Splat(static_cast<float>(left)), lane);
        const F r = L::Div(one, v[0]);
        const I column = ClampTruncate<L>(L::Mul(v[3], r), top);
        const I row = ClampTruncate<L>(L::Mul(v[4], r), top);
        const I texel = L::Gather(plan.texels, TiledIndex<L>(row, column), chosen);
        I word;
        if constexpr (form == unlitFace)
            word = L::SplatInt(static_cast<std::int32_t>(unlitWord));
        else if constexpr (form == fullLight)
            word = LitWord<L>(texel, LightAt<L>(light, v[1], v[2], r));
        else
            word = LitWord<L>(texel, LightOnAxes<L, form>(light, v[1], v[2], r));
        std::uint32_t* colour = plan.colour + rowStart + run.x + c;
        float* depth = plan.depth + rowStart + run.x + c;
        if (left >= L::width) {
            L::StoreWords(colour, word);
            L::Store(depth, v[0]);
        } else {
            // The floor's frame is padded by a vector past its last row.
            L::StoreWords(colour, L::Select(chosen, word, L::LoadWords(colour)));
            L::Store(depth, L::AsFloat(L::Select(chosen, L::AsInt(v[0]), L::AsInt(L::Load(depth)))));
        }
        if constexpr (!exact)
            for (int i = 0; i < 5; i++)
                v[i] = L::Add(v[i], across[i]);
    }
}

// Runs from .. to - 1 of the plan, each in its face's form of the light.
template <class L, bool exact>
OMBREL_LANES_TARGET void ShadeShare(const FloorPlan& plan, std::size_t from, std::size_t to)
{
    // On the stack: a vector's allocator need not keep the lanes' alignment. A scene of more
    // faces splats its lights run by run.
    constexpr std::size_t kept = 32;
    FaceLight<L> lights[kept];
    const bool each = plan.setups.size() > kept;
    for (std::size_t f = 0; f < plan.setups.size() && !each; f++)
        lights[f] = FaceLightOf<L>(plan.setups[f], plan.onAxes[f] ? &plan.axes[f] : nullptr);
    for (std::size_t k = from; k < to; k++) {
        const FloorRun& run = plan.runs[k];
        const FaceSetup& setup = plan.setups[run.face];
        if (each)
            lights[0] = FaceLightOf<L>(setup, plan.onAxes[run.face] ? &plan.axes[run.face] : nullptr);
        const FaceLight<L>& light = lights[each ? 0 : run.face];
        switch (light.form) {
        case unlitFace: ShadeRun<L, unlitFace, exact>(setup, light, run, plan); break;
        case fullLight: ShadeRun<L, fullLight, exact>(setup, light, run, plan); break;
        case thirdLastLight: ShadeRun<L, thirdLastLight, exact>(setup, light, run, plan); break;
        case alphaLastLight: ShadeRun<L, alphaLastLight, exact>(setup, light, run, plan); break;
        case betaLastLight: ShadeRun<L, betaLastLight, exact>(setup, light, run, plan); break;
        }
    }
}
