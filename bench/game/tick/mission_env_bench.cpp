// The mission update, the tick's mission and environment pass, and the
// door-link bookkeeping.
//
// Targets: Mission::update on mission 0x7000009 (11 objectives) within 1 us;
// the mission and environment pass with 16 lights and 32 panels within 3 us
// (without the weather cloud's own step, timed with the environment); the
// door-link map of 20,000 links over 300 doors within 15 ms; the blocked
// links of 5,000 map entries within 30 us.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/rng.hpp"
#include "game/tick/tick.hpp"
#include "game/tick/tick_passes.hpp"
#include "game/mission/mission.hpp"

namespace {

using namespace gw;
using namespace gw::ai;

void BM_MissionUpdate(benchmark::State& state) {
    script::Mission m;
    Channels ch;
    m.start(0x700000B, false, ch, 0);
    m.apply_start_stage();
    std::vector<script::MissionEvent> events;
    events.reserve(64);
    m.update(ch, 1, 0x700000B, events);
    for (auto _ : state) {
        events.clear();
        m.update(ch, 2, 0x700000B, events);
        benchmark::DoNotOptimize(events.data());
    }
}
BENCHMARK(BM_MissionUpdate);

void BM_MissionEnvPass(benchmark::State& state) {
    Drones d;
    d.level_id = 0x7000009;
    for (int i = 0; i < 16; ++i)
        d.env_lights.push_back({0.05f * static_cast<float>(i), 1.0f, 0.0f, static_cast<std::uint8_t>(i & 1)});
    for (std::uint16_t i = 0; i < 32; ++i) {
        SwitchPanel p;
        p.channel = static_cast<std::uint16_t>(20 + i);
        p.flag_slot = static_cast<std::uint16_t>(i + 1);
        p.mode = static_cast<std::uint16_t>(i % 3);
        d.panels.push_back(p);
    }
    d.panel_flags.assign(40, 0);
    const TickRefs refs;
    const PlayerView view;
    const TickArgs args{refs, view, nullptr};
    missions_and_environment(d, args);
    for (auto _ : state) {
        d.missions.mission_events.clear();
        missions_and_environment(d, args);
        // The lights step with the weather; the cloud's own step is timed elsewhere.
        step_env_lights(d.env_lights, weather_flicker(d.rng));
        panel_brightness(d, args);
        benchmark::DoNotOptimize(d.env_lights.data());
    }
}
BENCHMARK(BM_MissionEnvPass);

// One path of door nodes, each with two links to random others: about four
// door-crossing entries per node, `entries` in all.
NavGraph random_nodes(std::size_t entries, Rng& rng) {
    NavPath path;
    const std::size_t count = entries / 4;
    for (std::size_t i = 0; i < count; ++i) {
        NavNode n;
        n.x = rng.centered(200.0f);
        n.y = rng.centered(10.0f);
        n.z = rng.centered(200.0f);
        n.flags = 2;
        path.nodes.push_back(n);
    }
    path.node_links.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        for (int k = 0; k < 2; ++k) {
            const auto j = static_cast<std::uint16_t>(rng.below_int(static_cast<std::uint32_t>(count)));
            const auto index = static_cast<std::uint16_t>(path.links.size());
            path.links.push_back({1.0f, static_cast<std::uint16_t>(i), j});
            path.node_links[i].push_back(index);
            if (j != i) path.node_links[j].push_back(index);
        }
    NavGraph g;
    g.paths.push_back(std::move(path));
    return g;
}

void BM_DoorLinkMap(benchmark::State& state) {
    Rng rng = Rng::for_level(1);
    const NavGraph nodes = random_nodes(20000, rng);
    std::vector<Vec3> doors(300);
    for (Vec3& p : doors) p = {rng.centered(200.0f), rng.centered(10.0f), rng.centered(200.0f)};
    for (auto _ : state) {
        DoorLinkMap map = DoorLinkMap::build(nodes, doors);
        benchmark::DoNotOptimize(map.links().data());
    }
}
BENCHMARK(BM_DoorLinkMap)->Unit(benchmark::kMillisecond);

void BM_BlockedLinks(benchmark::State& state) {
    Rng rng = Rng::for_level(2);
    const NavGraph nodes = random_nodes(5000, rng);
    std::vector<Vec3> points(300);
    for (Vec3& p : points) p = {rng.centered(200.0f), rng.centered(10.0f), rng.centered(200.0f)};
    std::vector<objects::Door> doors(points.size());
    for (std::size_t i = 0; i < doors.size(); ++i) doors[i].ch_lock = static_cast<std::uint16_t>(i % 40);
    const DoorLinkMap map = DoorLinkMap::build(nodes, points);
    Channels ch;
    for (std::uint32_t c = 0; c < 40; c += 2) ch.set(c, 1, 0, {}, nullptr);
    BlockedLinks blocked;
    for (auto _ : state) {
        blocked.rebuild(map, doors, ch);
        benchmark::DoNotOptimize(blocked.links().data());
    }
    state.counters["blocked"] = static_cast<double>(blocked.size());
}
BENCHMARK(BM_BlockedLinks)->Unit(benchmark::kMicrosecond);

}  // namespace
