// What the level's scripts can show, on 200 scripts in twenty chains of ten
// linked by the nested-script operation, each script carrying two models:
// the gathering (visit order and weights) alone, and the gathering with the
// script objects built from it as phase b5b of a whole build runs them (its
// timeline entry; the level has no weapons or match, so the scripts are
// nearly all of that phase). Aim: at most 20 ms.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "scene/build.hpp"
#include "scene/script_gathering.hpp"
#include "support/scene/character_kit.hpp"
#include "support/script/script_asm.hpp"

namespace {

using namespace gw;

constexpr std::uint32_t FIRST_SCRIPT = 0x06000300, MODEL_A = 0x02000700, MODEL_B = 0x02000701;
constexpr std::size_t CHAINS = 20, CHAIN_LENGTH = 10;

double phase_seconds(const scene::LoadTimeline& timeline, std::string_view label) {
    for (const auto& [name, seconds] : timeline.entries)
        if (name == label) return seconds;
    return 0.0;
}

struct ScriptChains {
    test::CharacterLevel k;
    sim::SceneBuildTables tables = test::character_tables();

    ScriptChains() {
        k.add_model(MODEL_A, false);
        k.add_model(MODEL_B, false, {1, 0, 0});
        const auto add = [&](std::uint32_t id, const std::vector<test::ScriptAsm>& streams) {
            NisScript& s = k.level.cutscene_scripts[id];
            s.id = id;
            for (const test::ScriptAsm& code : streams) s.streams.push_back(NisStream{code.bytes(), 0, 0});
        };
        // A base script starts every chain, a stream per chain.
        std::vector<test::ScriptAsm> base(CHAINS);
        for (std::size_t c = 0; c < CHAINS; ++c)
            base[c].nested(FIRST_SCRIPT + static_cast<std::uint32_t>(c * CHAIN_LENGTH));
        add(scene::BASE_SCRIPTS[0], base);
        for (std::size_t c = 0; c < CHAINS; ++c)
            for (std::size_t n = 0; n < CHAIN_LENGTH; ++n) {
                const std::uint32_t id = FIRST_SCRIPT + static_cast<std::uint32_t>(c * CHAIN_LENGTH + n);
                std::vector<test::ScriptAsm> streams(2);
                streams[0].actor(MODEL_A, 0).actor(MODEL_B, 1);
                if (n + 1 < CHAIN_LENGTH) streams[1].nested(id + 1);
                add(id, streams);
            }
    }
};

void BM_GatherScripts(benchmark::State& state) {
    const ScriptChains s;
    for (auto _ : state) {
        DecodedScripts scripts(s.k.level.cutscene_scripts);
        scene::ScriptGathering g = scene::gather_scripts(s.k.level, scripts);
        benchmark::DoNotOptimize(g);
    }
    state.counters["scripts"] = static_cast<double>(s.k.level.cutscene_scripts.size());
}
BENCHMARK(BM_GatherScripts)->Unit(benchmark::kMillisecond);

void BM_ScriptObjectsPhase(benchmark::State& state) {
    const ScriptChains s;
    std::size_t instances = 0;
    for (auto _ : state) {
        scene::LoadTimeline timeline;
        const scene::Scene built = scene::Scene::build(s.k.level, true, s.k.skeletons, s.k.banks, &s.tables, 1,
                                                       nullptr, timeline, scene::system_build_clock());
        state.SetIterationTime(phase_seconds(timeline, "b5b view models (sleeves/FP)"));
        instances = built.instances.size();
    }
    state.counters["scripts"] = static_cast<double>(s.k.level.cutscene_scripts.size());
    state.counters["instances"] = static_cast<double>(instances);
}
BENCHMARK(BM_ScriptObjectsPhase)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
