// A match's settings through their byte form and back, and the records a
// peer could send that must be refused without reading past their end.
#include "game/mp/match_record.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/core/match_start_kit.hpp"

namespace gw::mp {
namespace {

using test::filled_match_start;

TEST(MatchRecord, EverySettingComesBack) {
    for (const MatchStart& s : {MatchStart::defaults(), filled_match_start()}) {
        const std::vector<std::uint8_t> bytes = encode_match_record(s);
        const FormatResult<MatchStart> back = decode_match_record(bytes);
        ASSERT_TRUE(back) << back.error().message();
        EXPECT_EQ(*back, s);
    }
}

TEST(MatchRecord, LongNamesAndBotListsAreCutOnTheWayOut) {
    MatchStart s = filled_match_start();
    s.slots[5].name = std::string(40, 'x');
    s.bot_profiles.resize(20);
    const FormatResult<MatchStart> back = decode_match_record(encode_match_record(s));
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(back->slots[5].name, std::string(31, 'x'));
    EXPECT_EQ(back->bot_profiles.size(), 16u);
}

TEST(MatchRecord, BadRecordsAreRefused) {
    const std::vector<std::uint8_t> good = encode_match_record(filled_match_start());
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
