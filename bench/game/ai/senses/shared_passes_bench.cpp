// The three shared passes of the guard tick that decide what guards know
// (alarms and views, awareness, hearing) with 32 noises for 16, 64 and 256
// guards, and a cover point's rating against the one line test it makes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>

#include "game/ai/senses/alarm_view.hpp"
#include "game/ai/senses/awareness.hpp"
#include "game/ai/cover_point.hpp"
#include "game/ai/senses/hearing.hpp"
#include "game/tick/tick_passes.hpp"
#include "support/game/ai/guard_kit.hpp"
#include "support/game/ai/states/fake_brain.hpp"
#include "support/game/ai/guard_worlds.hpp"
#include "support/game/tick/tick_kit.hpp"

namespace {

using namespace gw;

void BM_SharedPasses(benchmark::State& state) {
    const auto guards = static_cast<std::size_t>(state.range(0));
    auto level = test::empty_level_refs();
    const DroneTypes types = test::plain_property_types();
    const test::FakeBrain brain;
    level->refs.drone_types = &types;
    level->refs.state_handlers = &brain;
    std::vector<ai::CoverPoint> covers(8);
    for (std::size_t i = 0; i < covers.size(); ++i) {
        covers[i].corner = 1;
        covers[i].position = {static_cast<float>(i) * 3.0f, 0.0f, 20.0f};
    }
    level->refs.cover_points = &covers;
    std::mt19937 gen(16);
    std::uniform_real_distribution<float> p(-30.0f, 30.0f);
    ai::Drones d;
    for (std::size_t i = 0; i < guards; ++i) {
        ai::Drone g = test::guard_at({p(gen), 0.0f, p(gen)}, i + 1);
        g.id = i;
        g.sight_range = 20.0f;
        g.view_half_angle = 1.0f;
        g.mission_rules = 1;
        test::set_property(g, 31);
        d.guards.push_back(g);
    }
    std::vector<ai::Noise> noises;
    for (int n = 0; n < 32; ++n) noises.push_back({0x100, {p(gen), 0.0f, p(gen)}, 2.0f, 15.0f, 0.0625f});
    const ai::TickArgs args{level->refs, level->view, nullptr};
    for (auto _ : state) {
        d.frame_counter += 1;
        d.noises = noises;
        ai::alarm_view_pass(d, args);
        ai::guard_awareness(d, args);
        ai::hearing_and_activators(d, args);
        for (ai::Drone& g : d.guards) g.alert = 0.0f;  // keep every tick's work the same
        benchmark::DoNotOptimize(d.guards.data());
    }
}
BENCHMARK(BM_SharedPasses)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

// A kind-229 point behind the wall of the walled world, rated from the far
// side: every rating reaches the line test, which `line` makes alone.
struct RatingCase {
    std::unique_ptr<world::World> world = test::walled_world();
    ai::CoverPoint cover = [] {
        ai::CoverPoint c;
        c.sides = 0x1EC;
        c.arc = 0.7853982f;
        c.position = {0.0f, 0.0f, 12.0f};
        return c;
    }();
    ai::CoverState state;
    Channels channels;

    bool rate() { return cover.rate(state, *world, channels, 0x7000001, {0.0f, 0.0f, 0.0f}, {0.0f, 1.6f, 0.0f}); }
    bool line() const { return world->segment_clear({0.0f, 1.6f, 0.0f}, {0.0f, 1.15f, 12.0f}, 0xA27, {}, false); }
};

void BM_CoverRate(benchmark::State& state) {
    RatingCase r;
    for (auto _ : state) benchmark::DoNotOptimize(r.rate());
}
BENCHMARK(BM_CoverRate);

// The rating's own line test alone, the yardstick of the rating's cost.
void BM_CoverRateLineOnly(benchmark::State& state) {
    const RatingCase r;
    for (auto _ : state) benchmark::DoNotOptimize(r.line());
}
BENCHMARK(BM_CoverRateLineOnly);

// The two above in one run, in alternating batches of 64 calls, so that both
// see the same machine: "rate_to_line" is the rating's time over the line
// test's, which should stay at or below 1.2.
void BM_CoverRateToLine(benchmark::State& state) {
    RatingCase r;
    using Clock = std::chrono::steady_clock;
    Clock::duration rating{}, line{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < 64; ++i) benchmark::DoNotOptimize(r.rate());
        const auto t1 = Clock::now();
        for (int i = 0; i < 64; ++i) benchmark::DoNotOptimize(r.line());
        const auto t2 = Clock::now();
        rating += t1 - t0;
        line += t2 - t1;
    }
    state.counters["rate_to_line"] =
        line.count() > 0 ? static_cast<double>(rating.count()) / static_cast<double>(line.count()) : 0.0;
}
BENCHMARK(BM_CoverRateToLine);

}  // namespace
