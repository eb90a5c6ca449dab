// The four steps after a guard's brain (firing, body animation, animation
// events, collision handler) over many guards walking on two ground materials
// (footsteps with dust, prints and landings), and one 8-pellet shot.
//
// Targets: the per-guard cost at 256 guards within 1.3x of that at 16 (the
// steps touch only their own guard); an 8-pellet guard shot from
// `build_shot_bullets` within 3x the cost of eight `apply_random_spread` calls
// measured in the same run.
#include <benchmark/benchmark.h>

#include <bit>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/rng.hpp"
#include "formats/exe/exe_tables.hpp"
#include "formats/exe/weapon.hpp"
#include "game/ai/body/guard_anim.hpp"
#include "game/ai/body/guard_collision.hpp"
#include "game/ai/body/guard_events.hpp"
#include "game/shots/guard_fire.hpp"
#include "game/ai/states/states.hpp"
#include "game/objects/guard_scans.hpp"
#include "game/tick/tick.hpp"
#include "game/world/world.hpp"
#include "support/game/ai/body/foot_kit.hpp"
#include "support/game/world/geometry_kit.hpp"

namespace {

using namespace gw::ai;
using gw::Vec3;

struct NoBrain final : StateHandlers {
    // Answers true to every state message and leaves the guard untouched, so no state logic adds
    // to the time of the four steps.
    bool state_code(Guard&, const TickRefs&, gw::Rng&, std::uint32_t, DroneState, DroneMsg) const override {
        return true;
    }
};

// Both feet 1.0 below the origin, so every step on a material leaves a print.
struct Feet final : GuardSetup {
    // Builds a fresh vector on every call, and that allocation is part of the measured cost. Only
    // parts 51 and 55 are placed, 0.15 to either side of the guard; 55 is also the last index, so
    // the list can't be shorter than 56. Row 3 of each matrix holds the translation.
    std::optional<std::vector<gw::Mat4>> resolve_parts(const Drone& g, const TickRefs&) override {
        std::vector<gw::Mat4> parts(56, gw::test::identity_transform());
        parts[51][3] = {g.pos.x + 0.15f, g.pos.y - 0.95f, g.pos.z, 1.0f};
        parts[55][3] = {g.pos.x - 0.15f, g.pos.y - 0.95f, g.pos.z, 1.0f};
        return parts;
    }
};

gw::WeaponRecord gun(std::uint8_t pellets) {
    gw::WeaponRecord r{};
    // Writes the least significant byte first: 60.0f has the bits 0x42700000, so bytes 0x1C to
    // 0x1F become 00, 00, 70, 42.
    const auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (std::size_t i = 0; i < 4; ++i) r[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    r[0x18] = pellets;
    put32(0x1C, std::bit_cast<std::uint32_t>(60.0f));
    put32(0x20, std::bit_cast<std::uint32_t>(1.5f));
    put32(0x24, std::bit_cast<std::uint32_t>(10.0f));
    r[0x2C] = 4;
    r[0x40] = 3;
    return r;
}

// `refs` holds raw pointers to the other members, so a Steps must stay where it was built: a copy
// or a move would leave them pointing into the old object.
struct Steps {
    gw::WeaponTable weapons;
    gw::TuningTable tuning;
    NoBrain brain;
    Feet feet;
    std::unique_ptr<gw::world::World> world = gw::test::striped_floor({{-40.0f, 8.0f, 13}, {8.0f, 40.0f, 5}}, -1.0f);
    std::array<SurfaceRow, 64> surfaces{};
    Drones d;
    TickRefs refs;
    PlayerView view;

    explicit Steps(std::int64_t guards) {
        // Eight rows make index 5 valid, which is the weapon each guard holds below.
        weapons.weapons.resize(8);
        weapons.weapons[5] = gun(1);
        tuning.DroneFiring_Accuracy_Normal = 1.0f;
        refs.weapons = &weapons;
        refs.tuning = &tuning;
        refs.state_handlers = &brain;
        refs.world = world.get();
        // Rows 13 and 5 match the material numbers of the two floor stripes; the other rows stay
        // zeroed.
        surfaces[13] = gw::test::ground_row(1300, 0x2000300, 0x2000301, 1310);
        surfaces[5] = gw::test::ground_row(500, 0x2000200, 0x2000201, 510);
        refs.surfaces = &surfaces;
        refs.setup = &feet;
        view.capsule_top = {0.0f, 1.8f, 0.0f};
        view.capsule_radius = 0.3f;
        for (std::int64_t i = 0; i < guards; ++i) {
            gw::objects::Drone g;
            g.in_play = 1;
            g.awake = 1;
            g.drawn = 1;
            g.body_kind = 4;
            g.held_weapon = 5;
            // Large enough that a long run doesn't empty it, which would change the work partway
            // through.
            g.clip = 1 << 30;
            g.aim_ready = 1;
            g.seen_ticks = 1000;
            g.dist_to_player = 8.0f;
            // Rows of sixteen, one unit apart: guard 17 stands at x = 1, z = 9.
            g.pos = {static_cast<float>(i % 16), 0.0f, 8.0f + static_cast<float>(i / 16)};
            g.aim_point = {0.0f, 1.0f, 0.0f};
            g.anim_present = 1;
            g.anim_rate = 1.0f;
            g.homing = 1;
            g.homing_on = 1;
            g.home_point = {0.0f, 0.0f, 0.0f};
            g.home_speed = 1.0f;
            d.guards.push_back(g);
        }
    }
    void tick() {
        ++d.frame;
        // Adding the index to the frame staggers the guards, so with 16 of them two get a foot
        // event on each tick, not all 16 on every eighth. Each guard's events alternate between 1
        // and 4.
        for (std::uint64_t i = 0; i < d.guards.size(); ++i) {
            // A step every eighth tick, a landing every 64th.
            if ((d.frame + i) % 8 == 0) d.guards[i].foot_events.push_back((d.frame / 8) % 2 == 0 ? 1 : 4);
            // A multiple of 64 is also one of 8, so a landing always comes with a step.
            if ((d.frame + i) % 64 == 0) d.guards[i].ground_sounds = 1;
            guard_fire_step(d, refs, view, i);
            guard_anim_step(d, refs, i);
            guard_anim_events_step(d, refs, i);
            guard_collision_step(d, refs, view, i);
        }
        // These lists are shared by all the guards. Emptied each tick, they can't grow with the
        // number of iterations and make later ticks dearer.
        d.shots.clear();
        d.noises.clear();
        d.dynamic_lights.lights.clear();
        d.sound_events = {};
        d.particles.particles.clear();
    }
};

void BM_GuardSteps(benchmark::State& state) {
    Steps s(state.range(0));
    for (auto _ : state) s.tick();
    // Compare the guard counts by this rate: 1.3x the cost per guard is about 77% of the rate at
    // 16.
    state.SetItemsProcessed(state.iterations() * state.range(0));  // items/s: guards per second
}
BENCHMARK(BM_GuardSteps)->Arg(16)->Arg(64)->Arg(256);

void BM_EightPelletShot(benchmark::State& state) {
    gw::WeaponTable weapons;
    weapons.weapons.resize(8);
    weapons.weapons[5] = gun(8);
    gw::Rng rng = gw::Rng::for_level(1);
    const gw::objects::GuardShot shot{{0.3f, 0.1f, 1.0f}, {0.0f, 1.0f, 0.0f}, 5,
                                      gw::objects::guard_shot_spread(weapons, 5, 1.0f), 0, 0, 8};
    std::vector<gw::objects::Shot> made;
    // Reserved ahead, and `clear` keeps the capacity, so the eight bullets need no allocation
    // inside the timed loop.
    made.reserve(8);
    for (auto _ : state) {
        made.clear();
        gw::objects::build_shot_bullets(shot, weapons, rng, made);
        benchmark::DoNotOptimize(made.data());
    }
}
BENCHMARK(BM_EightPelletShot);

// One iteration makes all eight calls, so its time compares directly with one iteration of the
// shot, which uses the same direction and seed.
void BM_EightSpreads(benchmark::State& state) {
    gw::Rng rng = gw::Rng::for_level(1);
    const Vec3 dir{0.3f, 0.1f, 1.0f};
    for (auto _ : state)
        for (int k = 0; k < 8; ++k) benchmark::DoNotOptimize(gw::apply_random_spread(dir, 10.0f, rng));
}
BENCHMARK(BM_EightSpreads);

}  // namespace
