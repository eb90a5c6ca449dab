/*
 * Checks the helpers a level load uses around its main work: turning an exit code into the level
 * it leads to, counting animated textures, and building the text lists for diagnostics. Inputs are
 * built by hand and whole results are compared, so the order of entries, repeated entries and
 * exact spelling are pinned along with the values. The tests share no state and can run in any
 * order.
 */
#include "app/load/load_services.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace gw::app {
namespace load_services_test {

// The class is the hex digit in bits 20 to 23. 0x07200001 has class 2 and stands in the next-level
// table, so it gives 0x07000002. 0x07200004 is not in the table and only loses its class.
// 0x072A0001 gives 0x07000001, so for class 2 bits 16 to 19 are dropped too.
TEST(ResolveExitLevel, EveryClassLeadsToItsLevel) {
    struct Row {
        std::uint32_t code, level;
    };
    const Row rows[] = {
        // class 2: every row of the next-level table, then the class dropped
        {0x07200001u, 0x07000002u}, {0x07200002u, 0x07000003u}, {0x07200003u, 0x07000004u},
        {0x07200005u, 0x07000006u}, {0x07200006u, 0x07000007u}, {0x07200007u, 0x07000008u},
        {0x07200009u, 0x0700000Au}, {0x0720000Au, 0x0700000Bu}, {0x0720000Cu, 0x0700000Du},
        {0x0720000Eu, 0x0700000Fu}, {0x07200011u, 0x07000012u}, {0x07200012u, 0x0700004Au},
        {0x07200014u, 0x07000015u}, {0x07200015u, 0x07000016u}, {0x0720004Au, 0x07000013u},
        // class 2 outside the table: the code without its class
        {0x07200004u, 0x07000004u}, {0x07200013u, 0x07000013u}, {0x072A0001u, 0x07000001u},
        // class 3: the nine exits to the backdrop level, and two that are not
        {0x07300004u, 0x07000048u}, {0x07300008u, 0x07000048u}, {0x0730000Bu, 0x07000048u},
        {0x0730000Du, 0x07000048u}, {0x0730000Fu, 0x07000048u}, {0x07300010u, 0x07000048u},
        {0x07300013u, 0x07000048u}, {0x07300017u, 0x07000048u}, {0x0730001Bu, 0x07000048u},
        {0x07300005u, 0x07000005u}, {0x0730004Au, 0x0700004Au},
        // class 1: the class dropped, one exit redirected
        {0x07100018u, 0x0700001Bu}, {0x07100017u, 0x07000017u}, {0x07100002u, 0x07000002u},
        // other classes: unchanged
        {0x07000018u, 0x07000018u}, {0x07400004u, 0x07400004u}, {0x07F00012u, 0x07F00012u},
    };
    // A failing row prints its code in hex, the form used in the table above.
    for (const Row r : rows) EXPECT_EQ(resolve_exit_level(r.code), r.level) << std::hex << r.code;
}

TEST(CountAnimatedTextures, CountsMoreThanOneFrameOverEveryPart) {
    Level level;
    level.parts.resize(3);
    const auto add = [&](std::size_t part, std::uint8_t frames) {
        Texture t;
        t.frames = frames;
        level.parts[part].textures.textures.push_back(t);
    };
    // Still textures have 0 or 1 frames and do not count. Part 0 adds two (2 and 255 frames), part
    // 1 stays empty and part 2 adds one, which makes 3.
    for (const int f : {0, 1, 2, 255}) add(0, static_cast<std::uint8_t>(f));
    add(2, 3);
    EXPECT_EQ(count_animated_textures(level), 3u);
    EXPECT_EQ(count_animated_textures(Level{}), 0u);
}

TEST(LoaderDiagnosticLists, IdsAreEightLowerCaseHexDigits) {
    std::map<std::uint32_t, CharacterSkin> loaded;
    // Naming the key is enough: operator[] inserts a default skin, and the id then counts as
    // loaded.
    loaded[0x05000002u];
    const std::vector<std::uint32_t> wanted{0x05000001u, 0x05000002u, 0xABCu, 0x05000001u};
    // Order and repeats of the wanted list are kept, and 0xABC is padded to eight digits.
    EXPECT_EQ(missing_skin_texts(wanted, loaded), (std::vector<std::string>{"05000001", "00000abc", "05000001"}));
    EXPECT_EQ(unresolved_hash_texts(wanted),
              (std::vector<std::string>{"05000001", "05000002", "00000abc", "05000001"}));
}

TEST(LoaderDiagnosticLists, ScriptOpsOfKindOneOrTwoDumpEveryFieldInHex) {
    const std::vector<ScriptOp> ops{
        {1, 0xF0, 0x2A, 0x05000001u, {0x5, 0xFF}},
        {0, 1, 1, 1, {}},
        {2, 0, 0, 0xFFFFFFFFu, {}},
        {3, 2, 2, 2, {2}},
        {SCRIPT_OP_END, 0, 0, 0, {}},
    };
    // Numbers here are not padded, unlike the ids above: 0x05000001 prints as 0x5000001.
    EXPECT_EQ(script_op_texts(ops), (std::vector<std::string>{
                                        "op1 {code: 0x1, byte: 0xf0, word1: 0x2a, word2: 0x5000001, list: [0x5, 0xff]}",
                                        "op2 {code: 0x2, byte: 0x0, word1: 0x0, word2: 0xffffffff, list: []}",
                                    }));
    EXPECT_TRUE(script_op_texts({}).empty());
}

TEST(LoaderDiagnosticLists, MatchPlayersAndSlotsKeepEveryEntryInOrder) {
    std::array<mp::MatchSlot, 16> players{};
    players[0] = {.name = "ana", .team = 1, .character = 4};
    players[2] = {.name = "b:t/c", .team = 0xFFFFFFFFu, .character = 12};
    // The untouched slot between two players still gives a text, ":t0/c0", so a position in the
    // list equals the slot number.
    const std::vector<std::string> player_texts = match_player_texts(std::span(players).first(3));
    EXPECT_EQ(player_texts, (std::vector<std::string>{"ana:t1/c4", ":t0/c0", "b:t/c:t4294967295/c12"}));
    EXPECT_EQ(match_player_texts(players).size(), 16u);

    const std::vector<MatchSlotEntry> slots{{3, 1, 0, 100}, {255, 0, 1, 65535}, {}};
    EXPECT_EQ(match_slot_texts(slots),
              (std::vector<std::string>{"c3/s1/t0/hp100", "c255/s0/t1/hp65535", "c0/s0/t0/hp0"}));
}

}  // namespace load_services_test
}  // namespace gw::app
