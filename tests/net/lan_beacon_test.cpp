// A hosting machine's beacon: written from its own lobby entry as the answer
// to a LAN query, read back, and refused when malformed.
#include "net/lan_beacon.hpp"

#include <gtest/gtest.h>

#include "support/net/lobby_entry_kit.hpp"

namespace gw::net {
namespace lan_beacon_test {

using Bytes = std::vector<std::uint8_t>;

// Four letters of magic, then eight bytes that the answer must return untouched. All eight differ,
// so a swapped order would show.
const Bytes QUERY{'G', 'W', 'L', 'Q', 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};

OwnLobbyEntry entry() { return test::sample_lobby_entry(); }

TEST(LanBeacon, AnswersAQueryWithTheEntryAndTheQuerysEcho) {
    const std::optional<Bytes> answer = answer_lan_query(QUERY, entry());
    ASSERT_TRUE(answer);
    // Numbers are little-endian: after the echo come 8 in two bytes, 1 in four, then 0x8C 0x69,
    // which is 0x698C or 27020. Byte 30 is the running flag and byte 31 the length of the game
    // name, 13.
    const Bytes head{'G', 'W', 'L', 'B', 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 8, 0, 1, 0, 0, 0,
                     0x8C, 0x69, 0x21, 0, 0, 7, 4, 0, 0, 0x20, 3, 16, 1, 13};
    ASSERT_GE(answer->size(), head.size());
    EXPECT_EQ(Bytes(answer->begin(), answer->begin() + 32), head);
    // 31 fixed bytes, then each text behind its own length byte: 1 + 13 and 1 + 6, 52 in all.
    EXPECT_EQ(answer->size(), 31u + 1 + 13 + 1 + 6);

    const std::optional<LanBeacon> read = decode_lan_beacon(*answer);
    ASSERT_TRUE(read);
    const LanBeacon expected{0x8877665544332211ull, 8, 1, 27020, 0x07000021, 0x20000004, 3, 16, true,
                             "Player's game", "Player"};
    EXPECT_EQ(*read, expected);
    EXPECT_EQ(read->echo & 0xFFFF'FFFFu, 0x44332211u) << "the searcher's nonce is the echo's low half";

    // Anything but a whole query gets no answer.
    for (const std::size_t n : {11u, 13u}) {
        Bytes other = QUERY;
        other.resize(n, 0);
        EXPECT_FALSE(answer_lan_query(other, entry())) << n;
    }
    // This becomes GWDL, the directory query. It is also 12 bytes long, so only the magic can tell
    // it apart.
    Bytes directory = QUERY;
    directory[3] = 'L';
    directory[2] = 'D';
    EXPECT_FALSE(answer_lan_query(directory, entry()));
}

TEST(LanBeacon, TextsAreCutToTheirLimitsAndTrailingBytesIgnored) {
    OwnLobbyEntry e = entry();
    e.game_name = std::string(40, 'g');
    e.host_name = std::string(29, 'h') + "\xC3\xA9";  // the cut splits the character
    e.running = false;
    Bytes beacon = encode_lan_beacon(e, 0);
    EXPECT_EQ(beacon[30], 0);
    beacon.insert(beacon.end(), {1, 2, 3});
    const std::optional<LanBeacon> read = decode_lan_beacon(beacon);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->game_name, std::string(32, 'g'));
    EXPECT_EQ(read->host_name, std::string(20, 'h'));
    EXPECT_FALSE(read->running);

    // 19 letters and a two-byte character make 21 bytes. The cut at 20 leaves half a character,
    // which is read back as the three-byte replacement character, so the decoded name is longer
    // than the limit.
    e.host_name = std::string(19, 'h') + "\xC3\xA9";
    const std::optional<LanBeacon> split = decode_lan_beacon(encode_lan_beacon(e, 0));
    ASSERT_TRUE(split);
    EXPECT_EQ(split->host_name, std::string(19, 'h') + "\xEF\xBF\xBD");

    // A running byte other than 0 or 1 reads as running.
    Bytes seven = encode_lan_beacon(e, 0);
    seven[30] = 7;
    EXPECT_TRUE(decode_lan_beacon(seven)->running);
}

TEST(LanBeacon, RefusesBeaconsThatDoNotHoldTheirTexts) {
    const Bytes whole = encode_lan_beacon(entry(), 0);
    const auto cut = [&](std::size_t n) { return Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n)); };
    Bytes magic = whole;
    magic[3] = 'Q';
    Bytes long_text = whole;
    long_text[31] = 200;
    struct Row {
        const char* name;
        Bytes bytes;
    };
    // Each cut ends inside another part. With 31 + 5 bytes, the length byte promises 13 letters
    // and 4 are there; with 31 + 1 + 13, the game name is whole but the host name's length byte is
    // gone.
    const Row rows[] = {
        {"30 bytes", cut(30)},
        {"the head alone", cut(31)},
        {"the game name cut", cut(31 + 5)},
        {"no host name", cut(31 + 1 + 13)},
        {"the host name cut", cut(whole.size() - 1)},
        {"another magic", magic},
        {"a length past the end", long_text},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(decode_lan_beacon(row.bytes));
    }
    std::size_t at = 0;
    // A missing length byte is a failure and leaves `at` at 0, while a length of 0 is a valid
    // empty text and moves `at` past its one byte.
    EXPECT_FALSE(read_short_text(Bytes{}, at));
    EXPECT_EQ(read_short_text(Bytes{0}, at), "");
    EXPECT_EQ(at, 1u);
}

}  // namespace lan_beacon_test
}  // namespace gw::net
