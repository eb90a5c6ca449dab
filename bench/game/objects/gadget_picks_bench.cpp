// The view-ray picks of the player tick: the use-object pick over a level's
// worth of use objects, and the lock pick beside the one world ray it casts.
//
// Targets: use_object_ray_pick over 100 objects within 20 us; lock_pick with
// 50 locks within 1.3x of one World::cast_ray of the same ray (GW_DECPICK_DEBUG unset),
// in the usual frame and in the dearest, where a lock within reach needs the ray.
#include <cstdint>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "game/objects/gadget_picks.hpp"
#include "game/world/world.hpp"
#include "support/game/objects/pick_kit.hpp"
#include "support/game/world/world_fixture.hpp"

namespace {

using gw::Vec3;
using namespace gw::objects;

// A 40 x 8 x 40 room seen from inside with a floor grid and crates: about 900
// triangles; `clutter` adds 120 clumps of 16 shards across the middle, as
// furnished rooms have, about 2,800 triangles in all.
std::unique_ptr<gw::world::World> room_world(bool clutter = false) {
    gw::test::LevelFixture f;
    f.add_part(1, "main");
    gw::test::Triangles t = gw::test::box({-20, 0, -20}, {20, 8, 20}, gw::test::Facing::Inside);
    gw::test::append(t, gw::test::floor_grid({-19, 0.0625f, -19}, 19, 19, 2));
    for (int k = 0; k < 20; ++k) {
        const float x = static_cast<float>(k % 5) * 6 - 14, z = static_cast<float>(k / 5) * 6 - 10;
        gw::test::append(t, gw::test::box({x, 0, z}, {x + 1, 1, z + 1}, gw::test::Facing::Outside));
    }
    for (int k = 0; clutter && k < 120; ++k) {
        const Vec3 at{static_cast<float>(k % 12) * 3 - 18, 0.5f + static_cast<float>(k % 5),
                      static_cast<float>(k / 12) * 3 - 15};
        gw::test::append(
            t, gw::test::soup(static_cast<std::uint64_t>(k) + 1,
                              {.count = 16, .min = at, .max = {at.x + 1, at.y + 1, at.z + 1}, .max_edge = 0.5f}));
    }
    f.add_placed(0, f.add_object(0, {"ROOM", 1, 0, t}), 0x8001, gw::test::identity_transform());
    return std::move(*gw::world::World::build(f.level(), f.instances(), std::nullopt));
}

// 100 boxes of 12 triangles along the view ray's side, every one near enough
// to the ray for its triangles to be tested; the ray meets a few of them.
void BM_UseObjectRayPick100(benchmark::State& state) {
    auto world = room_world();
    gw::test::add_pick_model(*world, 0x0600'0001u,
                             gw::test::box({-0.4f, -0.4f, -0.4f}, {0.4f, 0.4f, 0.4f}, gw::test::Facing::Outside));
    std::vector<UseObject> objects;
    for (int k = 0; k < 100; ++k) {
        const Vec3 at{-18.0f + static_cast<float>(k) * 0.36f, 1.5f + static_cast<float>(k % 3) * 0.5f,
                      static_cast<float>(k % 7) * 0.3f - 0.9f};
        objects.push_back(
            gw::test::pickable(0x0600'0001u, at, 0.8f, gw::test::rotation_translation(0.1 * k, 0.2 * k, 0.05 * k, at)));
    }
    const Vec3 origin{-19.0f, 2.0f, 0.0f};
    const Vec3 direction{1.0f, 0.0f, 0.0f};
    for (auto _ : state) benchmark::DoNotOptimize(use_object_ray_pick(objects, origin, direction, *world));
}
BENCHMARK(BM_UseObjectRayPick100);

struct LockScene {
    std::unique_ptr<gw::world::World> world;
    std::vector<Lock> locks;
    Vec3 origin{-15.0f, 1.6f, 0.5f};
    Vec3 direction{0.8f, 0.05f, 0.6f};
    // Locks along the walls, every one rejected by the ray or the sphere test;
    // `in_reach` moves one onto the ray 0.6 units ahead, within the player's
    // reach, so the world ray has to be cast for it.
    LockScene(bool clutter, bool in_reach) : world(room_world(clutter)) {
        for (int k = 0; k < 50; ++k)
            locks.push_back(gw::test::lock_at({-18.0f + static_cast<float>(k) * 0.7f, 1.0f + static_cast<float>(k % 4),
                                               static_cast<float>(k % 9) * 2.0f - 8.0f},
                                              0.3f, static_cast<std::uint16_t>(k % 3)));
        if (in_reach)
            locks[25].centre = {origin.x + 0.6f * direction.x, origin.y + 0.6f * direction.y,
                                origin.z + 0.6f * direction.z};
    }
};

// The usual frame: no lock on the ray within reach, so no world ray is cast.
void BM_LockPick50(benchmark::State& state) {
    const LockScene s(state.range(0) != 0, false);
    for (auto _ : state) benchmark::DoNotOptimize(lock_pick(s.origin, s.direction, s.origin, s.locks, *s.world, 2.0f));
}
BENCHMARK(BM_LockPick50)->Arg(0)->Arg(1);  // the sparse room, the cluttered one

// The dearest frame: a lock on the ray within reach, so the world ray is cast
// as well; what the locks add is the difference to the ray alone.
void BM_LockPick50InReach(benchmark::State& state) {
    const LockScene s(state.range(0) != 0, true);
    for (auto _ : state) {
        const LockPickResult pick = lock_pick(s.origin, s.direction, s.origin, s.locks, *s.world, 2.0f);
        if (pick.index != 25) state.SkipWithError("the lock in reach was not chosen");
        benchmark::DoNotOptimize(pick);
    }
}
BENCHMARK(BM_LockPick50InReach)->Arg(0)->Arg(1);  // the sparse room, the cluttered one

// The yardstick: the world ray lock_pick casts, alone.
void BM_LockPickRayAlone(benchmark::State& state) {
    const LockScene s(state.range(0) != 0, false);
    const Vec3 end{s.origin.x + 50.0f * s.direction.x, s.origin.y + 50.0f * s.direction.y,
                   s.origin.z + 50.0f * s.direction.z};
    for (auto _ : state) benchmark::DoNotOptimize(s.world->cast_ray(s.origin, end, true, false, false));
}
BENCHMARK(BM_LockPickRayAlone)->Arg(0)->Arg(1);  // the sparse room, the cluttered one

}  // namespace
