// A match's HUD read back item by item: the ranked list's arithmetic and
// rows, the name tags' range, facing and edge rules and their peer-named
// text, the health and armour bars, the radar's place and the clock.
#include "ui/mp_hud_draw.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/text.hpp"
#include "support/exe/hud_builder.hpp"
#include "support/render/draw_list_kit.hpp"
#include "support/ui/hud_kit.hpp"

namespace gw::ui {
namespace mp_hud_draw_test {

namespace kit = test::hud_kit;
using test::DecodedItem;

constexpr std::uint32_t CLOCK_FONT_SHEET = CLOCK_SHEET;
// A glyph the demo font lacks, on a cell of its own: the replacement
// character's game code and 'é'.
constexpr std::uint16_t REPLACEMENT_CODE = 0x8C, E_ACUTE = 0xE9;
constexpr std::int16_t REPLACEMENT_U = 120, E_ACUTE_U = 112, EXTRA_V = 60;

HudTables match_tables() {
    HudTables t = test::demo_hud_tables();
    std::vector<Glyph> glyphs = t.fonts[0].glyphs();
    for (const auto& [code, u] : {std::pair{REPLACEMENT_CODE, REPLACEMENT_U}, std::pair{E_ACUTE, E_ACUTE_U}}) {
        Glyph g = glyphs.front();
        g.code = code;
        g.u = u;
        g.v = EXTRA_V;
        glyphs.push_back(g);
    }
    t.fonts[0] = HudFont(glyphs, t.fonts[0].line_gap(), t.fonts[0].space_width(), 0x20, 0xFF);
    return t;
}

struct Match {
    HudTables tables = match_tables();
    std::vector<render::HudSprite> sprites{{kit::FONT_SHEET, 128, 64},     {CLOCK_FONT_SHEET, 128, 64},
                                           {RADAR_BACKGROUND_SPRITE, 40, 40}, {MP_HEALTH_FRAME, 128, 16},
                                           {MP_HEALTH_FILL, 128, 16},      {MP_ARMOUR_FILL, 128, 16}};
    HudInputs in;
    MatchHud m;
    float window_height = 720.0f;

    explicit Match(std::size_t players = 2) {
        in.simulation = in.multiplayer = true;
        in.tables = &tables;
        in.sprites = sprites;
        for (std::uint64_t s = 0; s < players; ++s)
            m.board.rows.push_back({s, 0, static_cast<float>(10 * s), static_cast<std::int32_t>(s), 0, 0});
        m.names.humans = static_cast<std::uint32_t>(players);
    }
    std::uint64_t key(std::uint32_t id) const { return *render::find_sprite(in.sprites, id) + 1; }
    std::vector<DecodedItem> items() {
        in.match = std::make_shared<const MatchHud>(m);
        render::DrawList2d list(in.sprites, 4.0f / 3.0f);
        hud_multiplayer(list, in, hud_flags(in), {nullptr, 4.0f / 3.0f, window_height});
        return test::decode_frame(render::submit_draw_list(std::move(list)));
    }
    std::vector<DecodedItem> with_key(std::uint32_t id) {
        std::vector<DecodedItem> out;
        for (const DecodedItem& i : items())
            if (i.key == key(id)) out.push_back(i);
        return out;
    }
};

// The characters the glyph items of the demo font draw, in order; '?' for
// the replacement character's cell and 'e' for 'é'.
std::string glyphs(const std::vector<DecodedItem>& items, std::uint64_t sheet) {
    std::string out;
    for (const DecodedItem& i : items) {
        if (i.key != sheet) continue;
        const int u = static_cast<int>(i.u0 * 128.0f + 0.5f), v = static_cast<int>(i.v0 * 64.0f + 0.5f);
        if (v == EXTRA_V) out += u == REPLACEMENT_U ? '?' : 'e';
        else out += static_cast<char>(0x20 + v / kit::CELL_H * 16 + u / kit::CELL_W);
    }
    return out;
}

TEST(RankedList, ScaleRowsAndCapFollowTheWindowHeight) {
    struct Case {
        float height, line_height;
        float scale, step;
        std::uint64_t allowed, entries, requested;
    };
    const Case cases[] = {{720, 15, 0.75f, 12, 25, 40, 24},
                          {720, 15, 0.75f, 12, 25, 25, 25},
                          {2160, 15, 0.3f, 4.8f, 64, 40, 40},
                          {300, 15, 0.9375f, 15, 20, 21, 19},
                          {0, 15, 0.9375f, 15, 20, 9, 9},
                          {720, 500, 0.75f, 375.75f, 2, 9, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.height << " " << c.line_height << " " << c.entries);
        const RankedLayout l = ranked_layout(c.height, c.line_height);
        EXPECT_FLOAT_EQ(l.scale, c.scale);
        EXPECT_FLOAT_EQ(l.row_step, c.step);
        EXPECT_EQ(l.rows_allowed, c.allowed);
        EXPECT_EQ(ranked_rows_requested(l, c.entries), c.requested);
    }
}

TEST(RankedList, ShowsAboveEightPlayersWithTheLeftOutCount) {
    struct Case {
        std::size_t players;
        std::size_t rows;  // 0: no list
    };
    // The demo font's line height is 12: h = 13 × 0.75, 31 rows allowed.
    for (const Case& c : {Case{8, 0}, Case{9, 9}, Case{16, 16}}) {
        SCOPED_TRACE(c.players);
        Match match(c.players);
        const std::vector<DecodedItem> items = match.items();
        std::size_t backdrops = 0;
        for (const DecodedItem& i : items) backdrops += i.key == 0 ? 1 : 0;
        EXPECT_EQ(backdrops, c.rows > 0 ? 1u : 0u);
        if (c.rows == 0) continue;
        const std::string text = glyphs(items, match.key(kit::FONT_SHEET));
        // Best first: the highest score (10 × slot) leads, named by its slot.
        const std::string first = std::to_string(c.players);
        EXPECT_NE(text.find("1Player" + first), std::string::npos) << text;
    }
}

TEST(RankedList, FortyEntriesShowThirtyRowsAndTenMore) {
    Match match(16);
    match.m.board.rows.clear();
    for (std::uint64_t s = 0; s < 40; ++s) match.m.board.rows.push_back({s, 0, static_cast<float>(s), 0, 0, 0});
    match.m.names.humans = 16;
    const std::string text = glyphs(match.items(), match.key(kit::FONT_SHEET));
    EXPECT_NE(text.find("+10more"), std::string::npos) << text;
    // The last row shown is the viewed slot 0's, at its own rank.
    EXPECT_NE(text.find("40Player1"), std::string::npos) << text;
}

TEST(NameTags, OnlyPlayersInRangeInFrontAndInsideTheScreenAreTagged) {
    struct Case {
        Vec3 at;  // the eye stands at the origin, looking down +z
        bool tagged;
    };
    const Case cases[] = {{{0, 0, 10}, true},    {{0, 0, 101}, false}, {{0, -0.45f, 99.9f}, true},
                          {{0, 0, -10}, false},  {{9.5f, 0, 10}, false}, {{-9.5f, 0, 10}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y << "," << c.at.z);
        Match match;
        match.m.board.player_overlay = 1;
        match.m.tag_points[1] = c.at;
        match.m.names.names[1] = "Bo";
        const std::string text = glyphs(match.items(), match.key(kit::FONT_SHEET));
        EXPECT_EQ(text.find("BoBo") != std::string::npos, c.tagged) << text;  // with its shadow
    }
}

TEST(NameTags, APeersNameReachesTheLayoutAsValidUtf8) {
    Match match;
    match.m.board.player_overlay = 1;
    match.m.tag_points[1] = Vec3{0, 0, 10};
    match.m.names.names[1] = std::string("A\xFF" "B");
    const std::string text = glyphs(match.items(), match.key(kit::FONT_SHEET));
    EXPECT_NE(text.find("A?BA?B"), std::string::npos) << text;

    // Cut by whole characters: "é" is two bytes, and a cut never leaves one of them.
    const HudFont& font = match.tables.fonts[0];
    const std::string name = "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9";
    for (float width = 0.0f; width < 40.0f; width += 1.0f) {
        const std::string cut = shortened_name(font, name, 1.0f, width);
        EXPECT_TRUE(utf8_valid(cut)) << width;
        EXPECT_EQ(name.substr(0, cut.size()), cut);
        EXPECT_LE(font.pen_after(cut, 0.0f), width);
        if (cut.size() < name.size()) { EXPECT_GT(font.pen_after(name.substr(0, cut.size() + 2), 0.0f), width); }
    }
    EXPECT_EQ(shortened_name(font, "\xFF\xFF", 1.0f, 100.0f), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(HealthBars, TheFillFollowsHealthOverTheBonusAndArmourSitsOverIt) {
    struct Case {
        float health, armour;
        std::uint32_t bonus;
        float fill;  // 0: none drawn
        std::uint32_t rgb;
    };
    const Case cases[] = {{30, 0, 0, 38, 0xC6984E},   {100, 0, 0, 128, 0x52A88B}, {100, 0, 100, 64, 0x52A88B},
                          {19, 10, 0, 24, 0x9D1912},  {0, 0, 0, 0, 0},           {250, 0, 0, 128, 0x52A88B}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.health << " " << c.bonus);
        Match match;
        match.in.health = c.health;
        match.in.armour = c.armour;
        match.m.health_bonus = c.bonus;
        ASSERT_EQ(match.with_key(MP_HEALTH_FRAME).size(), 1u);
        const std::vector<DecodedItem> fill = match.with_key(MP_HEALTH_FILL);
        ASSERT_EQ(fill.size(), c.fill > 0 ? 1u : 0u);
        if (c.fill > 0) {
            EXPECT_FLOAT_EQ(fill[0].width, c.fill);
            EXPECT_EQ(fill[0].colour, rgb_colour(c.rgb, 127.0f / 128.0f));
        }
        const std::vector<DecodedItem> armour = match.with_key(MP_ARMOUR_FILL);
        ASSERT_EQ(armour.size(), c.armour > 0 ? 1u : 0u);
        if (c.armour > 0) { EXPECT_FLOAT_EQ(armour[0].width, std::floor(c.armour * 2.56f)); }
    }
    // The guided camera's view has no bars.
    Match match;
    match.in.redeemer = 0;
    EXPECT_TRUE(match.with_key(MP_HEALTH_FRAME).empty());
}

TEST(MatchHud, TheRadarSitsAtTheTopRightAndTheClockRunsWithALimit) {
    Match match;
    match.m.radar = true;
    const std::vector<DecodedItem> radar = match.with_key(RADAR_BACKGROUND_SPRITE);
    ASSERT_EQ(radar.size(), 1u);
    EXPECT_FLOAT_EQ(radar[0].x, 496.0f - 40.0f);
    EXPECT_FLOAT_EQ(radar[0].y, 16.0f);
    match.m.radar = false;
    EXPECT_TRUE(match.with_key(RADAR_BACKGROUND_SPRITE).empty());

    struct Case {
        std::uint32_t limit_word;
        float timer;
        std::uint32_t second_limit;
        bool clock;
    };
    for (const Case c : {Case{0x20000080, 5, 0xFFFFFFFF, true}, Case{0x20000040, 0, 600, false},
                         Case{1, 0, 600, true}, Case{1, 5, 0xFFFFFFFF, false}}) {
        Match m;
        m.m.limit_word = c.limit_word;
        m.m.timer = c.timer;
        m.m.second_limit = c.second_limit;
        m.m.board.time_left = 75.4f;
        const std::string text = glyphs(m.items(), m.key(CLOCK_FONT_SHEET));
        // The clock's text and its eight outline passes.
        EXPECT_EQ(text.size(), c.clock ? 9u * 5u : 0u) << std::hex << c.limit_word;
        if (c.clock) { EXPECT_EQ(text.substr(text.size() - 5), "01:15"); }
    }
}

TEST(MatchHud, TheStatusLineJoinsTheMatchsPartsAtTheTop) {
    // Decided with a winner: the lead and tail texts need the table, the
    // winner's name is a literal of its own. Its glyphs stand at y 48 less
    // the font's baseline (9), one unit either way for the outline.
    Match match;
    match.m.centre.phase = 3;
    match.m.centre.result = {mp::MatchResult::Kind::Winner, "Zed"};
    std::size_t at_top = 0;
    for (const DecodedItem& i : match.with_key(kit::FONT_SHEET)) at_top += i.y >= 36.0f && i.y < 44.0f ? 1 : 0;
    EXPECT_EQ(at_top, 9u * 3u);  // "Zed" and its eight outline passes
    match.m.centre.phase = 0;
    at_top = 0;
    for (const DecodedItem& i : match.with_key(kit::FONT_SHEET)) at_top += i.y >= 36.0f && i.y < 44.0f ? 1 : 0;
    EXPECT_EQ(at_top, 0u);
}

}  // namespace mp_hud_draw_test
}  // namespace gw::ui
