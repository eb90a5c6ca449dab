// The per-frame services of the level objects beside the guards: the music
// director's step, the casing ring and the aim ray against placed shapes.
//
// Targets: `MusicDirector::step` within 0.5 us, `Casings::step` (32 casings)
// within 1 us, `player_interactions` with 64 doors and 50 panels within 10 us,
// `objects_ray_hit` over 100 objects within 20 us and within 2x of a bare
// triangle loop over the same triangles in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "game/tick/music_director.hpp"
#include "game/tick/player_interactions.hpp"
#include "game/tick/tick.hpp"
#include "game/objects/casings.hpp"
#include "game/objects/shape_objects.hpp"
#include "game/objects/sound_events.hpp"
#include "support/game/objects/door_kit.hpp"
#include "support/game/objects/pick_kit.hpp"
#include "support/game/tick/tick_kit.hpp"

namespace {

using gw::Vec3;

// The same tracks and delays serve whichever level is passed in; only the level field differs, and
// the caller has to put the same id in cue 0.
gw::ai::MapMusic level_music(std::uint32_t level) {
    gw::ai::MapMusic m;
    m.action_tracks = {11, 14, 3};
    m.calm_tracks = {7, 9};
    m.level = level;
    m.bank = 7;
    m.start_track = 1;
    m.alarm_delay = 30;
    m.alarm_hold = 60;
    return m;
}

// Level 0x7000014's rule is the longest; cues change every frame.
void BM_MusicDirectorStep(benchmark::State& state) {
    gw::ai::MusicDirector d = gw::ai::MusicDirector::create({level_music(0x7000014)});
    d.music_cues[0] = 0x7000014;
    d.music_cues[1] = 1;
    // One step before the loop keeps the first one after creation out of the measured time.
    d.step(0);
    std::uint32_t frame = 0;
    for (auto _ : state) {
        // The three inputs change at different periods, so their combinations vary. Frame 0 gives
        // cue 2 = 2, cue 13 = 0 and step(11); frame 1 gives 0, 1 and step(7); frame 97 gives 2, 1
        // and step(7).
        d.music_cues[2] = (frame % 97 == 0) ? 2 : 0;
        d.music_cues[13] = static_cast<std::int32_t>(frame & 1);
        d.step(frame % 3 == 0 ? 11 : 7);
        // Nothing here consumes the commands, so the list is emptied once it passes 64 entries to
        // keep it from growing with the iteration count.
        if (d.commands.size() > 64) d.commands.clear();
        d.watch_commands.clear();
        ++frame;
        benchmark::DoNotOptimize(d.pending_track);
    }
}
BENCHMARK(BM_MusicDirectorStep);

void BM_CasingsStep(benchmark::State& state) {
    gw::objects::Casings ring;
    gw::Rng rng = gw::Rng::for_level(1);
    gw::objects::SoundEvents sounds;
    // Puts every slot of the ring back in flight. Assigning {} first wipes whatever earlier steps
    // left in the fields that are not set here. Casings start at height 2, above their landing
    // height of 0.5.
    auto refill = [&] {
        for (std::size_t i = 0; i < ring.items.size(); ++i) {
            gw::objects::Casing& c = ring.items[i];
            c = {};
            c.state = gw::objects::CASING_FLYING;
            c.position = {static_cast<float>(i), 2.0f, 0.0f};
            c.velocity = {0.01f, 0.02f, -0.01f};
            c.spin = {0.1f, 0.2f, 0.3f};
            c.landing_height = 0.5f;
            c.material = 5;
        }
    };
    refill();
    std::uint32_t frame = 0;
    for (auto _ : state) {
        ring.step(std::nullopt, 0.0f, {}, rng, sounds);
        // After every 200th step the casings are launched again and the gathered sounds dropped,
        // both untimed. Without this a long run would go on stepping the same casings from a
        // single launch, and its cost would depend on the number of iterations.
        if (++frame % 200 == 0) {
            state.PauseTiming();
            refill();
            sounds = {};
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(ring.items[0].position);
    }
}
BENCHMARK(BM_CasingsStep);

// 64 doors with use-picks and touch points and 50 panels along a corridor;
// the player stands among them, a few in reach.
void BM_PlayerInteractions(benchmark::State& state) {
    auto world = gw::test::flat_world();
    gw::ai::Drones d;
    gw::Level level = gw::test::door_level(64);
    // All 64 placements share this single key block through block = 0.
    const std::vector<std::vector<std::uint8_t>> blocks = {gw::test::key_block(gw::test::one_way_keys({0, 0, 0}))};
    std::vector<gw::Placement> placements;
    for (int i = 0; i < 64; ++i) {
        gw::test::DoorSpec s;
        s.kind_word = 0xDB;
        s.tags = {{gw::test::door_tag::KIND, 1}};
        s.key_count = 2;
        s.block = 0;
        placements.push_back(gw::test::door_placement(s));
    }
    d.doors = gw::objects::Doors::build(placements, blocks, level, 0);
    std::vector<gw::objects::UsePick> door_picks;
    for (std::size_t i = 0; i < d.doors.doors.size(); ++i) {
        // Doors run from x = -64 in steps of 2, on the +z side of the player's path. Door 32 lies
        // at x = 0.
        const Vec3 at{static_cast<float>(i) * 2.0f - 64.0f, 1.0f, 3.0f};
        gw::objects::Door& door = d.doors.doors[i];
        // An index into door_picks, which holds because each pass of this loop appends exactly one
        // pick. Skipping a door or reordering the picks would pair doors with the wrong ones.
        door.use_pick = static_cast<std::uint32_t>(i);
        door.use_point = at;
        door.touch_open = 1;
        door.touch_shape = 1;
        door.touch_point = {at.x, 0.0f, 6.0f};
        gw::objects::UsePick pick;
        pick.centre = at;
        pick.radius = 0.5f;
        door_picks.push_back(pick);
    }
    for (int i = 0; i < 50; ++i) {
        // Panels stand on the -z side, 2.5 apart from x = -60, so panel 24 is at x = 0.
        const Vec3 at{static_cast<float>(i) * 2.5f - 60.0f, 1.0f, -3.0f};
        gw::objects::Lock lock = gw::test::lock_at(at, 0.5f);
        lock.facing = {0, 0, 1};
        lock.key = static_cast<std::uint16_t>(i);
        d.locks.locks.push_back(lock);
        gw::objects::UsePick pick;
        pick.centre = at;
        pick.radius = 0.5f;
        pick.transform[3] = {at.x, at.y, at.z, 1.0f};
        // Locks and watcher picks are appended together, so entry i of both lists describes the
        // same panel.
        d.use_picks.watcher_picks.push_back(pick);
    }
    gw::ai::PanelBoard board;
    // One entry per panel, matching the lock keys 0 to 49 set above.
    board.code_known.assign(50, 0);
    const gw::ai::InteractionContext ctx{*world, nullptr, door_picks, {}};
    std::uint32_t frame = 0;
    for (auto _ : state) {
        // The player walks from x = -8 to 7.75 in steps of 0.25 and then starts over, so the doors
        // and panels in reach change over 64 frames.
        const float x = static_cast<float>(frame % 64) * 0.25f - 8.0f;
        gw::ai::player_interactions(d, board, ctx, {x, 1.6f, 0.0f}, {0, 0, 0.5f}, frame, {x, 0.0f, 0.0f}, std::nullopt);
        // Closing the pad and clearing the noises keeps one frame's result from carrying into the
        // next. The sound events are dropped only every 256 frames, which is four walks. These
        // resets are part of the measured time.
        d.locks.pad.state = gw::objects::KEYPAD_CLOSED;
        d.noises.clear();
        if (++frame % 256 == 0) d.sound_events = {};
        benchmark::DoNotOptimize(d.locks.pad.keypad);
    }
}
BENCHMARK(BM_PlayerInteractions);

// 100 objects of 24 triangles each, turned and spread over 60 units.
struct RayScene {
    std::unique_ptr<gw::world::World> world = gw::test::flat_world();
    std::vector<gw::objects::ShapeObject> objects;
    std::vector<std::array<Vec3, 3>> world_triangles;  // the same triangles placed, for the bare loop

    RayScene() {
        // The fixed seed gives both ray benchmarks the same triangles, although each builds its
        // own scene.
        gw::Rng rng = gw::Rng::for_level(9);
        auto unit = [&] { return static_cast<double>(rng.next_unit()); };
        // Centres each coordinate on zero: a draw of 0.75 gives 0.75 at scale 3 and 15 at scale
        // 60.
        auto point = [&](double scale) {
            return Vec3{static_cast<float>((unit() - 0.5) * scale), static_cast<float>((unit() - 0.5) * scale),
                        static_cast<float>((unit() - 0.5) * scale)};
        };
        std::vector<gw::world::Triangle> shape;
        for (int k = 0; k < 24; ++k) shape.push_back({point(3), point(3), point(3)});
        // Stored under id 1, the shape_id every object below carries, so all 100 objects share one
        // list of 24 triangles.
        world->model_triangles[1] = shape;
        for (int i = 0; i < 100; ++i) {
            const gw::Mat4 m = gw::test::rotation_translation(unit() * 6, unit() * 6, unit() * 6, point(60));
            gw::objects::ShapeObject o;
            // The first three rows of the matrix are the turned axes and row 3 is the translation.
            // place() below must follow the same layout, or the bare loop would test triangles
            // lying elsewhere than the objects.
            o.rotation = {Vec3{m[0][0], m[0][1], m[0][2]}, Vec3{m[1][0], m[1][1], m[1][2]},
                          Vec3{m[2][0], m[2][1], m[2][2]}};
            o.translation = {m[3][0], m[3][1], m[3][2]};
            o.shape_id = 1;
            objects.push_back(o);
            for (const gw::world::Triangle& t : shape) {
                auto place = [&](Vec3 p) {
                    return Vec3{((m[0][0] * p.x + m[1][0] * p.y) + m[2][0] * p.z) + m[3][0],
                                ((m[0][1] * p.x + m[1][1] * p.y) + m[2][1] * p.z) + m[3][1],
                                ((m[0][2] * p.x + m[1][2] * p.y) + m[2][2] * p.z) + m[3][2]};
                };
                world_triangles.push_back({place(t.a), place(t.b), place(t.c)});
            }
        }
    }
};

void BM_ObjectsRayHit(benchmark::State& state) {
    const RayScene scene;
    float k = 0.0f;
    for (auto _ : state) {
        const Vec3 dir{std::cos(k), 0.1f, std::sin(k)};
        benchmark::DoNotOptimize(gw::objects::objects_ray_hit(scene.objects, *scene.world, {0, 0, 0}, dir));
        // Turns the ray a little each iteration, about 628 to a full circle, so that the result is
        // not that of one lucky direction. The bare loop turns by the same step.
        k += 0.01f;
    }
}
BENCHMARK(BM_ObjectsRayHit);

// The yardstick: the same one-sided test over the same triangles already placed in the world.
void BM_BareTriangleLoop(benchmark::State& state) {
    const RayScene scene;
    float k = 0.0f;
    auto sub = [](Vec3 a, Vec3 b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; };
    auto dot = [](Vec3 a, Vec3 b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; };
    auto cross = [](Vec3 a, Vec3 b) {
        return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    };
    for (auto _ : state) {
        // The same direction as in the object benchmark, stretched by 50, so that tt from 0 to 1
        // covers the whole segment. A hit on the plane x = 10 at k = 0 gives tt = 10 / 50 = 0.2.
        const Vec3 d{std::cos(k) * 50.0f, 0.1f * 50.0f, std::sin(k) * 50.0f};
        // Above any accepted tt, so a value still at 2 means no hit.
        float best = 2.0f;
        for (const auto& t : scene.world_triangles) {
            const Vec3 e1 = sub(t[1], t[0]), e2 = sub(t[2], t[0]);
            // Skips triangles facing away from the ray or parallel to it. As det is the negative
            // of this product, it is positive for those that remain, which keeps the divisions
            // below from meeting a zero apart from rounding.
            if (dot(cross(e1, e2), d) >= 0.0f) continue;
            const Vec3 p = cross(d, e2);
            const float det = dot(e1, p);
            // The ray starts at the origin, so this is the start point relative to the first
            // corner.
            const Vec3 w = sub(Vec3{}, t[0]);
            const float u = dot(w, p) / det;
            const Vec3 q = cross(w, e1);
            const float v = dot(d, q) / det, tt = dot(e2, q) / det;
            // u and v place the hit within the triangle, and u + v <= 1 cuts off the far half of
            // the parallelogram. The nearest hit wins, whatever the order of the triangles.
            if (u >= 0 && u <= 1 && v >= 0 && u + v <= 1 && tt >= 0 && tt <= 1 && tt < best) best = tt;
        }
        benchmark::DoNotOptimize(best);
        k += 0.01f;
    }
}
BENCHMARK(BM_BareTriangleLoop);

}  // namespace
