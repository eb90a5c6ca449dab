// The profile file written and read back, and one tick of the animation layers
// of every driven body of a full multiplayer game.
//
// Targets: serialize + parse within 20 us; BodyAnimLayers::update for 17
// bodies within 17 us.
#include <benchmark/benchmark.h>

#include <map>

#include "game/anim/body_layers.hpp"
#include "game/mission/profile.hpp"

namespace {

using namespace gw::script;

void BM_ProfileSerializeParse(benchmark::State& state) {
    Profile p = Profile::make("anna");
    p.progress.words[0] = 0x123456789ABCDEFull;
    for (auto _ : state) {
        const std::vector<std::uint8_t> bytes = p.serialize();
        Profile q = Profile::make("anna");
        const auto ok = q.parse(bytes);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(q.progress.words[0]);
    }
}
BENCHMARK(BM_ProfileSerializeParse)->Unit(benchmark::kMicrosecond);

class Clips final : public ClipLookup {
public:
    std::map<std::uint32_t, ClipInfo> clips;
    std::optional<ClipInfo> clip_info(std::uint32_t anim) const override {
        const auto it = clips.find(anim);
        return it == clips.end() ? std::nullopt : std::optional<ClipInfo>(it->second);
    }
};

// 17 bodies walking, stopping and turning on staggered cycles, so every path
// of the update (evaluation, fades, pushes, removals) runs over the iterations.
void BM_BodyAnimLayers17(benchmark::State& state) {
    std::vector<AnimRow> rows;
    Clips clips;
    for (std::uint32_t r = 0; r < 20; ++r) {
        rows.push_back({100 * r + 1, 100 * r + 2, 100 * r + 3, 100 * r + 4, 100 * r + 5});
        for (std::uint32_t k = 1; k <= 5; ++k) clips.clips[100 * r + k] = {static_cast<std::uint16_t>(20 + k), k != 4};
    }
    std::vector<BodyAnimLayers> bodies(17);
    std::uint32_t tick = 0;
    for (auto _ : state) {
        for (std::size_t b = 0; b < bodies.size(); ++b) {
            const std::uint32_t phase = (tick + static_cast<std::uint32_t>(b) * 7) % 90;
            BodyAnimInput in;
            in.flags = 1;
            in.anim_set = b == 0 ? 999u : static_cast<std::uint32_t>(b % 7);
            in.speed = phase < 40 ? 0.08f : 0.0f;
            in.turn_rate = phase >= 50 && phase < 70 ? 0.1f : 0.0f;
            in.has_look_target = true;
            in.look_target = {0.3f, -0.2f};
            bodies[b].update(rows, clips, in);
        }
        ++tick;
        benchmark::DoNotOptimize(bodies[0].layers.data());
    }
}
BENCHMARK(BM_BodyAnimLayers17)->Unit(benchmark::kMicrosecond);

}  // namespace
