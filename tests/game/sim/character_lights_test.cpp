/*
 * Checks how character lights move towards the colours of the zones they stand in. One group of
 * tests holds fade_light against a second version worked in doubles. Another builds small scenes
 * and asks character_light_positions where characters are, or lets update_character_lights write
 * sim.character_lights and sim.in_the_open. The last runs whole player ticks and follows the fade
 * through them. Scenes mostly start lights at UNSET_LIGHT, which jumps to its target in one
 * update, so a single call shows the target colour itself.
 */
#include "game/sim/character_lights.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "game/sim/sim.hpp"
#include "game/sim/step_tick.hpp"
#include "support/game/mp/slot_bodies_kit.hpp"

namespace gw::sim {
namespace {

// The fade worked in double precision.
LightColour fade_model(LightColour c, LightColour t) {
    // The jump needs the whole colour to be unset; one channel that happens to match still fades.
    if (c == UNSET_LIGHT) return t;
    for (std::size_t i = 0; i < 3; ++i) {
        const double d = static_cast<double>(t[i]) - static_cast<double>(c[i]);
        // A channel already on target must be skipped: a zero difference would fall into the
        // minimum step below and be pushed down by 1.
        if (d == 0.0) continue;
        double step = d * 0.1;
        // Without a minimum step of 1 a rising channel would stall: 195 towards 200 gives 195.5,
        // which is cut back to 195 on each tick.
        if (std::fabs(step) < 1.0) step = d > 0.0 ? 1.0 : -1.0;
        // Cutting the fraction slows a rise and hastens a fall: 38 towards 200 is 54.2 and becomes
        // 54, while 225 towards 0 is 202.5 and becomes 202.
        c[i] = static_cast<std::uint8_t>(std::trunc(std::clamp(static_cast<double>(c[i]) + step, 0.0, 255.0)));
    }
    return c;
}

TEST(CharacterLights, TheFadeAgreesWithADoubleModel) {
    // A fixed seed gives the same colours on each run, so a mismatch can be repeated.
    std::mt19937 random(10000);
    const auto colour = [&] {
        // About one colour in twenty is unset, as random bytes alone would rarely reach the jump.
        if (random() % 20 == 0) return UNSET_LIGHT;
        return LightColour{static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                           static_cast<std::uint8_t>(random())};
    };
    for (int i = 0; i < 10000; ++i) {
        const LightColour c = colour(), t = colour();
        ASSERT_EQ(fade_light(c, t), fade_model(c, t)) << int{c[0]} << " " << int{t[0]};
    }
}

TEST(CharacterLights, AConstantTargetIsReachedAndTheUnsetColourJumps) {
    LightColour c{0, 200, 100};
    std::vector<std::uint8_t> reds;
    // The bound of 60 ends the loop if the fade stalls; the check for 200 after it then fails.
    for (int tick = 0; tick < 60 && c[0] != 200; ++tick) {
        c = fade_light(c, {200, 200, 100});
        reds.push_back(c[0]);
    }
    // From 0 towards 200 the steps are 20, 18, 16.2 and 14.6, each sum cut to a whole number.
    EXPECT_EQ(std::vector<std::uint8_t>(reds.begin(), reds.begin() + 4), (std::vector<std::uint8_t>{20, 38, 54, 68}));
    ASSERT_EQ(c[0], 200);
    EXPECT_EQ(reds[reds.size() - 2] + 1, 200);  // the last steps are exactly 1
    EXPECT_EQ(c[1], 200);

    EXPECT_EQ(fade_light(UNSET_LIGHT, {1, 2, 3}), (LightColour{1, 2, 3}));
    // A target of the unset colour is reached and kept.
    LightColour toward_unset{10, 20, 30};
    for (int tick = 0; tick < 200; ++tick) toward_unset = fade_light(toward_unset, UNSET_LIGHT);
    EXPECT_EQ(toward_unset, UNSET_LIGHT);
    EXPECT_EQ(fade_light(UNSET_LIGHT, UNSET_LIGHT), UNSET_LIGHT);
    // One call covers a fall by a tenth (250 to 225), a rise with its fraction cut (25.5 to 25)
    // and the minimum step downwards (5 to 4).
    EXPECT_EQ(fade_light({250, 0, 5}, {0, 255, 0}), (LightColour{225, 25, 4}));
}

// Two zones; the player stands in the second zone's cel. Characters: 0 a held
// item, 1 a guard's body in zone 0, 2 a guard's body outside every zone, 3
// the local slot's body, 4 a character nothing places.
struct LightScene {
    Sim sim;
    std::vector<world::CelZone> zones;
    world::CelGraph graph;
    LightScene() {
        world::CelZone a;
        a.box_min = {0.0f, 0.0f, 0.0f};
        a.box_max = {10.0f, 10.0f, 10.0f};
        a.colour_a = {40, 50, 60};
        world::CelZone b = a;
        b.box_min = {20.0f, 0.0f, 0.0f};
        b.box_max = {30.0f, 10.0f, 10.0f};
        b.colour_a = {100, 140, 200};
        zones = {a, b};
        // Indexed by zone: the first has no cel, the second is cel 7, the value the tests pass as
        // the player's cel.
        graph.zone_cells = {std::nullopt, 7};
        sim.local_slot.body.emplace();
        sim.local_slot.body->position = {25.0f, 2.0f, 5.0f};
        sim.drones.guards.resize(2);
        sim.drones.guards[0].pos = {5.0f, 1.0f, 5.0f};
        sim.drones.guards[1].pos = {50.0f, 1.0f, 5.0f};
        // Indexed by character: 1 and 2 point to guards 0 and 1, the others to no guard.
        sim.character_guards = {std::nullopt, 0, 1, std::nullopt, std::nullopt};
        sim.view_model_list = {0};
        // Each pair is a slot and the character that is its body.
        sim.slot_bodies = {{0, 3}};
        sim.character_lights.assign(5, UNSET_LIGHT);
        // Colours that match neither zone, so a light that is wrongly updated shows up.
        sim.character_lights[2] = {9, 9, 9};
        sim.character_lights[3] = {8, 8, 8};
    }
};

TEST(CharacterLights, EachCharacterTakesItsZoneAndHeldItemsThePlayersDoubledInTheOpen) {
    struct Row {
        const char* name;
        Vec3 sun;
        std::optional<std::uint64_t> player_cel;
        std::uint8_t open;
        LightColour held;
    };
    // Doubling stops at 255 per channel: {100, 140, 200} becomes {200, 255, 255}. In the last two
    // rows the player's cel gives no zone, and the held item still ends with the second zone's
    // colour.
    const Row rows[] = {
        {"no sun: the zone's colour undoubled", {}, 7, 0, {100, 140, 200}},
        {"a clear line to the sun", {0.0f, 1000.0f, 0.0f}, 7, 1, {200, 255, 255}},
        {"no player zone: the item's own zone doubled", {0.0f, 1000.0f, 0.0f}, std::nullopt, 1, {200, 255, 255}},
        {"a cel no zone names", {0.0f, 1000.0f, 0.0f}, 3, 1, {200, 255, 255}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new scene for each row puts the held item back to unset, so one update reaches the
        // full target.
        LightScene s;
        s.sim.drones.far_point = row.sun;
        update_character_lights(s.sim, s.zones, s.graph, row.player_cel);
        EXPECT_EQ(s.sim.in_the_open, row.open);
        EXPECT_EQ(s.sim.character_lights[0], row.held);
        EXPECT_EQ(s.sim.character_lights[1], (LightColour{40, 50, 60}));
        EXPECT_EQ(s.sim.character_lights[2], (LightColour{9, 9, 9}));  // outside every zone
        EXPECT_EQ(s.sim.character_lights[3], (LightColour{8, 8, 8}));  // a slot body without a match
        EXPECT_EQ(s.sim.character_lights[4], UNSET_LIGHT);
    }
}

TEST(CharacterLights, AttachedBodiesTakeTheirSlotsPositionButTheLocalSlotHasNone) {
    LightScene s;
    s.sim.mp.emplace();
    s.sim.mp->setup.humans = 2;
    s.sim.mp->local_slot = 0;
    s.sim.slots[1].body.emplace();
    s.sim.slots[1].body->position = {5.0f, 2.0f, 5.0f};
    s.sim.slot_bodies = {{0, 3}, {1, 4}};
    // The last two arguments are the first character and one past the last, so 0 and 5 give five
    // positions, indexed from the first.
    const std::vector<std::optional<Vec3>> positions = character_light_positions(s.sim, 0, 5);
    ASSERT_EQ(positions.size(), 5u);
    EXPECT_FALSE(positions[3].has_value());
    ASSERT_TRUE(positions[4].has_value());
    EXPECT_EQ(positions[4]->x, 5.0f);
    update_character_lights(s.sim, s.zones, s.graph, 7);
    EXPECT_EQ(s.sim.character_lights[3], (LightColour{8, 8, 8}));
    EXPECT_EQ(s.sim.character_lights[4], (LightColour{40, 50, 60}));
}

// Bots by their dead flag: a living or dying bot's body lights what it
// holds, 0.7 below its eye; past dying the next bot of the slot counts.
TEST(CharacterLights, AnAttachedBotTakesItsFirstLivingOrDyingBody) {
    struct Row {
        const char* name;
        std::vector<std::pair<std::uint8_t, Vec3>> bots;  // dead flag, eye, all of slot 3
        std::optional<Vec3> position;
    };
    const Row rows[] = {
        {"a living bot", {{0, {5.0f, 2.7f, 5.0f}}}, Vec3{5.0f, 2.0f, 5.0f}},
        {"a dying bot", {{1, {6.0f, 2.7f, 5.0f}}}, Vec3{6.0f, 2.0f, 5.0f}},
        {"a bot past dying", {{2, {5.0f, 2.7f, 5.0f}}}, std::nullopt},
        {"past dying, then a dying one", {{2, {5.0f, 2.7f, 5.0f}}, {1, {7.0f, 2.7f, 5.0f}}}, Vec3{7.0f, 2.0f, 5.0f}},
        {"no bot of the slot", {}, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LightScene s;
        s.sim.mp.emplace();
        // Slot 3 lies beyond the two human slots, so its position has to come from the bots.
        s.sim.mp->setup.humans = 2;
        for (const auto& [dead, eye] : row.bots) {
            mp::MpBot bot;
            bot.slot = 3;
            bot.dead = dead;
            bot.position = eye;
            s.sim.mp->bots.push_back(bot);
        }
        s.sim.slot_bodies = {{3, 4}};
        // The range holds character 4 alone, which is therefore entry 0.
        const std::vector<std::optional<Vec3>> positions = character_light_positions(s.sim, 4, 5);
        ASSERT_EQ(positions.size(), 1u);
        ASSERT_EQ(positions[0].has_value(), row.position.has_value());
        if (row.position) {
            // The height is worked out from the eye's 2.7 here; the y written in the row is not
            // read.
            EXPECT_EQ(*positions[0], (Vec3{row.position->x, 2.7f - 0.7f, row.position->z}));
        }
    }
}

// The player stands in the two-cell world, a wall at x = 18 to his +x side,
// the floor below and nothing above. The held item's zone is the one zone.
TEST(CharacterLights, ThePlayerIsInTheOpenOnlyWhenNothingLiesTowardsTheSun) {
    struct Row {
        const char* name;
        Vec3 sun;
        std::uint8_t open;
        LightColour held;
    };
    // The vector points away from the sun as the rows name it: a y of -1000 is the sun overhead,
    // and an x of -1000 puts it behind the wall on the +x side.
    const Row rows[] = {
        {"the sun straight above", {0.0f, -1000.0f, 0.0f}, 1, {200, 255, 255}},
        {"the sun behind the wall", {-1000.0f, 0.0f, 0.0f}, 0, {100, 140, 200}},
        {"the sun below the floor", {0.0f, 1000.0f, 0.0f}, 0, {100, 140, 200}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sim sim = test::slot_bodies::bodies_sim();
        sim.local_slot.body = world::Body::spawn(*sim.world, {6, 1, 6}, 0.0f);
        world::CelZone zone;
        zone.box_min = {-100.0f, -100.0f, -100.0f};
        zone.box_max = {100.0f, 100.0f, 100.0f};
        zone.colour_a = {100, 140, 200};
        // With both colours equal, the expected light does not depend on which of them is used.
        zone.colour_b = zone.colour_a;
        const std::vector<world::CelZone> zones{zone};
        sim.view_model_list = {0};
        sim.character_lights.assign(1, UNSET_LIGHT);
        sim.drones.far_point = row.sun;
        // An empty graph and no player cel leave the held item to take the zone around it.
        update_character_lights(sim, zones, world::CelGraph{}, std::nullopt);
        EXPECT_EQ(sim.in_the_open, row.open);
        EXPECT_EQ(sim.character_lights[0], row.held);
    }
}

// The player tick moves the lights once: each tick one fade step, worked
// here in double precision, of a held item towards its zone; a character
// nothing places keeps its colour.
TEST(CharacterLights, EachPlayerTickFadesTheLightsOneStep) {
    Sim sim = test::slot_bodies::bodies_sim();
    sim.local_slot.body = world::Body::spawn(*sim.world, {6, 1, 6}, 0.0f);
    sim.player.scripted_hold = 1;
    sim.drones.player_health.health = 100.0f;
    world::CelZone zone;
    zone.box_min = {-100.0f, -100.0f, -100.0f};
    zone.box_max = {100.0f, 100.0f, 100.0f};
    zone.colour_a = {100, 140, 200};
    zone.colour_b = zone.colour_a;
    const std::vector<world::CelZone> zones{zone};
    sim.view_model_list = {0};
    // Neither light starts unset, since a jump would hide the single steps.
    sim.character_lights = {{0, 200, 100}, {7, 7, 7}};
    const TickScene scene{nullptr, zones};
    LightColour expected = sim.character_lights[0];
    for (int tick = 0; tick < 5; ++tick) {
        SCOPED_TRACE(tick);
        step_player_tick(sim, scene, ControllerRecord{}, 0);
        // The expected colour is carried on from its own last value, not read back from the sim,
        // so an error in one tick is not absorbed by the next. A second fade within a tick would
        // show at once: red 19 instead of 10.
        expected = fade_model(expected, zone.colour_a);
        EXPECT_EQ(sim.character_lights[0], expected);
        EXPECT_EQ(sim.character_lights[1], (LightColour{7, 7, 7}));
    }
    // Red goes 10, 19, 27, 34, 40 and green 194, 188, 183, 178, 174. Ending short of {100, 140,
    // 200} proves that each of the five ticks had a step to make.
    EXPECT_EQ(expected, (LightColour{40, 174, 140}));  // five steps, none of them the whole way
}

}  // namespace
}  // namespace gw::sim
