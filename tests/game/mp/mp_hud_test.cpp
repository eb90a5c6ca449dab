#include "game/mp/mp_hud.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/text/text_table.hpp"
#include "support/text/text_table_builder.hpp"

namespace gw::world {
namespace {

using Kind = MatchResult::Kind;
using Line = std::vector<HudPiece>;

HudPiece text(std::uint32_t id) { return HudPiece::of_text(id); }

TEST(MpHudCentreMessage, ChoosesTheLineByPhaseResultAndScenario) {
    const MatchResult pending{Kind::Pending, {}};
    const MatchResult nobody{Kind::NoSingleWinner, {}};
    const MatchResult ann{Kind::Winner, "Ann"};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        const char* name;
        CentreMessageInput in;
        Line line;
    };
    const Row rows[] = {
        {"break notice at exactly 2.5", {6, 2.5f, 0x200002c, ann, 0}, {text(0x2000049)}},
        {"just below 2.5: the round message", {6, std::nextafter(2.5f, 0.0f), 0x200002c, ann, 0}, {text(0x200002c)}},
        {"just below 2.5 without a message", {6, 2.4f, std::nullopt, ann, 0}, {}},
        {"a NaN timer fails the comparison", {6, nan, 0x200002e, pending, 0}, {text(0x200002e)}},
        {"running: never the outcome", {0, 9.0f, std::nullopt, ann, 0x10}, {}},
        {"score limit: the round message", {1, 9.0f, 0x200002f, ann, 0}, {text(0x200002f)}},
        {"time limit: nothing", {2, 9.0f, std::nullopt, nobody, 0}, {}},
        {"pending, scenario 0x10", {3, 0.0f, 0x200002c, pending, 0x10}, {text(0x2000028)}},
        {"pending, other scenario", {4, 0.0f, std::nullopt, pending, 0x20000040}, {text(0x2000028)}},
        {"no single winner, 0x10", {5, 0.0f, std::nullopt, nobody, 0x10}, {text(0x2000023)}},
        {"no single winner, other", {3, 0.0f, std::nullopt, nobody, 0}, {text(0x2000024), text(0x2000023)}},
        {"winner, 0x10", {3, 0.0f, std::nullopt, ann, 0x10}, {HudPiece::of_text_arg("Ann", 0x2000022)}},
        {"winner, other",
         {5, 0.0f, std::nullopt, ann, 0x20000080},
         {text(0x2000024), HudPiece::literal("Ann"), HudPiece::literal(" "), text(0x2000027)}},
        {"phase above 6 shows the outcome", {7, 3.0f, 0x200002c, pending, 0}, {text(0x2000028)}},
        {"phase 0xFFFFFFFF too", {0xFFFFFFFFu, 0.0f, std::nullopt, nobody, 0x10}, {text(0x2000023)}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(MpHud::centre_message(row.in), row.line);
        EXPECT_EQ(MpHud::centre_message(row.in), MpHud::centre_message(row.in));
    }
}

// How the HUD turns a line into text: Text through get, TextArg through format.
std::string joined(const TextTable& table, const Line& line) {
    std::string out;
    for (const HudPiece& p : line) {
        if (p.kind == HudPiece::Kind::Text) out += table.get(p.id).value_or("");
        if (p.kind == HudPiece::Kind::TextArg) out += table.format(p.id, {p.text});
        if (p.kind == HudPiece::Kind::Literal) out += p.text;
    }
    return out;
}

TEST(MpHudCentreMessage, JoinsThroughTheTextTable) {
    // Bank 2 strings 0x22..0x28 and 0x49; the bank's fixup maps index 0x22 to string 1.
    test::TextTableBuilder b;
    const std::uint32_t first = b.add_string("%s WINS");  // 0x22
    b.add_string("DRAW");                                 // 0x23
    b.add_string("GAME OVER:");                           // 0x24
    b.add_string("x");                                    // 0x25
    b.add_string("x");                                    // 0x26
    b.add_string("WINS");                                 // 0x27
    b.add_string("WAITING");                              // 0x28
    b.fixups({0, 0, first - 0x22u});
    auto table = TextTable::parse(b.build().bytes);
    ASSERT_TRUE(table.has_value()) << table.error().message();

    const auto line = [](MatchResult r, std::uint32_t scenario) {
        return MpHud::centre_message({3, 0.0f, std::nullopt, std::move(r), scenario});
    };
    EXPECT_EQ(joined(*table, line({Kind::Winner, "Ann"}, 0x10)), "Ann WINS");
    EXPECT_EQ(joined(*table, line({Kind::Winner, "Ann"}, 0)), "GAME OVER:Ann WINS");
    EXPECT_EQ(joined(*table, line({Kind::NoSingleWinner, {}}, 0)), "GAME OVER:DRAW");
    EXPECT_EQ(joined(*table, line({Kind::Pending, {}}, 0)), "WAITING");
}

}  // namespace
}  // namespace gw::world
