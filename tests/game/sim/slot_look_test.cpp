/*
 * Checks what a body slot looks at and how that turns into its animation state. look_sim builds
 * one shared scene, and the cases change single fields of a fresh copy before asking
 * slot_anim_input for a slot's input or letting step_slot_look move the stored animation layers. A
 * bot's look target comes from aim_angles, so that arithmetic is tested first against a
 * double-precision reference. The last cases cover when the stepping may run at all: it needs
 * parked match bodies and the set table, and step_player_tick leaves it out in network play.
 */
#include "game/sim/slot_look.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>

#include "core/console_math.hpp"
#include "game/sim/step_tick.hpp"
#include "support/game/mp/combat_damage_kit.hpp"

namespace gw::sim {
namespace {

constexpr float QUARTER_TURN = 1.5707964f;

// Two humans (slot 0 viewed), bots on slots 2 and 3, and the hold class of
// weapon n its number plus 1 in a table of eight weapons.
Sim look_sim() {
    Sim sim = test::damage_sim(2);
    WeaponTable table;
    table.weapons.resize(8);
    for (std::size_t n = 0; n < table.weapons.size(); ++n) table.weapons[n][0x84] = static_cast<std::uint8_t>(n + 1);
    sim.weapons = table;
    sim.mp->bots.push_back(test::damage_bot(2, 0, {0.0f, 2.0f, 0.0f}));
    sim.mp->bots.push_back(test::damage_bot(3, 1, {4.0f, 2.0f, 3.0f}));
    sim.mp->bots[0].weapon = 5;
    sim.slots[1].body->pitch = 1.0f;
    // The two values differ so that a swap would show: the first comes back as turn_rate 0.25, the
    // second as speed 0.5.
    sim.slots[1].body->move_smooth = {0.25f, 0.5f};
    sim.slots[1].body->crouched = true;
    sim.slot_weapons[1] = 3;
    return sim;
}

float ulp(float v) { return std::nextafter(std::fabs(v), INFINITY) - std::fabs(v); }

TEST(BotAimAngles, AgreeWithTheDoubleArctangentWithinOneUlp) {
    struct Row {
        Vec3 eye, target;
        float heading;
    };
    const Row rows[] = {
        {{0, 0, 0}, {1, 0, 1}, 0.0f},       {{0, 0, 0}, {-3, 2, 0.5f}, 2.0f}, {{1, 2, 3}, {-4, -1, -7}, -2.5f},
        {{0, 0, 0}, {0, 0, -5}, 3.1f},      {{5, 5, 5}, {5.001f, 9, 5}, 1.0f}, {{0, 0, 0}, {100, -3, 0.25f}, 6.0f},
        {{0, 1, 0}, {0, 4, 0}, 0.75f},  // straight above: the horizontal distance is 0.001
    };
    for (const Row& row : rows) {
        mp::MpBot bot;
        bot.position = row.eye;
        const std::array<float, 2> aim = bot.aim_angles(row.heading, row.target);
        const double dx = double{row.target.x} - row.eye.x, dy = double{row.target.y} - row.eye.y,
                     dz = double{row.target.z} - row.eye.z;
        // The floor keeps the pitch short of a quarter turn for a target straight above: a rise of
        // 3 over 0.001 gives about 1.57046, not 1.5707964.
        const float horizontal = std::max(static_cast<float>(std::sqrt(dx * dx + dz * dz)), 0.001f);
        const auto bearing = static_cast<float>(std::atan2(dx, dz));
        const auto pitch = static_cast<float>(std::atan2(dy, double{horizontal}));
        EXPECT_LE(std::fabs(aim[1] - pitch), ulp(pitch)) << row.target.x;
        // The bearing is 0 along +z and grows towards +x. In the {100, -3, 0.25} row it is about
        // 1.568 against a heading of 6.0; the difference of 4.43 is more than half a turn, so it
        // wraps to about 1.85 in size.
        const float yaw = wrapped_angle_delta(row.heading, bearing);
        // The tolerance is fixed at the scale of pi, because subtracting two nearly equal angles
        // leaves a small yaw that still carries the rounding error of the larger ones.
        EXPECT_LE(std::fabs(aim[0] - yaw), 2.0f * ulp(3.1415927f)) << row.target.x;
        EXPECT_LE(std::fabs(aim[0]), 3.1415927f);
    }
    mp::MpBot bot;
    const std::array<float, 2> above = bot.aim_angles(0.75f, {0.0f, 3.0f, 0.0f});
    EXPECT_LT(above[1], QUARTER_TURN);
    EXPECT_GT(above[1], 1.5704f);
    EXPECT_EQ(above[0], wrapped_angle_delta(0.75f, 0.0f));
}

TEST(SlotAnimInput, AbsentWithoutABodyThisTick) {
    struct Row {
        const char* name;
        std::uint64_t slot;
        void (*change)(Sim&);
    };
    const Row rows[] = {
        {"no match", 1, [](Sim& s) { s.mp.reset(); }},
        {"the viewed slot", 0, [](Sim&) {}},
        {"an empty player slot", 1, [](Sim& s) { s.slots[1].body.reset(); }},
        {"a bot slot without a bot", 4, [](Sim&) {}},
        {"a dead bot", 2, [](Sim& s) { s.mp->bots[0].dead = 1; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sim sim = look_sim();
        row.change(sim);
        EXPECT_FALSE(slot_anim_input(sim, row.slot).has_value());
    }
}

TEST(SlotAnimInput, APlayerAimsAheadWithItsVerticalLook) {
    Sim sim = look_sim();
    std::optional<script::BodyAnimInput> in = slot_anim_input(sim, 1);
    ASSERT_TRUE(in.has_value());
    EXPECT_TRUE(in->has_look_target);
    EXPECT_EQ(in->look_target[0], 0.0f);
    EXPECT_EQ(in->look_target[1], QUARTER_TURN);
    EXPECT_EQ(in->model, 3);
    EXPECT_EQ(in->anim_set, 4u);
    EXPECT_EQ(in->speed, 0.5f);
    EXPECT_EQ(in->turn_rate, 0.25f);
    EXPECT_EQ(in->stance, 1);
    EXPECT_EQ(in->flags, 1);
    EXPECT_FALSE(in->no_turn);

    // While switching it shows the last weapon; dead, it is not alive.
    sim.slot_weapons[1] = 0;
    sim.slot_last_weapons[1] = 6;
    // Unlike a dead bot, a dead player slot still yields an input, with flags 0.
    sim.slot_dead[1] = 1;
    in = slot_anim_input(sim, 1);
    ASSERT_TRUE(in.has_value());
    EXPECT_EQ(in->model, 6);
    EXPECT_EQ(in->anim_set, 7u);
    EXPECT_EQ(in->flags, 0);

    // Outside the table the hold class is 0.
    sim.slot_weapons[1] = 20;
    // The table holds indices 0 to 7, so weapon 20 must be caught before the lookup.
    EXPECT_EQ(slot_anim_input(sim, 1)->anim_set, 0u);
}

TEST(SlotAnimInput, ABotAimsAtItsOpponentsEye) {
    struct Row {
        const char* name;
        std::optional<std::uint64_t> opponent;
        std::optional<Vec3> target;
    };
    Sim probe = look_sim();
    const Vec3 local_eye = probe.local_slot.body->eye_point();
    const Vec3 slot_1_eye = probe.slots[1].body->eye_point();
    const Row rows[] = {
        {"no opponent", std::nullopt, std::nullopt},
        {"the viewed player", 0, local_eye},
        {"another player", 1, slot_1_eye},
        {"another bot", 3, Vec3{4.0f, 2.0f, 3.0f}},
        {"a bot slot without a bot", 9, std::nullopt},
        {"the objective entry", 16, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sim sim = look_sim();
        sim.mp->bots[0].opponent = row.opponent;
        sim.mp->bots[0].body.heading = 0.3f;
        // A second bot on the same slot is never asked.
        sim.mp->bots.push_back(test::damage_bot(2, 2, {-9.0f, 0.0f, 0.0f}));
        // Choosing this later entry would give model 7 and hold class 8 instead of 5 and 6, so the
        // first bot found on a slot has to win.
        sim.mp->bots.back().weapon = 7;
        const std::optional<script::BodyAnimInput> in = slot_anim_input(sim, 2);
        ASSERT_TRUE(in.has_value());
        EXPECT_EQ(in->model, 5);
        EXPECT_EQ(in->anim_set, 6u);
        EXPECT_EQ(in->flags, 1);
        EXPECT_EQ(in->has_look_target, row.target.has_value());
        if (row.target) {
            EXPECT_EQ(in->look_target, sim.mp->bots[0].aim_angles(0.3f, *row.target));
        }
    }
    Sim sim = look_sim();
    sim.mp->bots[0].opponent = 1;
    sim.slots[1].body.reset();
    EXPECT_FALSE(slot_anim_input(sim, 2)->has_look_target) << "an empty opponent slot";
}

TEST(StepSlotLook, StepsTheBodiesOnlyWithParkedMatchBodies) {
    Sim sim = look_sim();
    sim.mp_anim_present = 1;
    step_slot_look(sim);
    EXPECT_EQ(sim.slot_body_anims[1], script::BodyAnimLayers{}) << "no parked bodies: untouched";
    EXPECT_EQ(sim.slot_last_weapons[1], 0);

    sim.slot_bodies = {{1, 0}};
    sim.slot_body_anims[0].look_angles = {1.0f, 1.0f};  // the viewed slot goes back to rest
    step_slot_look(sim);
    EXPECT_EQ(sim.slot_body_anims[0], script::BodyAnimLayers{});
    EXPECT_EQ(sim.slot_last_weapons[1], 3);
    // One step covers a fifth of the way from rest to the target, here 0.2 * 1.5707964, about
    // 0.314.
    EXPECT_EQ(sim.slot_body_anims[1].look_angles[1], 0.2f * QUARTER_TURN);

    // Without the set table the bodies keep their state.
    sim.mp_anim_present = 0;
    const script::BodyAnimLayers before = sim.slot_body_anims[1];
    step_slot_look(sim);
    EXPECT_EQ(sim.slot_body_anims[1], before);
}

// The player tick steps the looks only outside network play; a networked
// tick leaves them to the combat step.
TEST(StepSlotLook, ThePlayerTickStepsThemOnceOutsideNetworkPlay) {
    for (const bool networked : {false, true}) {
        SCOPED_TRACE(networked);
        Sim sim = look_sim();
        sim.mp_anim_present = 1;
        sim.slot_bodies = {{1, 0}};
        // A parked network stream is what marks the tick as networked here; no remote inputs are
        // needed for it.
        if (networked) sim.player.replay_stream.parked = Rng{0, 1, 2};
        step_player_tick(sim, {}, {}, 0);
        // Exactly one fifth also shows a single step, since a second one in the same tick would
        // not leave this value.
        EXPECT_EQ(sim.slot_body_anims[1].look_angles[1], networked ? 0.0f : 0.2f * QUARTER_TURN);
    }
}

}  // namespace
}  // namespace gw::sim
