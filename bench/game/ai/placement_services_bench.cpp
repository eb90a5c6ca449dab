// The control list's gather and sort at a level's size, and the nearest
// navigation node over a large net.
//
// Targets: collect_object_keys and the sort of 300 entries within 10 us;
// nearest_nav_node over 2,000 nodes within 20 us.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "game/nav/graph.hpp"
#include "game/tick/control_list.hpp"
#include "game/ai/placement_services.hpp"
#include "game/tick/tick.hpp"

namespace {

using gw::Vec3;
using namespace gw::ai;

std::uint64_t next(std::uint64_t& x) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
}

// Guards, triggers, doors, spawners and rigid bodies in equal parts, with few
// distinct keys so ties are common.
Drones objects_of(std::size_t n) {
    Drones d;
    std::uint64_t x = 0x9E3779B97F4A7C15u;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t key = next(x) % 97;
        switch (i % 5) {
            case 0: {
                gw::objects::Drone g;
                g.in_play = 1;
                g.control_key = key;
                g.spawn_order = x % 10 == 0 ? static_cast<std::uint32_t>(x >> 40) | 1 : 0;
                d.guards.push_back(g);
                break;
            }
            case 1: {
                gw::script::Trigger t;
                t.type = 1;
                t.placement_index = key;
                d.triggers.push_back(t);
                break;
            }
            case 2: {
                gw::objects::Door door;
                door.placement = key;
                d.doors.doors.push_back(door);
                break;
            }
            case 3: {
                Spawner s;
                s.placement = key;
                d.tail.spawners.push_back(s);
                break;
            }
            default: {
                gw::world::RigidBody b;
                b.placement_index = static_cast<std::uint16_t>(key);
                d.rigid_bodies.bodies.push_back(b);
            }
        }
    }
    return d;
}

void BM_CollectObjectKeysAndSort(benchmark::State& state) {
    const Drones d = objects_of(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::vector<ControlEntry> list = collect_object_keys(d);
        sort_control_list(list);
        benchmark::DoNotOptimize(list.data());
    }
}
BENCHMARK(BM_CollectObjectKeysAndSort)->Arg(300)->Unit(benchmark::kMicrosecond);

// 2,000 nodes in 100 areas of 20, one area in ten flagged off.
void BM_NearestNavNode(benchmark::State& state) {
    std::vector<gw::nav::NavPath> areas(100);
    std::uint64_t x = 0x2545F4914F6CDD1Du;
    auto coord = [&](float span) { return static_cast<float>(next(x) % 100000) / 100000.0f * span - span / 2; };
    for (std::size_t a = 0; a < areas.size(); ++a) {
        areas[a].flags = a % 10 == 9 ? 0x04 : 0;
        for (int k = 0; k < 20; ++k) {
            gw::nav::NavNode n;
            n.x = coord(200);
            n.y = coord(20);
            n.z = coord(200);
            areas[a].nodes.push_back(n);
        }
    }
    const Vec3 q{3.0f, 1.0f, -7.0f};
    for (auto _ : state) benchmark::DoNotOptimize(gw::nav::nearest_nav_node(areas, q));
}
BENCHMARK(BM_NearestNavNode)->Unit(benchmark::kMicrosecond);

}  // namespace
