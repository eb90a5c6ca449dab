// The calm guards' hot routines: the cover claim with its crowding test, the
// update message of a crowd of calm guards, the burst set-up, and the segment
// test against the AI boxes (with a double-precision clip as yardstick).
#include <benchmark/benchmark.h>

#include <cmath>

#include "game/ai/behaviour.hpp"
#include "game/ai/states/calm_states.hpp"
#include "game/ai/cover.hpp"
#include "support/game/ai/states/calm_kit.hpp"

namespace {

using gw::Rng;
using gw::Vec3;
using gw::objects::Drone;
namespace ai = gw::ai;
namespace test = gw::test;

// Times single calm-guard routines, each benchmark building its own small scene before its loop
// starts. CoverScene lays 200 cover points on a 20 by 10 grid one unit apart, with byte lists
// falling from 200 at the first point to 1 at the last, and puts the other guards' spots at x =
// 100 and beyond. The two box benchmarks run the same 64 boxes and the same segment, so their
// times compare directly.
struct CoverScene {
    test::CalmLevel level;
    ai::TickRefs refs;
    Drone g;
    explicit CoverScene(std::size_t guards) {
        level.nav = test::row_graph(10);
        level.wire(refs);
        for (int i = 0; i < 200; ++i)
            level.cover.push_back(test::cover_at({static_cast<float>(i % 20), 0.0f, static_cast<float>(i / 20)}, 0x04,
                                                 std::vector<std::uint8_t>(10, static_cast<std::uint8_t>(200 - i))));
        g.pos = {0.0f, 0.6f, 0.0f};
        g.dist_to_player = 500.0f;
        g.target_point = {500.0f, 0.0f, 500.0f};
        test::set_property(g, 48);
        // One entry per cover point, so this must follow the loop that fills level.cover.
        g.cover_table.assign(level.cover.size(), {0, 0, 0x02});
        // Guards stand away from every point, so every point passes the crowding test.
        for (std::size_t i = 0; i < guards; ++i)
            g.guard_spots.push_back({1, {100.0f + static_cast<float>(i), 0.0f, 100.0f}});
    }
};

// The argument is the number of guard spots; the 200 cover points stay fixed. The release is timed
// along with the claim.
void BM_ClaimCover(benchmark::State& state) {
    CoverScene s(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        // Let go of the last claim, so every pass scans with the crowding test.
        ai::release_cover(s.g);
        benchmark::DoNotOptimize(ai::claim_cover(s.g, s.refs, false));
    }
}
BENCHMARK(BM_ClaimCover)->Arg(16)->Arg(64)->Arg(256);

void BM_CalmUpdate(benchmark::State& state) {
    test::CalmLevel level;
    level.tables = test::anim_tables_with({0x24, 0x25, 0x26, 0x21});
    ai::TickRefs refs;
    level.wire(refs);
    std::vector<Drone> guards(static_cast<std::size_t>(state.range(0)));
    for (std::size_t i = 0; i < guards.size(); ++i) {
        guards[i].state = i % 2 == 0 ? 0x04 : 0x05;
        guards[i].id = i;
        guards[i].pos = {static_cast<float>(i), 0.6f, 0.0f};
    }
    Rng rng = Rng::for_level(1);
    std::uint32_t now = 0;
    for (auto _ : state) {
        for (Drone& g : guards) {
            // A request left from the last pass would otherwise still be pending when this update
            // runs.
            g.anim_request.reset();
            benchmark::DoNotOptimize(ai::calm_state_code(g, refs, rng, now, g.state, ai::DroneMsg::Update));
        }
        ++now;
    }
}
BENCHMARK(BM_CalmUpdate)->Arg(16)->Arg(64);

void BM_StartBurst(benchmark::State& state) {
    gw::WeaponTable weapons = test::burst_weapons(20);
    test::set_burst(weapons, 3, 8, 5);
    Drone g;
    g.held_weapon = 3;
    g.dist_to_player = 12.0f;
    g.fire_tier = 1;
    Rng rng = Rng::for_level(3);
    for (auto _ : state) {
        ai::start_burst(g, &weapons, rng, 100);
        benchmark::DoNotOptimize(g.next_shot_tick);
    }
}
BENCHMARK(BM_StartBurst);

std::vector<ai::AiBox> boxes64() {
    std::vector<ai::AiBox> out(64);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float a = 0.1f * static_cast<float>(i);
        // Each box is turned 0.1 radians further about y than the one before; the axes stay at
        // right angles and of unit length.
        out[i].axes = {Vec3{std::cos(a), 0, std::sin(a)}, Vec3{0, 1, 0}, Vec3{-std::sin(a), 0, std::cos(a)}};
        out[i].centre = {static_cast<float>(i % 8) * 5.0f, 30.0f, static_cast<float>(i / 8) * 5.0f};
        out[i].half = {1.0f, 1.0f, 1.0f};
        out[i].id = static_cast<std::uint16_t>(i);
    }
    return out;  // the test segment passes below them all: every box is clipped
}

// Clips the segment against each box's three pairs of faces and returns the first box hit in list
// order, not the nearest. lo and hi bound the part still inside, as fractions of dir. For box 0
// the x axis leaves 0 to 0.05; on y, s = -29.5 and v = 0.5 give t0 = 57, so lo passes hi and the
// box is missed.
std::optional<ai::BoxHit> box_hit_double(Vec3 start, Vec3 dir, const std::vector<ai::AiBox>& boxes) {
    for (const ai::AiBox& b : boxes) {
        double lo = 0.0, hi = 1.0;
        bool hit = true;
        for (std::size_t k = 0; k < 3 && hit; ++k) {
            const double ax = b.axes[k].x, ay = b.axes[k].y, az = b.axes[k].z;
            const double len = std::sqrt(ax * ax + ay * ay + az * az);
            // An axis of zero length sets no limit, and skipping it avoids a division by zero.
            if (len == 0.0) continue;
            const double s =
                ((start.x - b.centre.x) * ax + (start.y - b.centre.y) * ay + (start.z - b.centre.z) * az) / len;
            const double v = (dir.x * ax + dir.y * ay + dir.z * az) / len;
            const double h = b.half[k];
            // A segment parallel to the faces lies between them along its whole length or not at
            // all, so no division by v is needed.
            if (std::fabs(v) < 1e-12) {
                hit = std::fabs(s) <= h;
                continue;
            }
            double t0 = (-h - s) / v, t1 = (h - s) / v;
            if (t0 > t1) std::swap(t0, t1);
            lo = std::max(lo, t0);
            hi = std::min(hi, t1);
            hit = lo <= hi;
        }
        // lo is still 0 when the segment starts inside the box.
        if (hit) return ai::BoxHit{b.id, static_cast<float>(lo)};
    }
    return std::nullopt;
}

void BM_BoxSegmentHit(benchmark::State& state) {
    const auto boxes = boxes64();
    Vec3 start{-1.0f, 0.5f, -1.0f};
    for (auto _ : state) {
        // Makes the compiler treat start as changed, so the call below cannot be worked out once
        // outside the loop.
        benchmark::DoNotOptimize(start);
        benchmark::DoNotOptimize(ai::box_segment_hit(start, {40.0f, 0.5f, 40.0f}, boxes));
    }
}
BENCHMARK(BM_BoxSegmentHit);

void BM_BoxSegmentHitDouble(benchmark::State& state) {
    const auto boxes = boxes64();
    Vec3 start{-1.0f, 0.5f, -1.0f};
    for (auto _ : state) {
        benchmark::DoNotOptimize(start);
        benchmark::DoNotOptimize(box_hit_double(start, {40.0f, 0.5f, 40.0f}, boxes));
    }
}
BENCHMARK(BM_BoxSegmentHitDouble);

}  // namespace
