// Where the HUD's inputs come from in a scene and its simulation: the local
// player's health, armour, weapon and counts, the HUD feed's lists as the
// message queues, the open keypad, and the neutral values of what nothing
// keeps yet.
#include "app/draw/hud_inputs.hpp"

#include <gtest/gtest.h>

#include "game/mp/mp_state.hpp"
#include "game/sim/sim.hpp"
#include "scene/scene.hpp"
#include "ui/mp_hud_draw.hpp"

namespace gw::app {
namespace hud_inputs_test {

TEST(HudInputs, ReadTheLocalPlayerAndTheHudFeed) {
    scene::Scene scene;
    EXPECT_FALSE(hud_inputs(scene).simulation);  // the crosshair alone

    sim::Sim& sim = scene.sim.emplace();
    sim.drones.player_health.health = 42.0f;
    sim.drones.player_health.armour = 17.0f;
    sim.drones.frame_counter = 77;
    sim.player.weapon.current = 5;
    sim.player.weapon.clip = 9;
    sim.player.weapon.reserve = 31;
    sim.player.crosshair_state = 3;
    player::HudText pickup;
    pickup.text = "Ammo";
    pickup.time_left = 12.0f;
    pickup.total = 60.0f;
    pickup.text_id = 0x01000005;
    sim.player.hud.pickup_texts.push_back(pickup);
    sim.player.hud.status_texts.push_back(pickup);

    ui::HudInputs in = hud_inputs(scene);
    EXPECT_TRUE(in.simulation);
    EXPECT_FALSE(in.multiplayer);
    EXPECT_EQ(in.health, 42.0f);
    EXPECT_EQ(in.armour, 17.0f);
    EXPECT_EQ(in.frame, 77u);
    EXPECT_EQ(in.weapon, 5);
    EXPECT_EQ(in.clip, 9u);
    EXPECT_EQ(in.reserve, 31u);
    EXPECT_EQ(in.crosshair_style, 3);
    EXPECT_FALSE(in.weapon_change);
    ASSERT_TRUE(in.messages[ui::LOWER_BOX]);
    EXPECT_EQ(*in.messages[ui::LOWER_BOX], (ui::HudMessage{"Ammo", 12.0f, 0x01000005, 60.0f, 0}));
    EXPECT_FALSE(in.messages[ui::UPPER_BOX]);
    EXPECT_TRUE(in.messages[ui::NOTICE_BOX]);
    EXPECT_FALSE(in.messages[ui::BANNER_BOX]);
    // What nothing keeps yet stands neutral: a fully shown HUD with its
    // crosshair option on, no wipe, no guided view, no keypad.
    EXPECT_EQ(in.hud_fade, 1.0f);
    EXPECT_TRUE(in.crosshair_option);
    EXPECT_FALSE(in.wipe);
    EXPECT_EQ(in.redeemer, ui::NO_REDEEMER);
    EXPECT_FALSE(in.keypad);

    sim.drones.locks.pad.state = 0;  // opened, not yet primed
    sim.drones.locks.pad.count = 2;
    in = hud_inputs(scene);
    ASSERT_TRUE(in.keypad);
    EXPECT_EQ(in.keypad->count, 2u);
    sim.player.weapon.switch_state = player::switch_state::DRAW;
    EXPECT_TRUE(hud_inputs(scene).weapon_change);
}

// A match hands the HUD its scoreboard, once, for the local slot, and where
// each other slot in play has its eye; a slot out of the match or without a
// body has no tag.
TEST(HudInputs, AMatchReadsItsScoreboardAndWhereTheTagsHang) {
    scene::Scene scene;
    sim::Sim& sim = scene.sim.emplace();
    MatchStart setup;
    setup.humans = 2;
    setup.bots = 1;
    setup.duration = -1;
    setup.slots[1].name = "Al";
    setup.slots[1].health_bonus = 50;
    setup.slots[1].map_markers = 0;
    setup.slots[1].team = 1;
    sim.mp = mp::MpState::create(setup);
    sim.mp->local_slot = 1;
    for (const std::size_t k : {0u, 1u, 5u}) {
        sim.slots[k].body.emplace();
        sim.slots[k].body->position = {static_cast<float>(k), 2.0f, 3.0f};
    }
    const ui::HudInputs in = hud_inputs(scene);
    EXPECT_TRUE(in.multiplayer);
    ASSERT_TRUE(in.match);
    const ui::MatchHud& m = *in.match;
    EXPECT_EQ(m.local, 1u);
    EXPECT_FALSE(m.radar);
    EXPECT_EQ(m.board, mp::MpHud::scoreboard(*sim.mp, 1, false));
    EXPECT_EQ(m.board.rows.size(), 3u);
    EXPECT_EQ(m.health_bonus, 50u);
    EXPECT_EQ(m.own_team, 1u);
    EXPECT_EQ(m.second_limit, 0xFFFFFFFFu);
    EXPECT_EQ(m.names.names[1], std::optional<std::string>("Al"));
    ASSERT_TRUE(m.tag_points[0]);
    EXPECT_EQ(*m.tag_points[0], player::local_slot_points(sim.slots[0]).eye);
    EXPECT_FALSE(m.tag_points[2]);  // the bot's slot has no body
    EXPECT_FALSE(m.tag_points[5]);  // beyond the match's three slots
}

}  // namespace hud_inputs_test
}  // namespace gw::app
