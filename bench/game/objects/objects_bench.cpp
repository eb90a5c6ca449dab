// The level objects' per-tick work: key-path samples, the doors' contact step
// and the frame's sound commands.
//
// Targets: KeyPath::sample with the spline at 10M samples per second or more
// (reported beside Eigen's slerp plus a float spline on the same keys);
// Doors::step for 64 doors and 33 mostly distant actors within 30 us;
// build_commands for 256 positional voices within 10 us.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#if defined(GW_HAVE_EIGEN)
#include <Eigen/Geometry>
#endif

#include "core/channels.hpp"
#include "game/objects/doors.hpp"
#include "game/objects/key_path.hpp"
#include "game/objects/sound_events.hpp"
#include "support/game/objects/door_kit.hpp"

namespace {

using gw::Quat;
using gw::Vec3;
using namespace gw::objects;

// The fixed seed gives the spline benchmark and its Eigen yardstick the same keys. prepare() runs
// once, after the last key is in and outside the timed loops.
KeyPath random_path(std::size_t keys) {
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    KeyPath path;
    for (std::size_t k = 0; k < keys; ++k) {
        // Braces evaluate left to right, so the draws land in x, y, z, w order; function arguments
        // would not promise that.
        Quat q{unit(random), unit(random), unit(random), unit(random)};
        // Dividing by the length makes each rotation a unit quaternion, which Eigen's slerp needs.
        const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        path.keys.push_back(
            {{q.x / n, q.y / n, q.z / n, q.w / n}, {unit(random) * 10, unit(random), unit(random) * 10}});
    }
    path.prepare();
    return path;
}

void BM_KeyPathSampleSpline(benchmark::State& state) {
    const KeyPath path = random_path(8);
    float t = 0.0f;
    for (auto _ : state) {
        auto m = path.sample(0, 7, t, true);
        benchmark::DoNotOptimize(m);
        t += 0.0137f;
        // Subtracting 7 instead of resetting to 0 keeps the overshoot, so successive passes sample
        // different points. One pass over the seven segments takes about 511 samples.
        if (t > 7.0f) t -= 7.0f;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_KeyPathSampleSpline);

#if defined(GW_HAVE_EIGEN)
// The same work with Eigen: slerp of the two keys, a float Catmull-Rom and the matrix.
void BM_EigenSlerpSpline(benchmark::State& state) {
    const KeyPath path = random_path(8);
    std::vector<Eigen::Quaternionf> q;
    std::vector<Eigen::Vector3f> p;
    for (const PathKey& k : path.keys) {
        // Eigen's quaternion constructor takes w first, unlike the x, y, z, w order of Quat.
        q.emplace_back(k.rotation.w, k.rotation.x, k.rotation.y, k.rotation.z);
        p.emplace_back(k.position.x, k.position.y, k.position.z);
    }
    float t = 0.0f;
    for (auto _ : state) {
        // Splits t into a segment and a fraction: 3.25 gives i = 3 and s = 0.25, blending keys 3
        // and 4 with 2 and 5 as outer points.
        const int i = std::min(static_cast<int>(t), 7);
        const float s = t - static_cast<float>(i);
        // Takes a signed index because i - 1 is -1 in the first segment. Clamping repeats the end
        // keys there and past key 7.
        auto at = [&](int k) { return static_cast<std::size_t>(std::clamp(k, 0, 7)); };
        const Eigen::Vector3f &p0 = p[at(i - 1)], &p1 = p[at(i)], &p2 = p[at(i + 1)], &p3 = p[at(i + 2)];
        // The curve passes through its keys: s = 0 leaves p1 and s = 1 leaves p2.
        const Eigen::Vector3f pos =
            0.5f * (2.0f * p1 + (p2 - p0) * s + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * s * s +
                    (3.0f * p1 - p0 - 3.0f * p2 + p3) * s * s * s);
        // Identity supplies the bottom row 0 0 0 1, which the two block writes below leave alone.
        Eigen::Matrix4f m = Eigen::Matrix4f::Identity();
        m.block<3, 3>(0, 0) = q[at(i)].slerp(s, q[at(i + 1)]).toRotationMatrix();
        m.block<3, 1>(0, 3) = pos;
        benchmark::DoNotOptimize(m);
        t += 0.0137f;
        if (t > 7.0f) t -= 7.0f;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_EigenSlerpSpline);
#endif

void BM_DoorsStep(benchmark::State& state) {
    // 64 two-way doors in a row, 4 m apart; 33 actors, three of them at doors.
    gw::Level level = gw::test::door_level(64);
    std::vector<std::vector<std::uint8_t>> blocks;
    std::vector<gw::Placement> placements;
    for (std::size_t d = 0; d < 64; ++d) {
        const Vec3 hinge{static_cast<float>(d) * 4.0f, 0, 0};
        // One key block is pushed per door, so index d in `blocks` matches the spec.block set
        // below.
        blocks.push_back(gw::test::key_block(gw::test::swing_keys(hinge)));
        gw::test::DoorSpec spec;
        spec.tags = {{gw::test::door_tag::KIND, 0}};
        spec.key_count = 3;
        spec.block = static_cast<std::uint16_t>(d);
        spec.entity_index = static_cast<std::uint16_t>(d);
        spec.position = hinge;
        placements.push_back(gw::test::door_placement(spec));
    }
    Doors doors = Doors::build(placements, blocks, level, 0);
    ModelTriangles models;
    for (std::size_t d = 0; d < 64; ++d) {
        std::vector<gw::world::Triangle> panel;
        // Six strips of two triangles make a panel 1 wide and 2.1 high at z = 0, starting at the
        // origin and not at the door's hinge.
        for (int k = 0; k < 6; ++k) {
            const float y = static_cast<float>(k) * 0.35f;
            panel.push_back({{0, y, 0}, {1, y, 0}, {1, y + 0.35f, 0}});
            panel.push_back({{0, y, 0}, {1, y + 0.35f, 0}, {0, y + 0.35f, 0}});
        }
        // The key is the top bit plus the door's entity_index: door 5 is 0x80000005.
        models[0x80000000u | static_cast<std::uint32_t>(d)] = panel;
    }
    const gw::test::NearCornerShapeTest test;
    std::vector<DoorActor> actors;
    for (std::size_t a = 0; a < 33; ++a) {
        // The first three stand at x 0.5, 20.5 and 40.5, just beside the hinges of doors 0, 5 and
        // 10. The rest have z from 33 to 62, far from the row at z = 0.
        const Vec3 p = a < 3 ? Vec3{static_cast<float>(a) * 20.0f + 0.5f, 1, 0.4f}
                             : Vec3{static_cast<float>(a) * 7.0f, 1, 30.0f + static_cast<float>(a)};
        actors.push_back({p,
                          {p.x + 0.1f, p.y, p.z},
                          0.3f,
                          {p.x, p.y + 0.5f, p.z},
                          {p.x, p.y - 0.5f, p.z},
                          0.3f,
                          p,
                          static_cast<std::uint8_t>(a == 0 ? 1 : 0),
                          1});
    }
    gw::Channels channels;
    std::uint32_t frame = 0;
    for (auto _ : state) {
        auto sounds = doors.step(actors, channels, ++frame, DoorShapes{models, test});
        benchmark::DoNotOptimize(sounds);
        doors.sync_groups();
        // Clearing the cooldowns keeps one tick's wait from carrying into the next step. This loop
        // and sync_groups are inside the timed region, so their cost is part of the figure.
        for (Door& d : doors.doors) d.cooldown = 0;
    }
}
BENCHMARK(BM_DoorsStep)->Unit(benchmark::kMicrosecond);

void BM_BuildCommands256(benchmark::State& state) {
    SoundEvents events;
    // The voices stand at x 0 to 255 with the listener at the origin, so only the first 20 are
    // nearer than 20 units.
    for (std::uint32_t i = 0; i < 256; ++i) events.play_at(100 + i, {static_cast<float>(i), 1, 2}, SoundRange{1, 20});
    std::vector<gw::SfxOutput> table(1549);
    const std::array<Vec3, 4> listener{Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}};
    // Reports every voice as still playing, so none looks finished between passes.
    auto playing = [](std::uint32_t) { return true; };
    events.build_commands(table, listener, playing);  // start them all
    for (auto _ : state) {
        // Drops the previous pass's commands, on the first pass those of the untimed start above,
        // so they do not pile up.
        events.commands.clear();
        events.build_commands(table, listener, playing);
        benchmark::DoNotOptimize(events.commands.data());
    }
}
BENCHMARK(BM_BuildCommands256)->Unit(benchmark::kMicrosecond);

}  // namespace
