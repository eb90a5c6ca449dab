// The sound system's per-voice and per-play costs, each in the same run:
// - voice_gains of a 3-D item against the two isqrt calls it makes alone
//   (target: ratio ≤ 3);
// - find_sfx_def over 4 banks of 400 sounds, the sought one in the last bank
//   searched, in ns per lookup (it runs once per play).
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "best_of.hpp"

#include "audio/sound_system.hpp"
#include "support/audio/sfx_kit.hpp"

namespace {

using gw::bench::best_of;
using namespace gw::audio;

// Sets up a sound system once per benchmark, outside the timed closures, then lets best_of time a
// closure that repeats the measured call many times. What best_of returns is taken as seconds for
// the whole inner loop, so the counters divide by the repeat count. The registrations ask for one
// iteration, so the state loop passes once and the repetition comes from best_of and the inner
// loops.
constexpr int CALLS = 4096;

void BM_VoiceGainsAgainstTheirSquareRoots(benchmark::State& state) {
    SoundSystem s = SoundSystem::create();
    std::vector<SoundItem> items(64);
    std::vector<std::int32_t> sums(items.size());
    auto def = std::make_shared<SfxDef>();
    def->placement_mode = 2;
    def->volume = 100;
    for (std::size_t i = 0; i < items.size(); ++i) {
        SoundItem& item = items[i];
        item.definition = def;
        item.volume[0] = 100;
        item.near_distance = 5;
        item.far_distance = 60;
        const auto k = static_cast<std::int32_t>(i);
        // Spreads the 64 items along a line through the origin's surroundings: item 0 sits at
        // (-20000, 0, 15000) and item 63 at (26053, 6111, -11019).
        item.world_position = {k * 731 - 20000, k * 97, 15000 - k * 413};
        s.place_item(item);
        // Read only after place_item has run on the item. The integer division by 100 truncates
        // towards zero and keeps the squares small: -20000, 0, 15000 would become -200, 0, 150 and
        // sum to 62500.
        const std::int32_t x = item.effective_position[0] / 100, y = item.effective_position[1] / 100,
                           z = item.effective_position[2] / 100;
        sums[i] = x * x + y * y + z * z;
    }
    double gains = 0.0, roots = 0.0;
    for (auto _ : state) {
        gains = best_of(20, [&] {
            for (int c = 0; c < CALLS; ++c) {
                std::array<float, 3> g = s.voice_gains(items[static_cast<std::size_t>(c) % items.size()], 0);
                benchmark::DoNotOptimize(g);
            }
        });
        roots = best_of(20, [&] {
            for (int c = 0; c < CALLS; ++c) {
                const std::int32_t q = sums[static_cast<std::size_t>(c) % sums.size()];
                benchmark::DoNotOptimize(q);
                std::int32_t a = isqrt(q);
                benchmark::DoNotOptimize(a);
                std::int32_t b = isqrt(q);
                benchmark::DoNotOptimize(b);
            }
        });
    }
    // Seconds for 4096 calls become nanoseconds per call: 0.0004096 s would give 100 ns.
    state.counters["gains_ns"] = gains / CALLS * 1e9;
    state.counters["isqrt_pair_ns"] = roots / CALLS * 1e9;
    state.counters["ratio"] = gains / roots;  // target ≤ 3
}

void BM_FindSfxDefOverFourBanks(benchmark::State& state) {
    std::vector<std::pair<std::uint64_t, gw::test::SfxBank>> banks(4);
    for (std::uint64_t key = 0; key < banks.size(); ++key) {
        banks[key].first = key;
        // Ids step by 1000 per bank and only 400 are used, so the banks never share one: bank 2
        // holds 2000 to 2399.
        for (std::uint32_t id = 0; id < 400; ++id)
            banks[key].second.sound(static_cast<std::uint32_t>(key) * 1000 + id, gw::test::sfx_params(2, 5, 40, 3));
    }
    const SoundSystem s = gw::test::sound_system_with(banks);
    const std::uint32_t last = 3 * 1000 + 399;  // the last sound of the last bank searched
    // A lookup that misses would time a different path, so the hit is confirmed before the loop.
    if (!find_sfx_def(s.banks(), s.preferred_bank(), last)) state.SkipWithError("the sound was not found");
    double lookup = 0.0;
    for (auto _ : state) {
        lookup = best_of(20, [&] {
            for (int c = 0; c < 256; ++c) {
                auto found = find_sfx_def(s.banks(), s.preferred_bank(), last);
                benchmark::DoNotOptimize(found);
            }
        });
    }
    state.counters["lookup_ns"] = lookup / 256 * 1e9;
}

}  // namespace

BENCHMARK(BM_VoiceGainsAgainstTheirSquareRoots)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FindSfxDefOverFourBanks)->Unit(benchmark::kMillisecond)->Iterations(1);
