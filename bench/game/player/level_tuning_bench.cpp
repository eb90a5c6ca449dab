// Applying a level's tuning values to a table as read, over grouped and
// ungrouped levels. Target: ApplyLevelTuning at most 200 ns a level.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "game/player/level_tuning.hpp"

namespace {

// Levels without a group and levels of every group, mixed.
constexpr std::array<std::uint32_t, 16> LEVELS{0x00000000, 0x07000001, 0x07000005, 0x07000009, 0x0700000C, 0x07000011,
                                               0x07000014, 0x0700001B, 0x07000021, 0x0700000E, 0x0700004A, 0x0700004C,
                                               0x07000030, 0x07000016, 0x07000025, 0x07300001};

void ApplyLevelTuning(benchmark::State& state) {
    gw::TuningTable read;
    for (std::size_t i = 0; i < gw::TUNING_FIELDS.size(); ++i)
        read.*gw::TUNING_FIELDS[i].field = static_cast<float>(i) * 0.5f;
    std::size_t i = 0;
    for (auto _ : state) {
        gw::TuningTable t = read;
        gw::player::apply_level_tuning(t, LEVELS[i++ & (LEVELS.size() - 1)]);
        benchmark::DoNotOptimize(t);
    }
}
BENCHMARK(ApplyLevelTuning);

}  // namespace
