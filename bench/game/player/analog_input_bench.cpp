// One frame of the pad mapping: the slots, the sticks' shaping, the rates and
// the aim box, over a scripted pad that walks, turns, aims and presses
// buttons. Target: MapAnalogInput at most 150 ns per frame.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "game/player/analog_input.hpp"
#include "support/game/player/pad_kit.hpp"

namespace {

constexpr std::size_t FRAMES = 600;

const std::array<gw::test::PadFrame, FRAMES>& script() {
    static const std::array<gw::test::PadFrame, FRAMES> out = [] {
        std::array<gw::test::PadFrame, FRAMES> a{};
        for (std::uint32_t f = 0; f < FRAMES; ++f) a[f] = gw::test::scripted_pad(f);
        return a;
    }();
    return out;
}

void MapAnalogInput(benchmark::State& state) {
    const auto& frames = script();
    const gw::TuningTable tuning = gw::test::pad_tuning();
    gw::player::InputMapper mapper = gw::test::pad_mapper(static_cast<std::uint16_t>(state.range(0)));
    std::size_t i = 0;
    for (auto _ : state) {
        const gw::test::PadFrame& in = frames[i];
        gw::player::PlayerControl c = gw::player::map_analog_input(mapper, in.pad, tuning, in.zoom, in.fine_aim);
        benchmark::DoNotOptimize(c);
        i = i + 1 == FRAMES ? 0 : i + 1;
    }
}
BENCHMARK(MapAnalogInput)->Arg(0)->Arg(5);

}  // namespace
