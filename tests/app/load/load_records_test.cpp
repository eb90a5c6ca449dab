/*
 * Checks the small lookups and conversions that a level load relies on, mostly with tables of
 * inputs and expected results. They cover reading ids from file names, finding levels in the
 * mission order, building the state a player carries into a level, filling match slots, and
 * walking level parts with cursors. The carried state tests pass their own short progress table,
 * so they do not depend on the real mission list, while the skin carrier test takes its limit from
 * that list.
 */
#include "app/load/load_records.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/exe/weapon_records.hpp"

namespace gw::app {
namespace load_records_test {

TEST(LevelIdOfName, EightHexCharactersWithALeadingPlusCounted) {
    // Only the first eight characters are read, so an extension does not matter. A plus uses up
    // one of the eight: "+700000d" leaves seven digits and still gives 0x0700000D. Seven
    // characters in total, a minus, a second plus or a non-hex character among the eight give no
    // id.
    const std::vector<std::pair<std::string, std::optional<std::uint32_t>>> cases{
        {"0700000c.bin", 0x0700000C}, {"0700000C", 0x0700000C}, {"+700000d.bin", 0x0700000D},
        {"0700000", std::nullopt},    {"0700x00c.bin", std::nullopt}, {"-700000d", std::nullopt},
        {"++70000d", std::nullopt},   {"", std::nullopt}};
    for (const auto& [name, id] : cases) EXPECT_EQ(level_id_of_name(name), id) << name;
}

TEST(MissionProgressList, FollowsTheMissionTableAndPlacesItsLevels) {
    const auto list = mission_progress_list();
    // Stops the test here if the list is empty, since front() on an empty list is undefined.
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.front().level, 0x07000005u);
    EXPECT_EQ(progress_position(0x07000005), 0u);
    EXPECT_EQ(progress_position(0x07000001), 4u);
    // A level outside the list has no position, so callers must check the result before using it
    // as an index.
    EXPECT_EQ(progress_position(0x07000030), std::nullopt);
    // The levels of mission 0x07000009 with their stage numbers.
    EXPECT_EQ(list[*progress_position(0x0700000A)].mission, 0x07000009u);
    EXPECT_EQ(list[*progress_position(0x0700000A)].tier, 1u);
}

TEST(NextSkinCarrier, TakesTheAlwaysCarrierAtOnceElseAListedLevelBeforeTheLimit) {
    struct Case {
        std::vector<std::string> names;
        std::optional<std::size_t> limit;
        std::optional<std::string> pick;
        // One past the picked name, or the length of the list when nothing was picked, so a
        // further call would carry on from there.
        std::size_t cursor_after;
    };
    // Looked up rather than written as a number, so the cases stay right if the levels before this
    // one change.
    const std::size_t at_0c = *progress_position(0x0700000C);
    const std::vector<Case> cases{
        {{"0700000d.bin", "07000002.bin"}, at_0c, "07000002.bin", 2},  // 0d stands after 0c
        {{"0700000d.bin", "07000002.bin"}, std::nullopt, "0700000d.bin", 1},
        {{"07000030.bin", "07000048.BIN"}, at_0c, "07000048.BIN", 2},  // 0x07000048 is no listed level
        {{"07000030.bin", "garbage", "0700000c.bin"}, at_0c, std::nullopt, 3},  // the level itself is not before it
        {{"+7000002.bin"}, at_0c, "+7000002.bin", 1},
        {{}, std::nullopt, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        // The call moves the cursor, so each case needs a fresh one.
        std::size_t cursor = 0;
        const auto pick = next_skin_carrier(c.names, cursor, c.limit);
        // Turns the pick into an optional string, so that "no pick" and a wrong name both compare
        // directly with the expected value.
        EXPECT_EQ(pick ? std::optional<std::string>(*pick) : std::nullopt, c.pick);
        EXPECT_EQ(cursor, c.cursor_after);
    }
}

// Three levels: mission 1 at tiers 0 and 1 (two and one items), mission 2 (two items).
const std::vector<ProgressEntry> PROGRESS{
    {0x07000001, 1, 0, {1, 0}}, {0x07000002, 1, 1, {1}}, {0x07000003, 2, 0, {0, 1}}};

// Armour 7 and rounds 5 and 6 are markers: tests that change only the health check that these come
// through untouched.
CarriedState stored_state(float health) {
    CarriedState s;
    s.carry.health = health;
    s.carry.armour = 7.0f;
    s.carry.rounds = {5, 6};
    return s;
}

TEST(CarriedStateFromStored, RaisesTheStoredHealthToFifty) {
    // Fifty is a floor, so 80 stays as it is. NaN needs its own case because every ordered
    // comparison with it is false: a plain "less than 50" test would let it through.
    const std::vector<std::pair<float, float>> cases{{20.0f, 50.0f},
                                                     {80.0f, 80.0f},
                                                     {50.0f, 50.0f},
                                                     {std::numeric_limits<float>::quiet_NaN(), 50.0f},
                                                     {-std::numeric_limits<float>::infinity(), 50.0f}};
    for (const auto& [in, out] : cases) {
        const CarriedState s = CarriedState::from_stored(stored_state(in), {}, {}, PROGRESS);
        EXPECT_EQ(s.carry.health, out) << in;
        EXPECT_EQ(s.carry.armour, 7.0f);
        EXPECT_EQ(s.carry.rounds, (std::vector<std::uint16_t>{5, 6}));
    }
}

TEST(CarriedStateFromStored, WithoutAStoredStateZeroesTheCurrentPlayersLists) {
    // With nothing stored, the current player supplies only the lengths of the lists. The values
    // are all nonzero here, so any that leaked through would show, and health becomes 50 instead
    // of staying at 90.
    CarriedState current = stored_state(90.0f);
    current.carry.clips = {3};
    current.carry.held = {1, 1, 1};
    current.carry.inventory_bytes = {9};
    current.carry.channel_values = {4, 4};
    current.carry.channel_sources = {100};
    const CarriedState s = CarriedState::from_stored(std::nullopt, current, {}, PROGRESS);
    EXPECT_EQ(s.carry.rounds, (std::vector<std::uint16_t>{0, 0}));
    EXPECT_EQ(s.carry.clips, (std::vector<std::uint16_t>{0}));
    EXPECT_EQ(s.carry.held, (std::vector<std::uint8_t>{0, 0, 0}));
    EXPECT_EQ(s.carry.inventory_bytes, (std::vector<std::uint8_t>{0}));
    EXPECT_EQ(s.carry.channel_values, (std::vector<std::uint8_t>{0, 0}));
    EXPECT_EQ(s.carry.channel_sources, (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(s.carry.health, 50.0f);
    EXPECT_EQ(s.carry.armour, 0.0f);
}

TEST(CarriedStateFromStored, ResetsTheFlagsOfTheRecordsMissionFromItsTierOn) {
    struct Case {
        std::vector<std::uint32_t> flags;
        std::uint32_t mission, tier;
        std::vector<std::uint32_t> expected;
    };
    // The flags follow the progress entries end to end: indices 0 and 1 belong to mission 1 tier
    // 0, index 2 to mission 1 tier 1, and 3 and 4 to mission 2. A reset copies the items of the
    // record's mission from its tier upwards, so mission 1 at tier 1 rewrites only index 2.
    // Mission 3 has no entry and changes nothing. The value 7 marks flags left alone.
    const std::vector<Case> cases{
        {{7, 7, 7, 7, 7}, 1, 0, {1, 0, 1, 7, 7}},
        {{7, 7, 7, 7, 7}, 1, 1, {7, 7, 1, 7, 7}},
        {{7, 7, 7, 7, 7}, 2, 0, {7, 7, 7, 0, 1}},
        {{7, 7, 7, 7, 7}, 3, 0, {7, 7, 7, 7, 7}},
        {{7, 7, 7}, 2, 0, {7, 7, 7}},  // two flags short: nothing is written past the list
    };
    for (const Case& c : cases) {
        CarryLevelView level;
        // The stored state sets no ids, so the ones checked below come from the level view.
        level.carried_ids = CarriedIds{c.flags, c.mission, c.tier, {11, 12, 13, 14}};
        const CarriedState s = CarriedState::from_stored(stored_state(60.0f), {}, level, PROGRESS);
        ASSERT_TRUE(s.ids);
        EXPECT_EQ(s.ids->flags, c.expected);
        EXPECT_EQ(s.ids->mission, c.mission);
        EXPECT_EQ(s.ids->tier, c.tier);
        EXPECT_EQ(s.ids->words, (std::array<std::uint32_t, 4>{11, 12, 13, 14}));
        EXPECT_EQ(s.clone_progress(), s.ids);
    }
}

TEST(CarriedStateFromStored, TheMissionRecordTakesEightBytesOfTheLevelsMissionState) {
    std::vector<std::uint8_t> mission_state(52);
    // Runs from 0xA0 to 0xD3, so no byte equals the 0x11 filler and each one shows which index it
    // came from.
    for (std::size_t i = 0; i < mission_state.size(); ++i) mission_state[i] = static_cast<std::uint8_t>(0xA0 + i);
    struct Case {
        std::uint32_t level;
        std::uint8_t flag;
        bool swapped;
    };
    // Both conditions are needed: level 0x0700000A and a set mission flag. The other two cases
    // each break one of them and must leave the block as it was.
    for (const Case& c : {Case{0x0700000A, 1, true}, Case{0x0700000A, 0, false}, Case{0x0700000B, 1, false}}) {
        CarriedState stored = stored_state(60.0f);
        stored.mission_flag = c.flag;
        stored.carry.level_block.emplace();
        stored.carry.level_block->fill(0x11);
        const CarryLevelView level{c.level, std::nullopt, mission_state};
        const CarriedState s = CarriedState::from_stored(stored, {}, level, PROGRESS);
        const auto& block = *s.carry.level_block;
        for (std::size_t i = 0; i < block.size(); ++i) {
            // Bytes 8 to 15 are taken from the same offsets of the mission state, here 0xA8 to
            // 0xAF; those on either side keep the filler.
            const bool inside = i >= 8 && i < 16;
            EXPECT_EQ(block[i], c.swapped && inside ? mission_state[i] : 0x11) << i;
        }
    }
}

TEST(AssignBotCharacters, FillsTheSlotsAfterTheHumansUpToSixteen) {
    mp::MatchStart setup;
    setup.humans = 15;
    setup.bots = 4;
    // 99 marks slots that must not be written, both those of the humans and those after the last
    // bot.
    for (auto& slot : setup.slots) slot.character = 99;
    const mp::MatchStart full = assign_bot_characters(setup);
    for (std::size_t k = 0; k < 15; ++k) EXPECT_EQ(full.slots[k].character, 99u);
    // Fifteen humans leave one slot, so the first bot gets it and the other three are dropped.
    EXPECT_EQ(full.slots[15].character, 6u);

    setup.humans = 1;
    setup.bots = 5;
    mp::BotProfile profile;
    profile.bytes[16] = 21;
    setup.bot_profiles = {profile};
    const mp::MatchStart some = assign_bot_characters(setup);
    // The first bot takes 21 from byte 16 of its profile. The bots without a profile go through 6,
    // 7, 8, 9 by bot number, not by slot, so the second starts at 7 and the fifth is back at 6.
    // Slot 6 lies past the five bots and keeps its 99.
    const std::vector<std::uint32_t> expected{99, 21, 7, 8, 9, 6, 99};
    for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(some.slots[k].character, expected[k]) << k;
}

TEST(MpSlotModels, ModelsOfTheUsedSlotsOnly) {
    EXPECT_EQ(mp_slot_models(std::nullopt), (std::array<std::uint32_t, 16>{}));
    mp::MatchStart setup;
    setup.humans = 1;
    setup.bots = 2;
    setup.slots[0].character = 3;
    setup.slots[1].character = 40;
    setup.slots[2].character = 28;
    // One human and two bots use slots 0 to 2, so this character must be ignored and its model
    // stay 0.
    setup.slots[3].character = 1;
    const auto models = mp_slot_models(setup);
    EXPECT_EQ(models[0], 0x05000092u);
    // Character 40 gives a lower id than character 3, so the model cannot be worked out by adding
    // a fixed offset to the character.
    EXPECT_EQ(models[1], 0x05000089u);
    EXPECT_EQ(models[2], 0x050000B9u);
    for (std::size_t k = 3; k < 16; ++k) EXPECT_EQ(models[k], 0u) << k;
}

TEST(PlacementTagWords, TheFirstPairOfEachTag) {
    // The tag is the index of the word. The second pair for tag 2 loses to the first, so word 2 is
    // 9, and tag 7 is dropped because the seven words end at index 6. Tags without a pair stay 0.
    const std::vector<PlacementParam> params{{2, 9}, {2, 5}, {7, 1}, {0, 3}, {6, 4}};
    EXPECT_EQ(placement_tag_words(params), (std::array<std::uint32_t, 7>{3, 0, 9, 0, 0, 0, 4}));
    EXPECT_EQ(placement_tag_words({}), (std::array<std::uint32_t, 7>{}));
}

TEST(ParseU64Owned, DecimalWithAnOptionalPlus) {
    // The largest 64-bit value is accepted and the next one up gives no value instead of wrapping
    // to 0. The whole text must be digits after the optional plus, so a leading space or a
    // trailing letter fails.
    const std::vector<std::pair<std::string, std::optional<std::uint64_t>>> cases{
        {"+17", 17},
        {"17", 17},
        {"18446744073709551615", std::numeric_limits<std::uint64_t>::max()},
        {"18446744073709551616", std::nullopt},
        {"-1", std::nullopt},
        {"+", std::nullopt},
        {"", std::nullopt},
        {"1a", std::nullopt},
        {" 1", std::nullopt}};
    for (const auto& [text, value] : cases) EXPECT_EQ(parse_u64_owned(text), value) << text;
}

TEST(WeaponZoom, BitSixAndAFactorAboveOne) {
    WeaponTable table;
    // The first record meets both conditions, the second has a factor of exactly 1, and the third
    // has a large factor but a different flag bit.
    table.weapons = {test::WeaponRecordBuilder().flags_68(0x40).f32(0x88, 2.5f).bytes,
                     test::WeaponRecordBuilder().flags_68(0x40).f32(0x88, 1.0f).bytes,
                     test::WeaponRecordBuilder().flags_68(0x20).f32(0x88, 3.0f).bytes};
    EXPECT_EQ(weapon_zoom(true, table, 0), (WeaponZoom{true, 2.5f}));
    // The factor is reported even when the zoom is off; only the first member of the result
    // changes.
    EXPECT_EQ(weapon_zoom(false, table, 0), (WeaponZoom{false, 2.5f}));
    EXPECT_EQ(weapon_zoom(true, table, 1), (WeaponZoom{false, 1.0f}));
    EXPECT_EQ(weapon_zoom(true, table, 2), (WeaponZoom{false, 3.0f}));
    // An index past the last record gives no zoom and a factor of 1 instead of reading outside the
    // table.
    EXPECT_EQ(weapon_zoom(true, table, 3), (WeaponZoom{false, 1.0f}));
}

TEST(IdLookups, MapEntriesKeysAndEntityWalks) {
    const std::map<std::uint32_t, int> m{{1, 10}, {5, 50}};
    ASSERT_NE(id_map_get(m, 5u), nullptr);
    EXPECT_EQ(*id_map_get(m, 5u), 50);
    EXPECT_EQ(id_map_get(m, 2u), nullptr);
    EXPECT_EQ(collect_key_set(m), (std::set<std::uint32_t>{1, 5}));

    // Part 1 stays empty, so the walk has to step over a part without entities to reach the
    // matches in part 2.
    std::vector<LevelPart> parts(3);
    parts[0].entities.resize(2);
    parts[0].entities[1].id = 7;
    parts[2].entities.resize(3);
    parts[2].entities[0].id = 7;
    parts[2].entities[2].id = 7;
    parts[2].textures.textures.resize(2);
    parts[2].textures.textures[1].frames = 2;
    // The cursor and the running count live outside the call and carry the walk from one match to
    // the next, so they must be kept for the whole loop.
    ObjectCursor cursor;
    std::uint64_t running = 0;
    std::vector<ObjectRecord> found;
    while (auto r = next_object_record(parts, cursor, 7, running)) found.push_back(*r);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].where, (EntityRef{0, 1}));
    EXPECT_EQ(found[2].where, (EntityRef{2, 2}));
    EXPECT_EQ(found[2].index, 2u);
    TextureCursor tc;
    // The result points into the parts themselves, so resizing the texture list would leave it
    // dangling. The first texture does not have several frames and is passed over.
    EXPECT_EQ(next_multi_frame_item(parts, tc), &parts[2].textures.textures[1]);
    EXPECT_EQ(next_multi_frame_item(parts, tc), nullptr);
    EXPECT_EQ(mesh_model_ref(parts, 2, 2).id, 7);
    // Part 2 has three entities and there are three parts, so entity 3 and part 3 are each the
    // first index out of range.
    EXPECT_THROW(mesh_model_ref(parts, 2, 3), std::out_of_range);
    EXPECT_THROW(mesh_model_ref(parts, 3, 0), std::out_of_range);
}

}  // namespace load_records_test
}  // namespace gw::app
