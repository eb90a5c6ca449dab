/*
 * Calls player_interactions on hand-built Drones values over a flat world and reads back what it
 * left there: the keypad, HUD messages, the pending use, panel uses, voices and noises. Panels
 * come from add_panels, which fills the lock list and the pick list in step, and the door is built
 * from a placement and a key block. State carries over from call to call, so the first test relies
 * on the keypad its earlier call opened, while the tests that loop over cases start each one with
 * fresh Drones.
 */
#include "game/tick/player_interactions.hpp"

#include <vector>

#include <gtest/gtest.h>

#include "game/tick/tick.hpp"
#include "support/game/objects/door_kit.hpp"
#include "support/game/objects/pick_kit.hpp"
#include "support/game/tick/tick_kit.hpp"

namespace gw::ai {
namespace {

objects::UsePick pick_at(Vec3 c) {
    objects::UsePick p;
    p.centre = c;
    p.radius = 1.0f;
    p.transform = test::rotation_translation(0, 0, 0, c);
    return p;
}

// Panels at the given points, facing +z (the player stands at z > 0).
void add_panels(Drones& d, std::initializer_list<Vec3> at) {
    // Keys count up from 3 in list order, so the first panel reads entry 3 of panel_board.texts
    // and code_known, and a second panel has key 4.
    std::uint16_t key = 3;
    for (const Vec3& c : at) {
        objects::Lock lock = test::lock_at(c, 1.0f);
        lock.facing = {0, 0, 1};
        lock.key = key++;
        // The low half, 0x41, is the voice id the known-code test expects; the upper half must not
        // show up in it.
        lock.pair = 0x00770000u | 0x41u;
        // One lock and one pick are added per point, so both lists use the same index for a panel.
        d.locks.locks.push_back(lock);
        d.use_picks.watcher_picks.push_back(pick_at(c));
    }
}

std::vector<std::uint32_t> voice_ids(const Drones& d) {
    std::vector<std::uint32_t> ids;
    // Empty voice slots are skipped; the ids keep slot order.
    for (const auto& v : d.sound_events.voices)
        if (v) ids.push_back(v->id);
    return ids;
}

TEST(PlayerInteractions, OnlyTheFirstPanelInReachOpensItsDisplay) {
    auto world = test::flat_world();
    Drones d;
    add_panels(d, {{0, 1, 0}, {0.5f, 1, 0}});
    d.panel_board.texts[3] = {1234.0f, true};
    const InteractionContext ctx{*world, nullptr, {}};
    player_interactions(d, ctx, {0, 1, 1}, {0, 0, -0.5f}, 10, {0, 0, 2}, std::vector<std::uint8_t>{1, 0});
    EXPECT_EQ(d.locks.pad.keypad, 0u);
    EXPECT_EQ(d.locks.pad.state, 0);
    EXPECT_EQ(d.locks.pad.text_id, 1234.0f);
    EXPECT_EQ(d.locks.pad.digits, (std::array<std::uint8_t, 4>{'*', '*', '*', '*'}));
    EXPECT_EQ(d.locks.pad.code_length, 4u);
    EXPECT_EQ(d.locks.pad.hint, 1);
    EXPECT_EQ(d.locks.pad.shown, 1);
    ASSERT_EQ(d.hud_messages.size(), 1u);
    // The float text id 1234.0 arrives here as the integer 1234.
    EXPECT_EQ(d.hud_messages[0].message, 1234u);
    EXPECT_EQ(d.hud_messages[0].time, 180.0f);
    ASSERT_TRUE(d.pending_use.has_value());
    EXPECT_EQ(d.pending_use->point, (Vec3{0, 1, 1}));
    EXPECT_EQ(d.pending_use->trigger_mask, (std::vector<std::uint8_t>{1, 0}));

    // While its display is open the first panel is passed over: the second opens.
    player_interactions(d, ctx, {0, 1, 1}, {0, 0, -0.5f}, 11, {0, 0, 2}, std::nullopt);
    EXPECT_EQ(d.locks.pad.keypad, 1u);
    // The new use replaces the pending one, so the mask {1, 0} from the earlier call is gone.
    EXPECT_FALSE(d.pending_use->trigger_mask.has_value());
}

TEST(PlayerInteractions, APanelWhoseCodeIsKnownIsUsedWithoutItsDisplay) {
    auto world = test::flat_world();
    struct Row {
        const char* name;
        Vec3 player;
        bool known;
        bool reacts;
    };
    const Row rows[] = {
        {"known code", {0, 0, 2}, true, true},
        {"behind the panel", {0, 0, -2}, true, false},
        {"unknown code", {0, 0, 2}, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Drones d;
        add_panels(d, {{0, 1, 0}});
        // Four entries make index 3, the key of the lone panel, the last valid one.
        d.panel_board.code_known.assign(4, 0);
        d.panel_board.code_known[3] = row.known ? 1 : 0;
        player_interactions(d, InteractionContext{*world, nullptr, {}}, {0, 1, 1}, {0, 0, 0}, 10, row.player,
                            std::nullopt);
        EXPECT_EQ(d.panel_board.uses[0].used, row.reacts ? 1 : 0);
        EXPECT_EQ(d.locks.locks[0].unlocked, row.reacts);
        EXPECT_EQ(voice_ids(d), row.reacts ? std::vector<std::uint32_t>{0x41} : std::vector<std::uint32_t>{});
        // Only an unknown code in front opens the display.
        const bool opened = !row.known && row.player.z > 0;
        EXPECT_EQ(d.locks.pad.state, opened ? 0 : objects::KEYPAD_CLOSED);
    }
}

TEST(PlayerInteractions, DoorSoundsAreHeardUnlessTheirSoundRowSaysNever) {
    auto world = test::flat_world();
    for (const std::uint8_t flags : {std::uint8_t{0}, std::uint8_t{1}}) {
        SCOPED_TRACE(flags);
        Drones d;
        Level level = test::door_level(1);
        const std::vector<std::vector<std::uint8_t>> blocks = {test::key_block(test::one_way_keys({0, 0, 0}))};
        test::DoorSpec s;
        s.kind_word = 0xDB;
        // Channel 9 is never set here, so the door answers the touch with its locked sound, row
        // 33.
        s.tags = {{test::door_tag::KIND, 1}, {test::door_tag::CH_LOCK, 9}, {test::door_tag::SND_LOCKED, 33}};
        s.key_count = 2;
        s.block = 0;
        d.doors = objects::Doors::build(std::vector<Placement>{test::door_placement(s)}, blocks, level, 0);
        d.doors.doors[0].touch_open = 1;
        d.doors.doors[0].touch_shape = 1;
        d.doors.doors[0].touch_point = {0, 1, 1};
        std::vector<SoundRow> table(40);
        table[33].flags0 = flags;
        table[33].inner = 4.0f;
        InteractionContext ctx{*world, nullptr, {}};
        ctx.sounds = &table;
        player_interactions(d, ctx, {0, 1, 1}, {0, 0, 0}, 10, {0, 0, 1}, std::nullopt);
        // The voice plays with either flag value; a set flag holds back the noise alone.
        EXPECT_EQ(voice_ids(d), std::vector<std::uint32_t>{33});
        EXPECT_EQ(d.noises.size(), flags == 0 ? 1u : 0u);
    }
}

TEST(RaiseChannel, SetsTheChannelAtTheCurrentFrame) {
    Drones d;
    d.frame = 77;
    raise_channel(d, 200);
    EXPECT_EQ(d.channels.value(200), 1);
    EXPECT_EQ(d.channels.set_frames[200], 77u);
}

}  // namespace
}  // namespace gw::ai
