// The aim line, the aim assist, the floating mines and the channel movers.
//
// Targets: trace_segment past 64 guards, 16 scripted actors and 32 doors
// within 25 us and within 3x the level's own test of the same segment (the
// fair form of that yardstick, BM_TraceSegmentBareTargets, adds the bare
// tests of the same targets);
// aim_assist over 64 guards within 1.3x their 64 line-of-sight tests; the
// world objects' phase with 100 mines and 64 guards within 15 us; 200 movers
// within 40 us.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "game/tick/tick_passes.hpp"
#include "game/tick/world_objects.hpp"
#include "game/player/aim.hpp"
#include "game/objects/channel_movers.hpp"
#include "game/world/world.hpp"
#include "support/game/tick/tick_kit.hpp"

namespace {

using namespace gw;

ai::BodyBox guard_box(const ai::Drone& g) {
    ai::BodyBox b;
    b.axes = {Vec3{1.0f, 0.0f, 0.0f}, Vec3{0.0f, 1.0f, 0.0f}, Vec3{0.0f, 0.0f, 1.0f}};
    b.centre = {g.pos.x, g.pos.y + 1.0f, g.pos.z};
    b.half = {0.3f, 0.9f, 0.3f};
    return b;
}

class BoxSetup : public ai::GuardSetup {
public:
    std::vector<ai::BodyBox> body_boxes(const ai::Drone& g, const ai::TickRefs& /*refs*/) override {
        return {guard_box(g)};
    }
    // As the game's set-up does: the boxes go into the caller's buffer. They
    // are laid out beforehand, as the yardstick's are, and copied as a range
    // (one block copy), so the trace is timed and not this stand-in: a box
    // made or copied field by field per call is written in pieces and read
    // back whole, and each such read waits for the stores (more than the
    // box test itself costs).
    void body_boxes_into(const ai::Drone& g, const ai::TickRefs& /*refs*/, std::vector<ai::BodyBox>& out) override {
        const auto i = static_cast<std::size_t>(&g - first);
        if (i >= laid_out.size()) {
            out.assign(1, guard_box(g));
            return;
        }
        const auto at = laid_out.begin() + static_cast<std::ptrdiff_t>(i);
        out.assign(at, at + 1);
    }
    void lay_out(const std::vector<ai::Drone>& guards) {
        first = guards.data();
        laid_out.clear();
        for (const ai::Drone& g : guards) laid_out.push_back(guard_box(g));
    }
    std::optional<std::vector<Mat4>> resolve_parts(const ai::Drone& g, const ai::TickRefs&) override {
        Mat4 m = test::identity_transform();
        m[3] = {g.pos.x, g.pos.y + 1.2f, g.pos.z, 1.0f};
        return std::vector<Mat4>{m, m, m};
    }

private:
    const ai::Drone* first = nullptr;
    std::vector<ai::BodyBox> laid_out;
};

struct Scene {
    std::unique_ptr<test::TickLevel> level = test::empty_level_refs();
    BoxSetup setup;
    TuningTable tuning{};
    ai::Drones d;
    Scene() {
        level->refs.setup = &setup;
        tuning.Autoaim_Angle_H = 0.2f;
        tuning.Autoaim_Angle_V = 0.2f;
        tuning.Autoaim_Range = 40.0f;
        tuning.Autoaim_LockOnMul = 1.5f;
        tuning.Autoaim_EasyMul = tuning.Autoaim_NormalMul = tuning.Autoaim_HardMul = 1.0f;
        level->refs.tuning = &tuning;
        for (int i = 0; i < 64; ++i) {
            d.guards.push_back(test::guard_at(
                {static_cast<float>(i % 8) * 3.0f - 12.0f, 0.0f, 8.0f + static_cast<float>(i / 8) * 3.0f}));
            d.guards.back().drawn = 1;
        }
        setup.lay_out(d.guards);
        for (int i = 0; i < 16; ++i) {
            script::ActorEntity a;
            a.id = 0x700 + static_cast<std::uint32_t>(i);
            a.matrix[3] = {static_cast<float>(i) - 8.0f, 1.0f, 5.0f, 1.0f};
            d.script_scene.entities.push_back({a});
            script::ScriptObject o;
            script::ScriptPlayer p;
            script::StreamState s;
            s.entity = static_cast<std::uint64_t>(i);
            s.role = script::ROLE_ACTOR;
            p.streams.push_back(s);
            o.slots[0] = p;
            d.scripted_objects.push_back(o);
        }
        for (int i = 0; i < 32; ++i) {
            objects::Door door;
            door.glist = 0x900;
            door.transform = test::identity_transform();
            door.transform[3] = {static_cast<float>(i) - 16.0f, 0.0f, 30.0f, 1.0f};
            door.sph_r = 1.0f;
            d.doors.doors.push_back(door);
        }
    }
};

void BM_TraceSegment(benchmark::State& state) {
    Scene s;
    const Vec3 a{0.0f, 1.6f, 0.0f}, b{3.0f, 1.2f, 60.0f};
    for (auto _ : state) benchmark::DoNotOptimize(script::trace_segment(s.d, s.level->refs, a, b, false));
}
BENCHMARK(BM_TraceSegment);

void BM_TraceSegmentLevelOnly(benchmark::State& state) {
    Scene s;
    const world::World& w = *s.level->world;
    const Vec3 a{0.0f, 1.6f, 0.0f}, b{3.0f, 1.2f, 60.0f};
    for (auto _ : state) benchmark::DoNotOptimize(w.first_hit_from_cell(w.cell_of_point(a), a, b));
}
BENCHMARK(BM_TraceSegmentLevelOnly);

// A fair yardstick for the trace: the level's test above runs on an empty
// level and so costs almost nothing, while the trace must also test every
// target. This is that least work, with the targets laid out beforehand: the
// level's test, then the bare primitives against the same 16 actor spheres,
// 32 door spheres and 64 guard boxes (no lists, no lookups, no posing).
void BM_TraceSegmentBareTargets(benchmark::State& state) {
    Scene s;
    const world::World& w = *s.level->world;
    const Vec3 a{0.0f, 1.6f, 0.0f}, b{3.0f, 1.2f, 60.0f};
    const Vec3 dir{b.x - a.x, b.y - a.y, b.z - a.z};
    struct Sphere {
        Vec3 centre;
        float radius;
    };
    std::vector<Sphere> spheres;
    for (const script::ScriptEntity& e : s.d.script_scene.entities)
        if (const script::ActorEntity* actor = e.get<script::ActorEntity>())
            spheres.push_back({{actor->matrix[3][0], actor->matrix[3][1], actor->matrix[3][2]}, 0.1f});
    for (const objects::Door& door : s.d.doors.doors)
        spheres.push_back({transform_point(door.transform, door.local_centre), door.sph_r});
    std::vector<ai::BodyBox> boxes;
    for (const ai::Drone& g : s.d.guards) boxes.push_back(guard_box(g));
    const auto near = [&](const Sphere& sp) {
        const float len2 = (dir.x * dir.x + dir.y * dir.y) + dir.z * dir.z;
        const Vec3 o{sp.centre.x - a.x, sp.centre.y - a.y, sp.centre.z - a.z};
        const float u = std::clamp(((o.x * dir.x + o.y * dir.y) + o.z * dir.z) / len2, 0.0f, 1.0f);
        const Vec3 off{o.x - dir.x * u, o.y - dir.y * u, o.z - dir.z * u};
        return (off.x * off.x + off.y * off.y) + off.z * off.z <= sp.radius * sp.radius;
    };
    for (auto _ : state) {
        float best = w.first_hit_from_cell(w.cell_of_point(a), a, b).value_or(1.0f);
        for (const Sphere& sp : spheres) benchmark::DoNotOptimize(near(sp));
        for (const ai::BodyBox& box : boxes)
            if (const std::optional<float> t = script::segment_body_box_fraction(a, dir, box);
                t && script::accept_contact(*t, best))
                best = *t;
        benchmark::DoNotOptimize(best);
    }
}
BENCHMARK(BM_TraceSegmentBareTargets);

void BM_AimAssist64Guards(benchmark::State& state) {
    Scene s;
    for (auto _ : state)
        benchmark::DoNotOptimize(script::aim_assist(s.d, s.level->refs, {0.0f, 1.6f, 0.0f}, {0.0f, 0.0f, 1.0f}, 2));
}
BENCHMARK(BM_AimAssist64Guards);

void BM_SightLines64Guards(benchmark::State& state) {
    Scene s;
    for (auto _ : state)
        for (const ai::Drone& g : s.d.guards)
            benchmark::DoNotOptimize(
                s.level->world->segment_clear({0.0f, 1.6f, 0.0f}, {g.pos.x, 1.2f, g.pos.z}, 14, {}, false));
}
BENCHMARK(BM_SightLines64Guards);

void BM_WorldObjects100Mines64Guards(benchmark::State& state) {
    Scene s;
    for (int i = 0; i < 100; ++i) {
        objects::TriangleObject m;
        const float x = static_cast<float>(i % 10) * 5.0f - 25.0f, z = static_cast<float>(i / 10) * 5.0f - 40.0f;
        m.triangles = {{Vec3{x, 0.0f, z}, Vec3{x, 1.0f, z}, Vec3{x, 0.5f, z + 1.0f}}};
        m.box_min = {x, 0.0f, z};
        m.box_max = {x, 1.0f, z + 1.0f};
        m.position = {x, 0.5f, z + 0.5f};
        m.value3 = 0.05f;
        m.value4 = 0.2f;
        s.d.triangle_objects.objects.push_back(m);
    }
    const ai::TickArgs a{s.level->refs, s.level->view, nullptr};
    for (auto _ : state) {
        ai::world_objects_phase(s.d, a);
        ++s.d.frame_counter;
    }
}
BENCHMARK(BM_WorldObjects100Mines64Guards);

void BM_ChannelMovers200(benchmark::State& state) {
    objects::PathMovers movers;
    for (int i = 0; i < 200; ++i) {
        objects::PathObject m;
        for (int k = 0; k < 4; ++k)
            m.keys.keys.push_back({Quat{}, Vec3{static_cast<float>(k), 0.0f, static_cast<float>(i)}});
        m.keys.prepare();
        m.rate = 60 + static_cast<std::uint32_t>(i % 7);
        m.state = i % 2 == 0 ? script::MOVER_LOOP : script::MOVER_ONCE;
        m.stop_time = 100.0f;
        m.smooth = i % 3 == 0;
        movers.movers.push_back(m);
    }
    Channels channels;
    std::uint32_t frame = 0;
    for (auto _ : state) {
        script::channel_movers_step(movers, channels, {}, ++frame);
        benchmark::DoNotOptimize(movers.movers.data());
    }
}
BENCHMARK(BM_ChannelMovers200);

}  // namespace
