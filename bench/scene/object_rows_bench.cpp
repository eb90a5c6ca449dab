// The palette rows of the level and world objects, the attachment classes
// and the characters' lights. Targets:
// - ObjectRowsFrame: every row of 500 world objects and 200 billboards at
//   most 1.5x a loop that writes as many identity rows ("ratio", same run;
//   "ratio_min" compares the quickest frame of each, the figure to read on a
//   loaded machine; "us_world" is the world objects' part of "us_rows",
//   "us_copy" a loop that only copies those rows' stored matrices out of the
//   same records);
// - AttachmentClassesHit: the scene's cached classes shared again in at most
//   0.1 us ("us_hit"); AttachmentClassesBuild reports a build over 2,000
//   attachments ("us_build");
// - CharacterLightsTick: the lights of 60 characters over 40 zones at most
//   3x 60 `cel_for_point` calls alone ("ratio", same run).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

#include "core/channels.hpp"
#include "game/sim/character_lights.hpp"
#include "game/sim/sim.hpp"
#include "scene/attachment_classes.hpp"
#include "scene/object_rows.hpp"
#include "scene/scene.hpp"
#include "scene/skin_palette.hpp"

namespace {

using RowsClock = std::chrono::steady_clock;

double rows_seconds_since(RowsClock::time_point start) {
    return std::chrono::duration<double>(RowsClock::now() - start).count();
}

gw::Mat4 rows_bench_object(float n) {
    gw::Mat4 m = gw::scene::IDENTITY;
    m[3] = {n, 1.0f, -n, 1.0f};
    return m;
}

// 200 doors, 100 path movers, 100 breakables, 50 security cameras and 50
// lifted models; 200 billboards, every other one flickering.
void fill_object_scene(gw::scene::Scene& scene) {
    gw::sim::Sim& s = scene.sim.emplace();
    auto& d = s.drones;
    for (int i = 0; i < 200; ++i) {
        gw::objects::Door door;
        door.transform = rows_bench_object(static_cast<float>(i));
        d.doors.doors.push_back(door);
        scene.fc_positions.push_back({static_cast<float>(i), 2.0f, 0.0f});
        scene.fc_flags.push_back(static_cast<std::uint8_t>(i % 2));
    }
    d.path_movers.movers.resize(100);
    d.breakables.items.resize(100);
    d.path_rotators.rotators.resize(50);
    for (auto& r : d.path_rotators.rotators) r.beam_mode = 1;
    d.triangle_objects.objects.resize(50);
    for (std::uint64_t i = 0; i < 50; ++i) {
        scene.records_fe.emplace_back(i, rows_bench_object(static_cast<float>(i)));
        d.triangle_objects.objects[i].placement = i;
    }
}

std::uint64_t world_row_count(const gw::scene::Scene& scene) {
    const auto& d = scene.sim->drones;
    return d.doors.doors.size() + d.path_movers.movers.size() + d.breakables.items.size() +
           3 * d.path_rotators.rotators.size() + scene.records_fe.size();
}

void ObjectRowsFrame(benchmark::State& state) {
    gw::scene::Scene scene;
    fill_object_scene(scene);
    const std::uint64_t world_rows = world_row_count(scene);
    const std::uint64_t billboards = scene.fc_positions.size();
    std::vector<gw::Mat4> rows(world_rows + billboards);
    gw::scene::ViewRecord view;
    view.camera_right = {1.0f, 0.0f, 0.2f};
    view.camera_up = {0.0f, 1.0f, 0.1f};
    double built = 0, identity = 0, world = 0, copied = 0;
    std::vector<gw::Mat4> copies(world_rows);
    // The quickest frame of each loop as well: on a shared machine a frame
    // the scheduler interrupts weighs on the totals but not on the minimum.
    double built_min = 1.0, identity_min = 1.0;
    std::uint64_t frames = 0;
    for (auto _ : state) {
        const float time = static_cast<float>(frames++) * 0.5f;
        RowsClock::time_point start = RowsClock::now();
        const gw::scene::ObjectRowFrame frame = gw::scene::object_row_frame(scene, time, view);
        const std::span<gw::Mat4> all(rows);
        gw::scene::write_billboard_rows(frame, all.first(billboards));
        const RowsClock::time_point world_start = RowsClock::now();
        gw::scene::write_world_object_rows(frame, all.subspan(billboards), false, scene.marked_doors);
        const double b = rows_seconds_since(start);
        const double w = rows_seconds_since(world_start);
        benchmark::DoNotOptimize(rows.data());
        start = RowsClock::now();
        for (gw::Mat4& row : rows) {
            row = gw::scene::IDENTITY;
            benchmark::DoNotOptimize(row);
        }
        const double i = rows_seconds_since(start);
        benchmark::ClobberMemory();
        // The floor under the world rows: their stored matrices copied out of
        // the same records, no test and no arithmetic.
        start = RowsClock::now();
        {
            const auto& d = scene.sim->drones;
            std::size_t row = 0;
            const auto copy = [&](const gw::Mat4& m) {
                copies[row++] = m;
                benchmark::DoNotOptimize(copies[row - 1]);
            };
            for (const auto& door : d.doors.doors) copy(door.transform);
            for (const auto& mover : d.path_movers.movers) copy(mover.transform);
            for (const auto& item : d.breakables.items) copy(item.transform);
            for (const auto& r : d.path_rotators.rotators)
                for (int k = 0; k < 3; ++k) copy(r.transform);
            for (const auto& [key, matrix] : scene.records_fe) copy(matrix);
        }
        copied += rows_seconds_since(start);
        benchmark::ClobberMemory();
        built += b;
        world += w;
        identity += i;
        built_min = std::min(built_min, b);
        identity_min = std::min(identity_min, i);
    }
    if (frames == 0) return;
    state.counters["us_rows"] = built / static_cast<double>(frames) * 1e6;
    state.counters["us_world"] = world / static_cast<double>(frames) * 1e6;
    state.counters["us_copy"] = copied / static_cast<double>(frames) * 1e6;
    state.counters["us_identity"] = identity / static_cast<double>(frames) * 1e6;
    state.counters["ratio"] = identity > 0 ? built / identity : 0.0;
    state.counters["ratio_min"] = identity_min > 0 ? built_min / identity_min : 0.0;
    state.counters["rows"] = static_cast<double>(rows.size());
}
BENCHMARK(ObjectRowsFrame)->Unit(benchmark::kMicrosecond)->Iterations(2000);

std::vector<gw::scene::SceneInstance> bench_attachments(std::size_t n) {
    std::vector<gw::scene::SceneInstance> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        gw::scene::SceneInstance& a = out[i];
        switch (i % 5) {
            case 0: a.projectile_slot = gw::scene::ModelSlot{static_cast<std::uint16_t>(i % 40), 0}; break;
            case 1: a.pool_slot = gw::scene::PoolSlot{i % 30, static_cast<std::uint8_t>(i % 3 == 0 ? 2 : 0), 1}; break;
            case 2: a.script_bound = 1; break;
            case 3: a.light_flag = 1; break;
            default: a.detached = 1; break;
        }
        a.owner = static_cast<std::uint32_t>(i % 7);
    }
    return out;
}

void AttachmentClassesHit(benchmark::State& state) {
    gw::scene::Scene scene;
    scene.instances = bench_attachments(2000);
    benchmark::DoNotOptimize(scene.attachment_classes());
    const RowsClock::time_point start = RowsClock::now();
    std::uint64_t calls = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.attachment_classes());
        ++calls;
    }
    if (calls == 0) return;
    state.counters["us_hit"] = rows_seconds_since(start) / static_cast<double>(calls) * 1e6;
    state.counters["builds"] = static_cast<double>(scene.item_palette_cache.builds());
}
BENCHMARK(AttachmentClassesHit)->Unit(benchmark::kMicrosecond)->Iterations(100000);

void AttachmentClassesBuild(benchmark::State& state) {
    const std::vector<gw::scene::SceneInstance> attachments = bench_attachments(2000);
    const RowsClock::time_point start = RowsClock::now();
    std::uint64_t builds = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(gw::scene::classify_attachments(attachments));
        ++builds;
    }
    if (builds == 0) return;
    state.counters["us_build"] = rows_seconds_since(start) / static_cast<double>(builds) * 1e6;
}
BENCHMARK(AttachmentClassesBuild)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// 60 guards' characters spread over 40 zones in a row.
void CharacterLightsTick(benchmark::State& state) {
    gw::sim::Sim s;
    std::vector<gw::world::CelZone> zones(40);
    gw::world::CelGraph graph;
    for (std::size_t z = 0; z < zones.size(); ++z) {
        const float x = 10.0f * static_cast<float>(z);
        zones[z].box_min = {x, 0.0f, 0.0f};
        zones[z].box_max = {x + 10.0f, 10.0f, 10.0f};
        zones[z].colour_a = {static_cast<std::uint8_t>(z), 100, 200};
        graph.zone_cells.push_back(z);
    }
    s.drones.guards.resize(60);
    for (std::size_t g = 0; g < 60; ++g) {
        s.drones.guards[g].pos = {6.5f * static_cast<float>(g) + 1.0f, 1.0f, 5.0f};
        s.character_guards.push_back(g);
    }
    s.character_lights.assign(60, gw::sim::UNSET_LIGHT);
    double lights = 0, lookups = 0;
    std::uint64_t ticks = 0;
    for (auto _ : state) {
        RowsClock::time_point start = RowsClock::now();
        gw::sim::update_character_lights(s, zones, graph, std::uint64_t{3});
        lights += rows_seconds_since(start);
        benchmark::DoNotOptimize(s.character_lights.data());
        start = RowsClock::now();
        for (const gw::objects::Drone& guard : s.drones.guards)
            benchmark::DoNotOptimize(gw::world::cel_for_point(zones, s.drones.channels, guard.pos));
        lookups += rows_seconds_since(start);
        ++ticks;
    }
    if (ticks == 0) return;
    state.counters["us_lights"] = lights / static_cast<double>(ticks) * 1e6;
    state.counters["us_cel_for_point"] = lookups / static_cast<double>(ticks) * 1e6;
    state.counters["ratio"] = lookups > 0 ? lights / lookups : 0.0;
}
BENCHMARK(CharacterLightsTick)->Unit(benchmark::kMicrosecond)->Iterations(5000);

}  // namespace
