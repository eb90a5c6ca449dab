// The level's per-frame answer to Kade through the scene's own step: a door
// that opens at a touch opens when Kade walks into it, with its sound; a
// monitor Kade's eye reaches switches to its first camera; a trigger that
// Kade's eye reaches is touched in the same tick.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/objects/doors.hpp"
#include "game/sim/sim.hpp"
#include "game/world/body.hpp"
#include "scene/scene.hpp"
#include "scene/scene_step.hpp"
#include "support/game/objects/door_kit.hpp"
#include "support/game/objects/pick_kit.hpp"
#include "support/game/objects/trigger_kit.hpp"
#include "support/game/tick/tick_kit.hpp"

namespace gw::scene {
namespace {

constexpr std::uint16_t DOOR_OPEN_SOUND = 33;

void step_once(Scene& s) {
    sim::TickInput input{};
    s.step(input, 0, 0, 0);
}

// A flat floor with Kade standing at `kade`.
Scene kade_on_floor(Vec3 kade) {
    Scene s;
    s.sim.emplace();
    s.sim->world = test::flat_world();
    s.sim->local_slot.body = world::Body::spawn(*s.sim->world, kade, 0.0f);
    return s;
}

TEST(PlayerInteractionsStep, ADoorKadeWalksIntoOpensWithItsSound) {
    Scene s = kade_on_floor({0, 0, 0});
    sim::Sim& sim = *s.sim;
    const Level level = test::door_level(1);
    const std::vector<std::vector<std::uint8_t>> blocks = {test::key_block(test::one_way_keys({0, 0, 0}))};
    test::DoorSpec spec;
    spec.kind_word = 0xDB;
    spec.tags = {{test::door_tag::KIND, 1}, {test::door_tag::SND_OPEN, DOOR_OPEN_SOUND}};
    spec.key_count = 2;
    spec.block = 0;
    sim.drones.doors = objects::Doors::build(std::vector<Placement>{test::door_placement(spec)}, blocks, level, 0);
    objects::Door& door = sim.drones.doors.doors[0];
    door.touch_open = 1;
    door.touch_shape = 1;
    door.touch_point = sim.local_slot.body->position;
    ASSERT_EQ(door.state, objects::DOOR_CLOSED);

    step_once(s);
    EXPECT_EQ(sim.drones.doors.doors[0].state, objects::DOOR_OPENING);
    std::vector<std::uint32_t> played;
    for (const auto& v : sim.drones.sound_events.voices)
        if (v) played.push_back(v->id);
    EXPECT_EQ(played, std::vector<std::uint32_t>{DOOR_OPEN_SOUND});
}

TEST(PlayerInteractionsStep, AMonitorKadesEyeReachesShowsItsFirstCamera) {
    for (const bool in_reach : {true, false}) {
        SCOPED_TRACE(in_reach);
        Scene s = kade_on_floor({0, 0, 0});
        sim::Sim& sim = *s.sim;
        const Vec3 eye_level{0, sim.local_slot.body->position.y + 0.7f, in_reach ? 0.3f : 6.0f};
        objects::Monitor monitor;
        monitor.centre = eye_level;
        sim.drones.monitors.list = {monitor};
        objects::UsePick pick;
        pick.centre = eye_level;
        pick.radius = 1.0f;
        pick.transform = test::rotation_translation(0, 0, 0, eye_level);
        sim.drones.use_picks.monitor_picks = {pick};
        objects::PathRotator camera;
        camera.is_camera = true;
        camera.channel = 40;
        sim.drones.path_rotators.rotators = {camera, camera};

        step_once(s);
        const std::optional<objects::MonitorView> shown = sim.drones.monitors.active();
        EXPECT_EQ(shown.has_value(), in_reach);
        if (shown) {
            EXPECT_EQ(shown->camera, 0u);
            // Staying in reach keeps the camera: only the use key steps it on.
            for (int i = 0; i < 3; ++i) step_once(s);
            ASSERT_TRUE(sim.drones.monitors.active());
            EXPECT_EQ(sim.drones.monitors.active()->camera, 0u);
        }
    }
}

TEST(PlayerInteractionsStep, TheEyePointTouchesTheTriggersInTheSameTick) {
    constexpr std::uint8_t CHANNEL = 40;
    for (const bool in_reach : {true, false}) {
        SCOPED_TRACE(in_reach);
        // The unit box's top lies within the use reach of the eye above its middle.
        Scene s = kade_on_floor(in_reach ? Vec3{0.5f, 0, 0.5f} : Vec3{6, 0, 6});
        script::Trigger enter = test::volume_trigger(1, test::unit_cube(), 4);
        enter.origin = 0;
        enter.channel = CHANNEL;
        s.sim->drones.triggers = {enter};

        step_once(s);
        EXPECT_EQ(s.sim->drones.channels.value(CHANNEL), in_reach ? 1 : 0);
        EXPECT_EQ(s.sim->drones.triggers[0].done, in_reach ? 1 : 0);
    }
}

}  // namespace
}  // namespace gw::scene
