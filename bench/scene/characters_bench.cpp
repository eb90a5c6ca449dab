// The character phases of the scene build on a crowd: 300 placed guards with
// their weapons and parked copies, 114 weapons' view models and 16 dressed
// match slots (aim: the two phases together within 50 ms). The time is the
// sum of the two phases' timeline entries of a whole build, so the phases
// before and after them are not counted.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string_view>

#include "scene/build.hpp"
#include "support/scene/character_kit.hpp"

namespace {

using namespace gw;

double phase_seconds(const scene::LoadTimeline& timeline, std::string_view label) {
    for (const auto& [name, seconds] : timeline.entries)
        if (name == label) return seconds;
    return 0.0;
}

void BM_CharacterPhases(benchmark::State& state) {
    const test::CrowdScene crowd = test::character_crowd({.guards = static_cast<std::size_t>(state.range(0)), .slots = 16});
    std::size_t models = 0, instances = 0;
    for (auto _ : state) {
        scene::LoadTimeline timeline;
        const scene::Scene built =
            scene::Scene::build(crowd.level.level, false, crowd.level.skeletons, crowd.level.banks, &crowd.tables, 1,
                                &crowd.match, timeline, scene::system_build_clock());
        state.SetIterationTime(phase_seconds(timeline, "b5a characters + held weapons") +
                               phase_seconds(timeline, "b5b view models (sleeves/FP)"));
        models = built.skinned_models.size();
        instances = built.instances.size();
    }
    state.counters["skinned_models"] = static_cast<double>(models);
    state.counters["instances"] = static_cast<double>(instances);
}
BENCHMARK(BM_CharacterPhases)->Arg(100)->Arg(300)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
