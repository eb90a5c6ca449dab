// A scripted run of props, monitors and the player's health together, frozen
// as one hash: the same bits must come out of every build.
#include <cstdint>
#include <span>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "game/objects/health.hpp"
#include "game/objects/monitors.hpp"
#include "game/objects/props.hpp"
#include "support/game/objects/prop_kit.hpp"
#include "support/game/state_hasher.hpp"

namespace gw::objects {
namespace {

using test::PropSpec;

// The local level used to build props and monitors is gone once start returns, so the whole run
// lives in these members. The generator is seeded with level 0, which makes each run draw the same
// numbers.
struct ObjectsRun {
    Props props;
    Monitors monitors;
    std::vector<MonitorCamera> cameras;
    Health health;
    Channels channels;
    Rng rng = Rng::for_level(0);
    std::vector<PropBlast> blasts;
};

ObjectsRun start() {
    std::vector<LevelEntity> entities{test::boxed_entity({-1, 0, -1}, {1, 2, 1}, 0.9f, 300),
                                      test::boxed_entity({-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f}, 0, 0x020001D9),
                                      test::mesh_entity({-2, 0, -1}, {2, 3, 1})};
    std::vector<Placement> placements;
    // Twelve props in a row with every mix of channel, watch, delay, blast and mask.
    for (std::uint32_t i = 0; i < 12; ++i) {
        PropSpec s;
        // Prop 5, for example, gets channel 25, health 40, blast kind 1 and strength 125, and
        // since 5 % 4 is 1 it also gets delay 3. Every third prop, starting with prop 0, has
        // channel 0.
        s.tags = {{0, i % 3 == 0 ? 0u : 20 + i}, {3, 5 + i * 7}, {2, i % 4}, {5, 25 * i}};
        if (i % 4 == 1) s.tags.push_back({6, 1 + i % 3});
        // This holds for props 2 and 7, which watch channels 50 and 51; the test raises those two
        // at ticks 300 and 640.
        if (i % 5 == 2) s.tags.push_back({1, 50 + i % 2});
        if (i % 6 == 3) s.tags.push_back({4, 2});
        s.position = {static_cast<float>(i) * 3.0f, 0, static_cast<float>(i % 3)};
        s.angles = {0, 0.3f * static_cast<float>(i), 0};
        s.entity_index = static_cast<std::uint16_t>(i % 3);
        placements.push_back(test::object_placement(s));
    }
    placements.push_back(test::object_placement({test::kind::SHOT_SWITCH, {{0, 60}}, {7, 1, 7}}));
    placements.push_back(test::object_placement({test::kind::MONITOR, {{0, 2}}, {0, 1, -5}}));
    placements.push_back(test::object_placement({test::kind::MONITOR, {{0, 3}}, {3, 1, -5}}));
    ObjectsRun run;
    const Level level = test::object_level(entities, placements);
    run.props = Props::build(level);
    run.monitors = Monitors::build(level);
    // The first numbers, 70 to 74, are the channels the test zeroes after each monitor step. The
    // fourth is 2 or 3, matching the values the two monitors carry in their tag 0.
    run.cameras = {{70, 1, 0, 2, 0}, {71, 1, 0, 3, 0}, {72, 1, 0, 2, 0}, {73, 0, 0, 2, 0}, {74, 1, 0, 2, 0}};
    return run;
}

// The blast list is never emptied, so a blast is hashed again on each tick after it was queued.
// Adding, dropping or reordering a field here changes the frozen hash even if the game code is
// untouched.
void hash_objects_state(test::StateHasher& h, const ObjectsRun& run) {
    h.add(run.props.special_destroyed);
    for (const Prop& p : run.props.props)
        h.add(p.health).add(p.delay).add(p.watch_channel).add(p.shade).add(p.done).add(p.touched).add(p.triggered);
    for (const ShotSwitch& s : run.props.shot_switches) h.add(s.fired);
    for (const Monitor& m : run.monitors.list) h.add(m.camera).add(m.state);
    for (const MonitorCamera& c : run.cameras) h.add(c.watched).add(c.state);
    h.add(run.health.health).add(run.health.armour).add(run.health.pain).add(run.health.hit_timer);
    h.add(run.rng.a).add(run.rng.b).add(run.rng.draws);
    h.add(std::span<const std::uint8_t>(run.channels.values));
    // The count goes in ahead of the entries, so a list that grew differs from one that did not
    // before any blast is read.
    h.add(static_cast<std::uint64_t>(run.blasts.size()));
    for (const PropBlast& b : run.blasts) h.add(b.centre).add(b.strength).add(b.force).add(b.radius).add(b.kind);
}

// A thousand ticks: projectiles sweep the row of props, watch channels are
// raised, the monitors are used and their cameras broken, and the player is hit
// now and then. The blast list grows as the callers would queue it.
TEST(PropsScenario, AScriptedThousandTicksHashAlike) {
    ObjectsRun run = start();
    run.health.armour = 30;
    test::StateHasher hash;
    for (std::uint32_t tick = 0; tick < 1000; ++tick) {
        // One draw sets both the place and the strength of the sweep: 0.5 gives x = 17, a query
        // box from 17 to 17.4 and damage 1.75. The player's hit further down reuses it.
        const float draw = run.rng.next_unit();
        const float x = draw * 36.0f - 1.0f;
        const Vec3 a{x, 0.5f, -0.5f}, b{x + 0.4f, 1.0f, 2.5f};
        // The test for 7 comes first, so tick 21, which divides by both 7 and 3, uses weapon 84
        // and not 103.
        const auto weapon = static_cast<std::uint16_t>(tick % 7 == 0 ? 84 : tick % 3 == 0 ? 103 : 5);
        const auto hit_class = static_cast<std::uint16_t>(tick % 4);
        for (const PropBlast& blast :
             run.props.damage_in_box(a, b, weapon, hit_class, 0.75f + draw * 2.0f, run.channels, 1))
            run.blasts.push_back(blast);
        // The channels are set before the props step, so the watching props can react within the
        // same tick.
        if (tick == 300) run.channels.set(50, 1, tick);
        if (tick == 640) run.channels.set(51, 1, tick);
        for (const PropBlast& blast : run.props.step(run.channels, 1)) run.blasts.push_back(blast);
        run.props.update_shade();
        if (run.props.special_destroyed) run.props.special_destroyed = false;

        const std::span<const MonitorCamera> view(run.cameras);
        if (tick % 90 == 10) run.monitors.use_monitor(0, view);
        if (tick % 130 == 20) run.monitors.use_monitor(1, view);
        if (tick % 45 == 30) run.monitors.next_camera(0, view);
        // Cameras are broken ahead of the monitor step, which therefore meets the new state in the
        // same tick.
        if (tick == 500) run.cameras[2].state = CAMERA_OFF;
        if (tick == 700) run.cameras[0].state = CAMERA_OFF;
        run.monitors.step(std::span<MonitorCamera>(run.cameras), run.channels, 1);
        for (std::uint8_t c = 70; c < 75; ++c) run.channels.values[c] = 0;

        // The hit takes the same generator as the sweep, so any number drawn inside it moves all
        // later sweeps. Changing how often this runs can therefore alter far more than the health
        // fields.
        if (tick % 37 == 0) run.health.hit(run.rng, draw * 9.0f, 1 + tick % 4, 0x07000000u | (tick % 30), tick % 10);
        if (tick == 800) run.health.health = 100;
        hash_objects_state(hash, run);
    }
    // This guards the frozen hash against a run in which hardly anything blew up.
    EXPECT_GT(run.blasts.size(), 3u);
    EXPECT_EQ(fmt::format("{:016x}", hash.value()), "1cbaa0c75818dd5e");
}

}  // namespace
}  // namespace gw::objects
