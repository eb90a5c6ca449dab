/*
 * Draws the multiplayer pages around a match: the confirmation before it, the debriefing after it,
 * the mode choice, and the host, join and lobby pages. The dispatcher at the end picks a drawing
 * function by the menu's current page, and that function fills the draw list with title, body and
 * help line. Positions are written in layout units and scaled just before they reach the list. The
 * text helpers after the drawing code turn ids, numbers and network states into strings, falling
 * back to a generic text where a lookup finds nothing.
 */
#include "ui/pages_mp_match.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <fmt/core.h>

#include "core/text.hpp"
#include "ui/lobby_state.hpp"
#include "ui/menu_aids.hpp"
#include "ui/menu_pieces.hpp"
#include "ui/mp_contents.hpp"
#include "ui/page_elements.hpp"
#include "ui/page_elements_draw.hpp"
#include "ui/pages_single.hpp"
#include "ui/row_labels.hpp"

namespace gw::ui {
// Apart from the helpers of the other page files, which a unity batch may join.
namespace match_pages {
namespace {

using render::DrawList2d;
using render::Rgba;

constexpr Rgba WHITE = menu_colour::WHITE;
constexpr float TITLE_Y = 40.0f;
// The rectangles a page adds itself lie behind its sprites (0) and texts (-2).
constexpr std::int32_t RECT_LAYER = 1;
// Base text id for bot names: bot_name adds the character number to it, so the names must lie in
// the text table in character order.
constexpr std::uint32_t BOT_NAME_TEXTS = 0x010002E2;

// Scales a layout x, or a width, to the draw list's units. Going through lx and ly exactly once
// keeps an element in place; a value scaled twice would drift away from its neighbours.
float lx(float x) { return x * LAYOUT_X; }
float ly(float y) { return y * LAYOUT_Y; }

// Texts of the layout space: centred on their ink at x, or their first glyph at x.
void centred(DrawList2d& list, const HudFont& font, std::string_view text, float x, float y, Rgba colour,
             float scale, bool shadow = true) {
    draw_text_centred(list, font, -2, text, lx(x), ly(y), colour, shadow, scale);
}
void left(DrawList2d& list, const HudFont& font, std::string_view text, float x, float y, Rgba colour, float scale) {
    draw_text_trim_left(list, font, text, lx(x), ly(y), colour, scale);
}
// Takes two opposite corners, unlike sprite below, which takes a corner and a size.
void rect(DrawList2d& list, float x0, float y0, float x1, float y1, Rgba colour) {
    push_plain_quad(list, RECT_LAYER, lx(x0), ly(y0), lx(x1), ly(y1), colour);
}
void sprite(DrawList2d& list, std::uint32_t id, float x, float y, float width, float height, render::TexRect tex) {
    render::draw_sprite(list, render::ScreenAnchor::Centre, 0, id, render::BlendMode2d::Normal, lx(x), ly(y),
                        lx(width), ly(height), tex, false, false, WHITE);
}
// Looks the line up by id and uses the fallback when the lookup gives no text, so the button hints
// still show without a text table.
void help(DrawList2d& list, const HudFont& font, const TextTable* text, std::uint32_t id, std::string_view fallback) {
    menu_page_help_line(list, font, menu_page_text_or(text, id, fallback), menu_colour::TEXT);
}

// --- MpConfirm ---

constexpr std::uint32_t MAP_LABEL = 980, SCENARIO_LABEL = 981, WEAPON_SET_LABEL = 589;
constexpr std::uint32_t TEAM_NAMES = 455, BOTS_TITLE = 429;
// Ten icons at a step of 26 end 262 units from the panel's left edge (4 + 9 * 26 + 24), inside its
// width of 267.
constexpr std::size_t PANEL_BOT_ICONS = 10;
constexpr render::TexRect ICON_TEX{32.0f, 0.0f, 96.0f, 64.0f};

// One side's box on the confirm page: its left and right edges, the side whose players it lists,
// and its colours. Top and bottom are the same for both boxes and stand in draw_team_panel.
struct TeamPanel {
    float x0, x1;
    std::uint8_t team;
    Rgba fill, border;
};
// The index here is not the team number: entry 0 is the left box and holds team 1, entry 1 is the
// right box and holds team 0. A match without teams draws entry 0 alone.
constexpr std::array<TeamPanel, 2> TEAM_PANELS{{
    {50.0f, 317.0f, 1, {0.16f, 0.07f, 0.36f, 0.85f}, {0.25f, 0.22f, 0.95f, 1.0f}},
    {324.0f, 591.0f, 0, {0.42f, 0.04f, 0.03f, 0.75f}, {0.95f, 0.12f, 0.08f, 1.0f}},
}};
constexpr Rgba HEADER_BAND{0.0f, 0.0f, 0.0f, 0.85f};

// Draws one box from top to bottom: frame, title, the players of this side, then the band and
// icons of its bots. The summary holds both sides' players in one list but their bots in two, so
// players are filtered here and bots are picked by team.
void draw_team_panel(DrawList2d& list, const MpConfirmSummary& summary, const TeamPanel& panel, const HudFont& font,
                     const TextTable* text, const MenuColours& colours) {
    const float x0 = panel.x0, x1 = panel.x1, middle = (x0 + x1) / 2.0f;
    rect(list, x0, 167.0f, x1, 412.0f, panel.fill);
    rect(list, x0, 167.0f, x1, 169.0f, panel.border);
    rect(list, x0, 410.0f, x1, 412.0f, panel.border);
    rect(list, x0, 167.0f, x0 + 2.0f, 412.0f, panel.border);
    rect(list, x1 - 2.0f, 167.0f, x1, 412.0f, panel.border);
    rect(list, x0 + 2.0f, 169.0f, x1 - 2.0f, 191.0f, HEADER_BAND);
    // In a team game the title id is the base plus the team, so the left box takes 456 and the
    // right box 455. Otherwise the summary supplies the title.
    const std::uint32_t title = summary.team_game != 0 ? TEAM_NAMES + panel.team : summary.team_label_id;
    centred(list, font, menu_page_text(text, title), middle, 186.0f, colours.text, 1.5f);

    // Moves down by 40 for a player drawn, not for one skipped, so this side's rows stay packed
    // whatever the order of the list. Four rows cover 195 to 355, just above the bots' band at
    // 359.
    float top = 195.0f;
    for (const ConfirmPlayer& player : summary.players) {
        if (player.side != panel.team) continue;
        if (player.portrait != 0) sprite(list, player.portrait, x0 + 5.0f, top, 40.0f, 37.0f, ICON_TEX);
        left(list, font, player.name, x0 + 54.0f, top + 24.0f, colours.text, 1.4f);
        // A negative handicap brings its own minus sign, so a plus is added for the others alone:
        // 5 gives "+5", 0 gives "+0" and -5 gives "-5".
        const std::string modifier =
            player.handicap >= 0 ? fmt::format("+{}", player.handicap) : fmt::format("{}", player.handicap);
        menu_draw_label(list, modifier, font, x1 - 14.0f, top + 24.0f, colours.text.a);
        top += 40.0f;
    }

    rect(list, x0 + 2.0f, 359.0f, x1 - 2.0f, 382.0f, HEADER_BAND);
    centred(list, font, menu_page_text(text, BOTS_TITLE), middle, 377.0f, colours.text, 1.5f);
    const std::vector<std::uint32_t>& bots = panel.team == 1 ? summary.side_a_bots : summary.side_b_bots;
    // An id of 0 draws nothing but keeps its slot, since the position follows k: with ids at 0 and
    // 2 the icons stand 52 units apart. Bots past the tenth are not shown.
    for (std::size_t k = 0; k < std::min(bots.size(), PANEL_BOT_ICONS); ++k)
        if (bots[k] != 0)
            sprite(list, bots[k], x0 + 4.0f + 26.0f * static_cast<float>(k), 384.0f, 24.0f, 24.0f, ICON_TEX);
}

void draw_confirm(DrawList2d& list, const MenuState& menu, const MenuFonts& fonts, const TextTable* text,
                  const MenuColours& colours) {
    // The summary is worked out again on each draw, so the page follows changes to the setup
    // without any cached copy to refresh.
    const MpConfirmSummary summary = mp_confirm_page_rows(menu, text);
    draw_page_title(list, fonts.title, menu_page_text(text, 371), static_cast<std::int32_t>(TITLE_Y));
    list.push_band(Rgba{0.0f, 0.0f, 0.0f, 0.45f});
    const std::array<std::pair<std::uint32_t, std::uint32_t>, 3> pairs{{
        {MAP_LABEL, summary.map_name_id},
        {SCENARIO_LABEL, summary.scenario_name_id},
        {WEAPON_SET_LABEL, summary.weapon_set_name_id},
    }};
    // The limit first, then the duration and the friendly fire.
    const std::array<const std::string*, 3> limits{&summary.second_line, &summary.first_line,
                                                   &summary.friendly_fire_line};
    // Pairs and limits are read with the same index, so row i joins a setting on the left with a
    // rule on the right. The rows lie at 101, 124 and 147, above the boxes that start at 167.
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const float y = 101.0f + 23.0f * static_cast<float>(i);
        left(list, fonts.body, menu_text_with(text, pairs[i].first, menu_page_text(text, pairs[i].second)), 60.0f, y,
             colours.text, 1.3f);
        // Widens the colon to match this page's spacing: "Limit: 10" is drawn as "Limit : 10".
        menu_draw_label(list, replaced_all(*limits[i], ": ", " : "), fonts.body, 579.0f, y, colours.text.a);
    }
    draw_team_panel(list, summary, TEAM_PANELS[0], fonts.body, text, colours);
    if (summary.team_game != 0) draw_team_panel(list, summary, TEAM_PANELS[1], fonts.body, text, colours);
    menu_page_help_line(list, fonts.body, "~A Start Game  ~B Back", menu_colour::TEXT);
    menu_draw_corner_logo(list);
}

// --- MpDebriefing ---

constexpr std::array<std::uint32_t, 4> STAT_LABELS{588, 1670, 702, 355};
constexpr std::uint32_t NAME_LABEL = 334;
constexpr std::array<std::uint32_t, 4> DEFAULT_PORTRAITS{0x300015D, 0x300015C, 0x3000156, 0x300016B};
// Ranking columns for the four statistics. STAT_LABELS, this array and the result of stats_of
// share one order; changing one alone would put numbers under the wrong label.
constexpr std::array<float, 4> STAT_X{350.0f, 420.0f, 490.0f, 560.0f};
constexpr std::size_t GRID_COLUMNS = 4;

// The variant tells the two kinds of player apart: a string is a human's name, made valid UTF-8
// before drawing, and a number is a bot's character, looked up in the texts. With the string ruled
// out, the get below cannot throw.
std::string shown_name(const std::variant<std::string, std::uint32_t>& name, const TextTable* text) {
    if (const std::string* human = std::get_if<std::string>(&name)) return utf8_lossy(*human);
    return bot_name(text, std::get<std::uint32_t>(name));
}

// Gives the statistics in the order of STAT_LABELS. The overloads exist because the ranking reads
// the match's own rows while the grid reads the menu's rows, which are a different type.
std::array<std::int32_t, 4> stats_of(const mp::DebriefRow& row) { return {row.whole_score, row.kills, row.deaths, row.value}; }
std::array<std::int32_t, 4> stats_of(const DebriefRow& row) { return {row.whole_score, row.kills, row.deaths, row.value}; }

// Draws one line per player for larger matches. The caller comes here with five rows or more, so
// the division by the row count below never meets zero.
void draw_ranking(DrawList2d& list, const std::vector<mp::DebriefRow>& rows, const HudFont& font,
                  const TextTable* text, const MenuColours& colours) {
    centred(list, font, "Rank", 80.0f, 98.0f, colours.highlight, 0.9f);
    centred(list, font, menu_page_text(text, NAME_LABEL), 210.0f, 98.0f, colours.highlight, 0.9f);
    for (std::size_t k = 0; k < STAT_LABELS.size(); ++k)
        centred(list, font, menu_page_text(text, STAT_LABELS[k]), STAT_X[k], 98.0f, colours.highlight, 0.9f);
    // Up to 12 rows keep the full height of 18; beyond that the rows share 232 units. With 16 rows
    // the height is 14.5 and the text scale 14.5 / 16, about 0.91. The scale stays between 0.6 and
    // 1, so long lists remain readable.
    const float h = std::min(232.0f / static_cast<float>(rows.size()), 18.0f);
    const float s = std::min(1.0f, std::max(0.6f, h / 16.0f));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const mp::DebriefRow& row = rows[i];
        const float y = 112.0f + h * static_cast<float>(i) + h / 2.0f;
        const Rgba colour = i == 0 ? colours.highlight : colours.text;
        // The place counts from 0 and comes from the row, not from the loop index. Places without
        // a prepared text are spelled out, one higher: place 10 would give "11th".
        const std::string place = row.place < PLACE_TEXTS.size() ? menu_page_text(text, PLACE_TEXTS[row.place])
                                                                 : ordinal_text(std::uint32_t{row.place} + 1);
        centred(list, font, place, 80.0f, y, colour, 1.0f);
        left(list, font, shown_name(row.name, text), 170.0f, y, colour, s);
        const std::array<std::int32_t, 4> stats = stats_of(row);
        for (std::size_t k = 0; k < stats.size(); ++k)
            centred(list, font, std::to_string(stats[k]), STAT_X[k], y, colours.text, s, false);
    }
}

// Draws one column per player, 104 units apart, with the labels on the left. With no rows the
// labels still appear and the columns stay empty.
void draw_grid(DrawList2d& list, const std::vector<DebriefRow>& columns, const HudFont& font, const TextTable* text,
               const MenuColours& colours) {
    // Entry 0 is the name line and entries 1 to 4 are the statistics, which is why the loops below
    // read k + 1.
    constexpr std::array<float, 5> ROW_Y{197.0f, 231.0f, 264.0f, 298.0f, 332.0f};
    left(list, font, menu_page_text(text, NAME_LABEL), 52.0f, ROW_Y[0], colours.highlight, 1.0f);
    for (std::size_t k = 0; k < STAT_LABELS.size(); ++k)
        left(list, font, menu_page_text(text, STAT_LABELS[k]), 52.0f, ROW_Y[k + 1], colours.highlight, 1.0f);
    for (std::size_t i = 0; i < std::min(columns.size(), GRID_COLUMNS); ++i) {
        const DebriefRow& column = columns[i];
        const float d = 104.0f * static_cast<float>(i);
        draw_sprite_or_box(list, column.portrait != 0 ? column.portrait : DEFAULT_PORTRAITS[i], 184.0f + d, 102.0f,
                           81.0f, 81.0f, render::TexRect{32.0f, 0.0f, 64.0f, 64.0f}, WHITE);
        left(list, font, menu_page_text(text, column.place_text_id), 187.0f + d, 117.5f, colours.highlight, 1.0f);
        centred(list, font, shown_name(column.name, text), 224.0f + d, ROW_Y[0], colours.highlight, 1.0f);
        const std::array<std::int32_t, 4> stats = stats_of(column);
        for (std::size_t k = 0; k < stats.size(); ++k)
            centred(list, font, std::to_string(stats[k]), 224.0f + d, ROW_Y[k + 1], colours.text, 1.0f);
    }
}

// Chooses between the two layouts by the number of rows: up to four players stand side by side in
// the grid, five or more are listed as a ranking.
void draw_debriefing(DrawList2d& list, const MenuState& menu, const MenuFonts& fonts, const TextTable* text,
                     const MenuColours& colours) {
    constexpr std::size_t RANKING_FROM = 5;
    draw_page_title(list, fonts.title, menu_page_text_or(text, 337, "Debriefing"), static_cast<std::int32_t>(TITLE_Y));
    // A missing debriefing counts as no rows. Both later uses of menu.debrief depend on this: the
    // ranking needs n of at least 5 and the winner's name needs n above 0, so neither reads an
    // absent one.
    const std::size_t n = menu.debrief ? menu.debrief->rows.size() : 0;
    const bool ranking = n >= RANKING_FROM;
    // Left empty for a ranking, so the panels behind the grid are requested for zero columns.
    const std::vector<DebriefRow> columns = ranking ? std::vector<DebriefRow>{} : mp_debrief_rows(menu);
    draw_page_elements(list, page_debrief_panels(columns.size()), fonts);
    if (ranking) draw_ranking(list, menu.debrief->rows, fonts.body, text, colours);
    else draw_grid(list, columns, fonts.body, text, colours);

    auto [title_id, name] = mp_debrief_title(menu);
    // A winner title that arrives without a name is completed here when the first row is a bot,
    // because the bot's name needs the text table, which mp_debrief_title is not given.
    if (title_id == WINNER_TEXT && name.empty() && n > 0)
        if (const std::uint32_t* bot = std::get_if<std::uint32_t>(&menu.debrief->rows.front().name))
            name = bot_name(text, *bot);
    const std::string title = menu_page_text(text, title_id);
    centred(list, fonts.body, name.empty() ? title : replaced_all(title, "%s", utf8_lossy(name)), 380.5f, 381.0f,
            colours.highlight, 1.0f);
    help(list, fonts.body, text, 705, "~A Continue  ~Y Replay");
    menu_draw_corner_logo(list);
}

// --- MpMode ---

void draw_mode(DrawList2d& list, const MenuState& menu, const MenuFonts& fonts, const TextTable* text,
               const MenuColours& colours) {
    static constexpr std::array<std::string_view, 3> DESCRIPTIONS{
        "Play split screen and against bots on this PC.",
        "Host a match that players can join over the internet.",
        "Join a match hosted over the internet.",
    };
    draw_page_title(list, fonts.title, "Multiplayer", static_cast<std::int32_t>(TITLE_Y));
    menu_draw_wide_picture(list);
    draw_carousel_list(list, CarouselList::Items, menu, fonts.body, text, colours.text);
    // The cursor is limited to 2, the last description, so a larger value cannot read past the
    // array.
    menu_draw_description(list, fonts.body, DESCRIPTIONS[std::min<std::uint64_t>(menu.cursor, 2)], colours.highlight);
    help(list, fonts.body, text, 536, "~A Select  ~V Scroll  ~B Back");
    menu_draw_corner_logo(list);
}

// --- MpHost, MpNetJoin, MpLobby ---

constexpr float PAGE_X = 320.0f;

// Shows the port being entered and the address for players on the same network. Port 0 stands for
// an empty field, and the underscore marks it as editable: it shows while the cursor is on the
// field and hosting has not begun.
void draw_host_lines(DrawList2d& list, MenuState& menu, const HudFont& font, const MenuColours& colours) {
    std::string port = "Port  ";
    if (menu.port != 0) port += std::to_string(menu.port);
    if (menu.cursor == 0 && menu.hosting == 0) port += '_';
    centred(list, font, port, PAGE_X, 265.0f, colours.highlight, 1.0f);
    const std::optional<std::string>& address = menu.host_address.current();
    centred(list, font, fmt::format("Same network:  {}:{}", address ? *address : menu_this_pc_text(), menu.port),
            PAGE_X, 293.0f, colours.half, 1.0f);
    centred(list, font, "Internet: a join code shows in the lobby", PAGE_X, 313.0f, colours.half, 1.0f);
}

// Shows the entry field, then the games found, then the advice on being reached. Cursor 0 is the
// field, so game k is highlighted at cursor k + 1.
void draw_join_lines(DrawList2d& list, const MenuState& menu, const HudFont& font, const TextTable* text,
                     const MenuColours& colours) {
    constexpr std::size_t SHOWN_GAMES = 8;
    centred(list, font, menu.join_text.empty() ? "IP:PORT or JOIN CODE" : utf8_lossy(menu.join_text), PAGE_X, 265.0f,
            menu.cursor == 0 ? colours.highlight : colours.half, 1.0f);
    // While a connection or a join is under way, neither the list nor the searching text is drawn.
    if (menu.net_state != NET_CONNECTING && menu.net_state != NET_JOINING_MATCH) {
        if (menu.game_list.empty())
            centred(list, font, "Searching the network for games...", PAGE_X, 293.0f, colours.half, 1.0f);
        for (std::size_t k = 0; k < std::min(menu.game_list.size(), SHOWN_GAMES); ++k)
            centred(list, font, found_game_line(menu.game_list[k], text), PAGE_X,
                    293.5f + 20.0f * static_cast<float>(k), menu.cursor == k + 1 ? colours.highlight : colours.half,
                    1.0f);
    }
    if (!menu.mpnet) return;
    const std::optional<net::MpReach> reach = menu.mpnet->reach_advice();
    if (!reach) return;
    // Collects just the parts that are present, so the lines close up: without a code, the note
    // moves up into the second line.
    std::vector<std::string> lines;
    if (!reach->state.empty()) lines.push_back(utf8_lossy(reach->state));
    if (reach->my_code) lines.push_back("Your code: " + utf8_lossy(*reach->my_code) + "  (Ctrl+C)");
    if (!reach->note.empty()) lines.push_back(utf8_lossy(reach->note));
    for (std::size_t i = 0; i < lines.size(); ++i)
        centred(list, font, lines[i], PAGE_X, 297.0f + 18.0f * static_cast<float>(i), colours.half, 1.0f);
}

void draw_lobby_lines(DrawList2d& list, const MenuState& menu, const HudFont& font, const TextTable* text,
                      const MenuColours& colours) {
    // One running height serves both lists, so the options begin right under the last joined
    // player. The number shown is the slot, not a count: with slots 0 and 2 joined, "1" is at 264,
    // "3" at 280 and the options start at 296.
    float y = 264.0f;
    for (std::size_t p = 0; p < menu.local_players.size(); ++p) {
        const LocalPlayer& player = menu.local_players[p];
        if (player.joined == 0) continue;
        centred(list, font, fmt::format("{}  {}", p + 1, utf8_lossy(player.name)), 340.0f, y, colours.highlight, 1.0f);
        y += 16.0f;
    }
    // Until the host's options have come every value is empty, so none is shown.
    if (!menu.host_options) return;
    for (const HostOption& row : lobby_page_rows(&*menu.host_options, text).rows) {
        if (row.value.empty()) continue;
        centred(list, font, fmt::format("{}  {}", menu_page_text(text, row.label_id), utf8_lossy(row.value)), 350.0f,
                y, colours.highlight, 1.0f);
        y += 16.0f;
    }
}

// Shared frame of the three online pages: the quick list with the title, the page's own lines, the
// status and the help. Any page other than host or join is treated as the lobby, so the dispatcher
// must send no others here.
void draw_online_page(DrawList2d& list, MenuState& menu, const MenuFonts& fonts, const TextTable* text,
                      const MenuColours& colours) {
    const std::string_view title = menu.page == Page::MpHost      ? "HOST ONLINE"
                                   : menu.page == Page::MpNetJoin ? "JOIN ONLINE"
                                                                  : "LOBBY";
    menu_draw_quick_list(list, menu, text, fonts.body, title, colours.half, colours.highlight);
    if (menu.page == Page::MpHost) draw_host_lines(list, menu, fonts.body, colours);
    else if (menu.page == Page::MpNetJoin) draw_join_lines(list, menu, fonts.body, text, colours);
    else draw_lobby_lines(list, menu, fonts.body, text, colours);
    centred(list, fonts.body, mp_status_line(menu), PAGE_X, 402.0f, colours.half, 1.0f);
    help(list, fonts.body, text, 536, "~A Select  ~B Back");
}

}  // namespace
}  // namespace match_pages

// Numbers ending in 11, 12 or 13 take "th" despite their last digit, hence the test on the last
// two digits first: 21 gives "21st", while 111 leaves 11 and gives "111th".
std::string ordinal_text(std::uint32_t n) {
    const std::uint32_t tens = n % 100, last = n % 10;
    const char* suffix = "th";
    if (tens < 11 || tens > 13) {
        if (last == 1) suffix = "st";
        else if (last == 2) suffix = "nd";
        else if (last == 3) suffix = "rd";
    }
    return fmt::format("{}{}", n, suffix);
}

// Checks the character against SKIN_COUNT before adding it to the base id, since a larger number
// would land on an unrelated text. An unknown character and an empty text both end in the generic
// bot name.
std::string bot_name(const TextTable* texts, std::uint32_t character) {
    if (character < SKIN_COUNT) {
        std::string name = menu_page_text(texts, match_pages::BOT_NAME_TEXTS + character);
        if (!name.empty()) return name;
    }
    return menu_bot_text();
}

// A map that is not in the list is shown as its id in eight hex digits, so 0x2A reads "0000002A"
// and the line is never blank for that reason.
std::string map_label(const TextTable* texts, std::uint32_t level_id) {
    if (const std::optional<std::size_t> at = map_position(level_id)) return menu_page_text(texts, MAPS[*at].name_id);
    return fmt::format("{:08X}", level_id);
}

// An internet game shows its target in place of a ping. A differing version hides the in-progress
// note, as one status fits the line. A local game could read "Name  -  Map  -  2/8  -  35 ms  (in
// progress)".
std::string found_game_line(const GameListing& game, const TextTable* texts) {
    const std::string location = game.source == "Internet" ? "Internet  " + utf8_lossy(game.target)
                                                           : fmt::format("{} ms", game.ping_ms);
    const std::string_view status = game.same_version == 0 ? "  (other version)"
                                    : game.in_progress != 0 ? "  (in progress)"
                                                            : "";
    return fmt::format("{}  -  {}  -  {}/{}  -  {}{}", utf8_lossy(game.name), map_label(texts, game.map), game.players,
                       game.max_players, location, status);
}

// The order of precedence differs by page: hosting puts an error before the listening text, while
// joining puts the current join state first and shows an error when there is no such state. The
// lobby reports waiting until the host's options arrive.
std::string mp_status_line(const MenuState& menu) {
    const std::string_view error = net_error_text(menu.net_error);
    switch (menu.page) {
        case Page::MpHost:
            if (!error.empty()) return std::string(error);
            return menu.hosting != 0 ? std::string(LISTENING) : "";
        case Page::MpNetJoin:
            if (const std::string_view join = join_state_text(menu.net_state); !join.empty()) return std::string(join);
            return std::string(error);
        case Page::MpLobby: return menu.host_options ? "" : std::string(WAITING_FOR_HOST);
        default: return {};
    }
}

// Entry point for these pages. A page not listed draws nothing, so a new page needs its own case
// here, and a new online page also needs a branch in draw_online_page.
void draw_mp_match_page(render::DrawList2d& list, MenuState& menu, const MenuFonts& fonts, const TextTable* text,
                        const MenuColours& colours) {
    switch (menu.page) {
        case Page::MpConfirm: return match_pages::draw_confirm(list, menu, fonts, text, colours);
        case Page::MpDebriefing: return match_pages::draw_debriefing(list, menu, fonts, text, colours);
        case Page::MpMode: return match_pages::draw_mode(list, menu, fonts, text, colours);
        case Page::MpHost:
        case Page::MpNetJoin:
        case Page::MpLobby: return match_pages::draw_online_page(list, menu, fonts, text, colours);
        default: return;
    }
}

}  // namespace gw::ui
