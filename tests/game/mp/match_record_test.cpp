// A match's settings through their byte form and back, and the records a
// peer could send that must be refused without reading past their end.
#include "game/mp/match_record.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gw::mp {
namespace {

MatchStart full_setup() {
    MatchStart s;
    for (std::size_t i = 0; i < s.slots.size(); ++i) {
        s.slots[i].name = "slot " + std::to_string(i);
        s.slots[i].team = static_cast<std::uint32_t>(i % 2);
        s.slots[i].character = static_cast<std::uint32_t>(i + 3);
        s.slots[i].health_bonus = static_cast<std::uint32_t>(i * 7);
        s.slots[i].map_markers = static_cast<std::uint32_t>(i & 1);
    }
    for (std::uint8_t b = 0; b < 3; ++b) {
        BotProfile& p = s.bot_profiles.emplace_back();
        for (std::size_t j = 0; j < p.bytes.size(); ++j) p.bytes[j] = static_cast<std::uint8_t>(b * 18 + j);
    }
    s.enabled = 1;
    s.active = 1;
    s.team_play = 1;
    s.objective_scoring = 2;
    s.player_total = 7;
    s.score_limit = -1;
    s.duration = -1;
    s.scenario = 0x20000400;
    s.arena = 0x07000023;
    s.humans = 4;
    s.bots = 3;
    s.weapon_set = 12;
    s.spawn_rule = 2;
    s.player_overlay = 0;
    s.friendly_fire = 1;
    s.gun_turrets = 1;
    s.vehicles = 1;
    s.bonus_weapon = 9;
    s.destructibles = 1;
    s.match_seed = 0x9E3779B1;
    s.running = 1;
    s.running_word = 0xBEEF;
    s.locational_damage = 1;
    s.triple_damage = 1;
    s.scenario_alt = 0x400;
    s.human_count = 4;
    return s;
}

TEST(MatchRecord, EverySettingComesBack) {
    for (const MatchStart& s : {MatchStart::defaults(), full_setup()}) {
        const std::vector<std::uint8_t> bytes = encode_match_record(s);
        const FormatResult<MatchStart> back = decode_match_record(bytes);
        ASSERT_TRUE(back) << back.error().message();
        EXPECT_EQ(*back, s);
    }
}

TEST(MatchRecord, LongNamesAndBotListsAreCutOnTheWayOut) {
    MatchStart s = full_setup();
    s.slots[5].name = std::string(40, 'x');
    s.bot_profiles.resize(20);
    const FormatResult<MatchStart> back = decode_match_record(encode_match_record(s));
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(back->slots[5].name, std::string(31, 'x'));
    EXPECT_EQ(back->bot_profiles.size(), 16u);
}

TEST(MatchRecord, BadRecordsAreRefused) {
    const std::vector<std::uint8_t> good = encode_match_record(full_setup());
    std::vector<std::uint8_t> long_name = good;
    long_name[0] = 32;  // slot 0's name length
    std::vector<std::uint8_t> many_bots = encode_match_record(MatchStart::defaults());
    // The bot count follows the sixteen slots of one length byte and four words each.
    many_bots[16 * 17] = 17;
    std::vector<std::uint8_t> trailing = good;
    trailing.push_back(0);
    struct Row {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::string message;
    };
    for (const Row& r : {
             Row{"empty", {}, "read out of bounds for u8 at 0x0 (+0x1) in a 0x0-byte buffer"},
             Row{"cut in the words", {good.begin(), good.end() - 9}, ""},
             Row{"cut in the last byte", {good.begin(), good.end() - 1}, ""},
             Row{"name of 32 bytes", long_name, "match record: slot 0 has a name of 32 bytes (at most 31)"},
             Row{"17 bot profiles", many_bots, "match record: 17 bot profiles (at most 16)"},
             Row{"a byte after the end", trailing, "match record: trailing bytes (1)"},
         }) {
        SCOPED_TRACE(r.name);
        const FormatResult<MatchStart> back = decode_match_record(r.bytes);
        ASSERT_FALSE(back);
        if (!r.message.empty()) {
            EXPECT_EQ(back.error().message(), r.message);
        }
    }
}

}  // namespace
}  // namespace gw::mp
