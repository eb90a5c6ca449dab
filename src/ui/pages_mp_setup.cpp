/*
 * Draws the local multiplayer setup pages into a DrawList2d from the menu state, without assigning
 * to that state. draw_mp_setup_page chooses one of four routes by menu.page. The two panel pages
 * share frames and place their contents by panel index. The picture lists share one routine, and
 * small switches on menu.page supply its title, picture, names and notes. The value pages turn
 * settings into ValueRow entries through mp_value_rows, then draw them all alike. Stored cursors
 * and slots are clamped here before they index anything, so a position past the end shows the last
 * entry.
 */
#include "ui/pages_mp_setup.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include <fmt/core.h>

#include "core/text.hpp"
#include "ui/lobby_state.hpp"
#include "ui/menu_aids.hpp"
#include "ui/menu_pieces.hpp"
#include "ui/mp_contents.hpp"
#include "ui/mp_setup.hpp"
#include "ui/page_elements_draw.hpp"
#include "ui/pages_options.hpp"
#include "ui/pages_single.hpp"
#include "ui/row_labels.hpp"

namespace gw::ui {
namespace {

using render::DrawList2d;
using render::Rgba;
using NamePair = std::pair<std::int32_t, std::uint32_t>;

constexpr std::uint32_t SETUP_TITLE = 670;
constexpr std::uint32_t PANEL_FRAME = 0x3000199, FIRST_PANEL_CAPTION = 1520;
// Top-left corners of the panels in layout space, in reading order. Each frame is 262 by 134, so
// the steps of 278 across (50 to 328) and 150 down (103 to 253) leave a gap of 16 both ways. The
// index is the player's place and also the offset from FIRST_PANEL_CAPTION.
constexpr std::array<std::array<float, 2>, 4> PANELS{{{50, 103}, {328, 103}, {50, 253}, {328, 253}}};
constexpr render::TexRect ICON_TEX{0, 0, 128, 64};
// BOT_STATE_TEXT is counted downwards by a bot's enabled flag: 0 gives text 386 and 1 gives 385.
// TEAM_NAME is counted upwards by the side, so 0 gives 455 and 1 gives 456.
constexpr std::uint32_t TEAM_NAME = 455, BOT_WORD = 661, BOT_STATE_TEXT = 386, NO_LIMIT = 970;
constexpr std::uint32_t QUICK_MATCH_PICTURE = 0x300013A;
constexpr std::uint32_t DEATHS_SCENARIO = 0x10;
constexpr std::uint64_t LAST_EDITED_BOT = 3;

Rgba with_alpha(Rgba c, float a) { return {c.r, c.g, c.b, a}; }

std::string decimal(std::int64_t v) { return fmt::format("{}", v); }

// The text id at min(value, n - 1), the value read as unsigned so that a
// negative one picks the last entry.
template <std::size_t N>
std::uint32_t pick(const std::array<std::uint32_t, N>& ids, std::int64_t value) {
    // With three ids, a value of 1 picks index 1, while 3 and -1 both pick index 2, because -1
    // turns into 4294967295 before the minimum is taken.
    return ids[std::min<std::size_t>(static_cast<std::uint32_t>(value), N - 1)];
}

// Anything but zero reads as on, so a stored 2 shows the same text as 1.
std::string on_off(const TextTable* text, std::int64_t value) { return menu_on_off_text(text, value != 0); }

// The four-panel pages.

// A panel's frame and its caption.
void draw_panel(DrawList2d& list, const HudFont& font, const TextTable* text, std::size_t i,
                const MenuColours& colours) {
    const auto [x, y] = PANELS[i];
    render::draw_sprite(list, render::ScreenAnchor::Centre, 0, PANEL_FRAME, render::BlendMode2d::Normal, x * LAYOUT_X,
                        y * LAYOUT_Y, 262.0f * LAYOUT_X, 134.0f * LAYOUT_Y, {0, 0, 256, 128}, false, false,
                        menu_colour::WHITE);
    draw_text_centred(list, font, -2, menu_page_text(text, FIRST_PANEL_CAPTION + static_cast<std::uint32_t>(i)),
                      (x + 133.0f) * LAYOUT_X, (y + 16.0f) * LAYOUT_Y, colours.highlight, true, 1.0f);
}

// Writes one line into panel i, centred 133 right of its left edge and dy below its top. For panel
// 1 with dy 71 that is x 461 and y 174 in layout units; scaling happens here, so callers pass
// unscaled offsets.
void panel_line(DrawList2d& list, const HudFont& font, std::string_view line, std::size_t i, float dy, Rgba colour) {
    const auto [x, y] = PANELS[i];
    draw_text_centred(list, font, -2, line, (x + 133.0f) * LAYOUT_X, (y + dy) * LAYOUT_Y, colour, true, 1.0f);
}

// The first panel's chooser: its heading, its picture, the value being
// chosen with the two arrow marks beside it.
void panel_chooser(DrawList2d& list, const HudFont& font, std::string_view heading, std::uint32_t picture,
                   render::TexRect tex, std::string_view value, Rgba colour) {
    const auto [x, y] = PANELS[0];
    panel_line(list, font, heading, 0, 43.0f, colour);
    menu_draw_icon(list, picture, x + 67.0f, y + 47.0f, tex, menu_colour::WHITE);
    panel_line(list, font, value, 0, 126.0f, colour);
    // The marks span the 12 units above the value's own y, so they sit beside the value and not
    // beside the heading. In panel 0 the left mark runs from its side at x 86 to its tip at 74,
    // the right one from 278 to 290. draw_arrow_mark does the scaling itself.
    draw_arrow_mark(list, x + 36.0f, y + 114.0f, y + 126.0f, x + 24.0f, y + 120.0f);
    draw_arrow_mark(list, x + 228.0f, y + 114.0f, y + 126.0f, x + 240.0f, y + 120.0f);
}

// The common base of both panel pages: the title and all the frames with their captions, whoever
// has joined. The pages call it first and then put their own text over the frames.
void four_panels(DrawList2d& list, const MenuFonts& fonts, const TextTable* text, const MenuColours& colours) {
    draw_page_title(list, fonts.title, menu_page_text(text, SETUP_TITLE), PAGE_TITLE_Y);
    for (std::size_t i = 0; i < PANELS.size(); ++i) draw_panel(list, fonts.body, text, i, colours);
}

// The reachability of this machine's session while it listens: the state
// (with the join code when there is one) and the advice under it. The texts
// come from the network side and are drawn as valid UTF-8 only.
void reach_lines(DrawList2d& list, MenuState& menu, const HudFont& font, const MenuColours& colours) {
    // Without a hosted session or a network interface there is nothing to ask, and the pointer has
    // to be tested before reach_advice is called through it. An empty answer likewise leaves the
    // page without these lines.
    if (menu.hosting == 0 || !menu.mpnet) return;
    const std::optional<net::MpReach> reach = menu.mpnet->reach_advice();
    if (!reach) return;
    std::string first = utf8_lossy(reach->state);
    // The code is optional and extends the state's line instead of taking a line of its own. The
    // key hint in brackets therefore appears only together with a code.
    if (reach->code) first += fmt::format("    Code: {}  (Ctrl+C)", utf8_lossy(*reach->code));
    draw_text_centred(list, font, -2, first, 320.0f * LAYOUT_X, 401.5f * LAYOUT_Y, colours.text, true, 1.0f);
    // An empty note leaves just the first line; otherwise the note goes 13 units below it.
    if (!reach->note.empty())
        draw_text_centred(list, font, -2, utf8_lossy(reach->note), 320.0f * LAYOUT_X, 414.5f * LAYOUT_Y, colours.half,
                          true, 1.0f);
}

// Only panel 0 depends on a player here: with join_state 1 it shows the sign-in name between arrow
// marks, with any other state the label of menu row 0. The other three panels hold fixed texts.
// The menu is taken as mutable because reach_lines needs it so.
void draw_join_page(DrawList2d& list, MenuState& menu, const MenuFonts& fonts, const TextTable* text,
                    const MenuColours& colours) {
    four_panels(list, fonts, text, colours);
    const LocalPlayer& first = menu.local_players[0];
    if (first.join_state == 1) {
        panel_chooser(list, fonts.body, menu_page_text(text, 891), 0x30001A0, ICON_TEX,
                      utf8_lossy(signin_name(menu, first.index)), colours.text);
    } else {
        menu_text_block(list, fonts.body, PANELS[0][0] + 5.0f, colours.text, menu_row_label(menu, text, 0),
                        PANELS[0][1] + 75.0f);
    }
    // The table's text carries a %s placeholder, which has to be filled before drawing; panel
    // index 1 is the second player, hence the "2".
    menu_text_block(list, fonts.body, PANELS[1][0] + 5.0f, colours.text,
                    replaced_all(menu_page_text(text, 960), "%s", "2"), PANELS[1][1] + 68.0f);
    const std::string later = menu_page_text(text, 1186);
    // Drops trailing blanks and line ends. For a text that is empty or all blanks,
    // find_last_not_of returns npos, and npos + 1 wraps to 0, which gives an empty view instead of
    // a range error. The view points into the string named later, so that string must outlive the
    // loop below.
    const std::string_view trimmed = std::string_view(later).substr(0, later.find_last_not_of(" \t\r\n") + 1);
    for (std::size_t i = 2; i < PANELS.size(); ++i)
        menu_text_block(list, fonts.body, PANELS[i][0] + 5.0f, colours.text, trimmed, PANELS[i][1] + 68.0f);
    reach_lines(list, menu, fonts.body, colours);
    menu_page_help_line(list, fonts.body, menu_page_text_or(text, 1179, "~A Confirm  ~V Change  ~B Back"),
                        colours.text);
    menu_draw_corner_logo(list);
}

// Fills each panel from the matching row of mp_setup_page_rows. Panel 0 alone can turn into a
// chooser, when page_mode is team, skin or handicap; in any other mode it gets a plain line like
// the rest.
void draw_setup_page(DrawList2d& list, const MenuState& menu, const MenuFonts& fonts, const TextTable* text,
                     const MenuColours& colours) {
    four_panels(list, fonts, text, colours);
    const std::array<SetupPlayerRow, 4> rows = mp_setup_page_rows(menu, text);
    const std::uint32_t mode = menu.mp_setup.page_mode;
    const std::uint64_t choice = menu.mp_setup.page_value;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Either zero leaves the panel with just its frame and caption, which four_panels has
        // already drawn.
        if (rows[i].joined_flag == 0 || rows[i].kind == 0) continue;
        if (i == 0 && (mode == CHOOSE_TEAM || mode == CHOOSE_SKIN || mode == CHOOSE_HANDICAP)) {
            const std::uint32_t heading = mode == CHOOSE_TEAM ? 892 : mode == CHOOSE_SKIN ? 893 : 662;
            // This starting picture is the one that remains for the handicap chooser. The team
            // choice replaces it with one of two pictures, where every choice but 0 gives the
            // second, and the skin choice replaces it with the character's sprite.
            std::uint32_t picture = 0x30001A1;
            render::TexRect tex = ICON_TEX;
            if (mode == CHOOSE_TEAM) picture = choice == 0 ? 0x30001A3 : 0x30001A2;
            if (mode == CHOOSE_SKIN) {
                // The choice is clamped while still 64 bits wide. Narrowing it first could turn a
                // huge value into a small one that looks valid, and the lookup would then show the
                // wrong character instead of the last one.
                picture = character(static_cast<std::uint32_t>(std::min<std::uint64_t>(choice, MAX_SKIN))).sprite_id;
                tex = {0, 32, 128, 96};
            }
            panel_chooser(list, fonts.body, menu_page_text(text, heading), picture, tex,
                          mp_setup_value_text(menu, text), colours.text);
        } else {
            panel_line(list, fonts.body, rows[i].text, i, 71.0f, colours.text);
        }
    }
    menu_page_help_line(list, fonts.body, "~A Confirm  ~H Change  ~B Back", colours.text);
    menu_draw_corner_logo(list);
}

// The picture lists.

struct PictureList {
    // The count must be at least 1: draw_picture_list_page subtracts 1 from it to clamp the index,
    // and an unsigned 0 would wrap to a huge limit.
    std::uint64_t count = 0;
    std::uint64_t index = 0;
    std::uint32_t title = 0;
    std::int32_t title_y = PAGE_TITLE_Y;
};

// The default case serves MpBotChoose, as it does in item_picture, item_name and below_list. A new
// picture-list page needs a case in all four, or it will be drawn as the list of characters.
PictureList picture_list(const MenuState& menu) {
    switch (menu.page) {
        case Page::MpScenario: return {SCENARIOS.size(), menu.scenario_cursor, 707};
        case Page::MpMap: return {MAPS.size(), menu.map_cursor, 344};
        case Page::MpOptions: return {OPTION_GROUPS.size(), menu.options_cursor, 708, PAGE_TITLE_Y - 1};
        case Page::MpBots: return {BOT_ROWS.size(), menu.bots_cursor, 660};
        default: return {SKIN_COUNT, menu.bot_choice_cursor, 660};
    }
}

std::optional<std::uint32_t> item_picture(const MenuState& menu, std::size_t s) {
    switch (menu.page) {
        case Page::MpScenario: return SCENARIOS[s].sprite_id;
        case Page::MpMap: return MAPS[s].sprite_id;
        case Page::MpOptions: return OPTION_GROUPS[s].sprite_id;
        case Page::MpBots: {
            // Row 0 of the bots list is not a bot, so row s belongs to bots[s - 1]: row 1 shows
            // bot 0. Testing for 0 first also keeps the subtraction from wrapping.
            if (s == 0) return QUICK_MATCH_PICTURE;
            const std::uint32_t skin = menu.mp_setup.bots[s - 1].skin;
            // A skin past the table has no picture. The empty result makes the caller leave the
            // round picture out, while the rest of the page is still drawn.
            if (skin > MAX_SKIN) return std::nullopt;
            return CHARACTERS[skin].sprite_id;
        }
        default: return CHARACTERS[s].sprite_id;
    }
}

std::string item_name(const MenuState& menu, const TextTable* text, std::size_t s) {
    switch (menu.page) {
        case Page::MpScenario: return menu_page_text(text, SCENARIOS[s].name_id);
        // Map names come from the row label, not from a text id in the map's own entry as in the
        // other cases.
        case Page::MpMap: return menu_row_label(menu, text, s);
        case Page::MpOptions: return menu_page_text(text, OPTION_GROUPS[s].name_id);
        case Page::MpBots: return menu_page_text(text, BOT_ROWS[s].name_id);
        default: return menu_page_text(text, CHARACTERS[s].name_id);
    }
}

// The list's five slots around item s, k = -2 .. 2, where the carousel has them.
void draw_list_slots(DrawList2d& list, const MenuState& menu, const HudFont& font, const TextTable* text,
                     const PictureList& page, std::size_t s, const MenuColours& colours) {
    for (int k = -2; k <= 2; ++k) {
        // The sum is made in signed arithmetic so that slots before the first item turn negative
        // and can be skipped. With s = 0 the slots k = -2 and -1 stay empty and items 0, 1 and 2
        // fill the remaining three.
        const std::int64_t item = static_cast<std::int64_t>(s) + k;
        if (item < 0 || item >= static_cast<std::int64_t>(page.count)) continue;
        const std::size_t slot = static_cast<std::size_t>(k + 2);
        const CarouselSlot& at = CAROUSEL[slot];
        const bool locked = mp_item_locked(menu, static_cast<std::uint64_t>(item));
        // A locked item takes grey with its slot's own opacity, even in the middle. An open item
        // takes the page's text colour, at full strength in the middle and faded by the slot's
        // alpha elsewhere.
        const Rgba colour = locked ? with_alpha(LOCKED_GREY, LOCKED_ALPHA[slot])
                                   : with_alpha(colours.text, k == 0 ? colours.text.a : at.alpha);
        draw_text_trim_left(list, font, item_name(menu, text, static_cast<std::size_t>(item)), at.x * LAYOUT_X,
                            (at.top + CAROUSEL_TEXT_DROP) * LAYOUT_Y, colour, at.scale);
    }
}

// Up to four lines centred on x 320 around y 372, 28 apart.
void info_lines(DrawList2d& list, const HudFont& font, std::string_view text, Rgba colour) {
    const std::vector<std::string_view> lines = text_lines(text);
    const std::size_t m = std::min<std::size_t>(lines.size(), 4);
    for (std::size_t j = 0; j < m; ++j) {
        // Centres the block whatever its line count: one line sits at 372, two at 358 and 386,
        // four at 330, 358, 386 and 414. Lines after the fourth are not drawn, and with no lines
        // the loop does not run.
        const float y = 372.0f + 28.0f * (static_cast<float>(j) - (static_cast<float>(m) - 1.0f) / 2.0f);
        draw_text_centred(list, font, -2, lines[j], 320.0f * LAYOUT_X, y * LAYOUT_Y, colour, true, 1.0f);
    }
}

// Draws the notes for the chosen item s. Scenarios and maps use the description drawing, the other
// lists use info_lines, whose limit of four lines applies to everything joined into one text here.
void below_list(DrawList2d& list, const MenuState& menu, const HudFont& font, const TextTable* text, std::size_t s,
                const MenuColours& colours) {
    switch (menu.page) {
        case Page::MpScenario:
        case Page::MpMap:
            menu_draw_description(list, font, menu_page_text(text, option_desc_id(menu, s)), colours.highlight);
            return;
        case Page::MpOptions:
            info_lines(list, font, menu_page_text(text, option_desc_id(menu, s)), colours.highlight);
            return;
        case Page::MpBots:
            // The first row stands for no single bot, so it has no state to show, and bots[s - 1]
            // would be out of range.
            if (s == 0) return;
            info_lines(list, font,
                       menu_text_with(text, BOT_WORD,
                                      menu_page_text(text, BOT_STATE_TEXT - menu.mp_setup.bots[s - 1].enabled)),
                       colours.highlight);
            return;
        default:
            // The team is added as a line of its own after the description and counts towards the
            // four lines that info_lines draws.
            info_lines(list, font,
                       fmt::format("{}\nTeam : {}", menu_page_text(text, option_desc_id(menu, s)),
                                   menu_page_text(text, TEAM_NAME + CHARACTERS[s].bot_side)),
                       colours.highlight);
            return;
    }
}

void draw_picture_list_page(DrawList2d& list, const MenuState& menu, const MenuFonts& fonts, const TextTable* text,
                            const MenuColours& colours) {
    const PictureList page = picture_list(menu);
    // A cursor beyond the list is treated as the last item for the picture, the slots and the
    // notes alike: index 9 in a list of 8 gives s = 7. The stored cursor itself stays as it was.
    const auto s = static_cast<std::size_t>(std::min(page.index, page.count - 1));
    draw_page_title(list, fonts.title, menu_page_text(text, page.title), page.title_y);
    menu_draw_wide_picture(list);
    if (const std::optional<std::uint32_t> picture = item_picture(menu, s))
        menu_draw_round_picture(list, *picture,
                                with_alpha(menu_colour::WHITE, mp_item_locked(menu, s) ? 0.375f : 0.9921875f));
    draw_list_slots(list, menu, fonts.body, text, page, s, colours);
    below_list(list, menu, fonts.body, text, s, colours);
    menu_page_help_line(list, fonts.body, menu_page_text_or(text, 536, "~A Select  ~V Scroll  ~B Back"), colours.text);
    menu_draw_corner_logo(list);
}

// The value-row pages.

std::uint32_t value_page_title(Page page) {
    switch (page) {
        case Page::MpRules: return 411;
        case Page::MpPlayerMods: return 413;
        case Page::MpEnviroMods: return 414;
        default: return 660;
    }
}

// A negative duration is shown as the no-limit text, any other as a plain number. The raw number
// still goes into the row's value, because the help text is looked up by that and not by what is
// displayed. The second row's label depends on the scenario.
std::vector<ValueRow> rules_rows(const MenuState& menu, const TextTable* text) {
    const MpSetup& setup = menu.mp_setup;
    const std::int32_t first = setup.duration, second = setup.limit;
    return {
        {first < 0 ? menu_page_text(text, NO_LIMIT) : decimal(first), 342, 191.0f, 0x10000008, first},
        {decimal(second), setup.scenario == DEATHS_SCENARIO ? 979u : 588u, 223.0f, 0x100000F6, second},
    };
}

// The settings are gathered in display order first, so that v[i] belongs to row i and supplies
// both its text and its help value. draw_value_page marks the row whose index equals the cursor,
// so moving a row here also moves what the cursor points at.
std::vector<ValueRow> player_mod_rows(const MenuState& menu, const TextTable* text) {
    const MpSetup& setup = menu.mp_setup;
    const std::array<std::int32_t, 5> v{
        static_cast<std::int32_t>(setup.friendly_fire), static_cast<std::int32_t>(setup.weapon_set),
        static_cast<std::int32_t>(setup.player_mods[0]), static_cast<std::int32_t>(setup.player_mods[1]),
        static_cast<std::int32_t>(setup.radar)};
    return {
        {on_off(text, v[0]), 430, 143.0f, 0x10000081, v[0]},
        {menu_page_text(text, weapon_set_name(static_cast<std::uint32_t>(v[1]))), 589, 175.0f, 0x10000084, v[1]},
        {on_off(text, v[2]), 428, 207.0f, 0x10000080, v[2]},
        {on_off(text, v[3]), 590, 239.0f, 0x1000008C, v[3]},
        {on_off(text, v[4]), 485, 271.0f, 0x1000008D, v[4]},
    };
}

std::vector<ValueRow> enviro_rows(const MenuState& menu, const TextTable* text) {
    std::array<std::int32_t, 5> v{};
    // The transform writes one element for each environment setting and does not check for room,
    // so v must be at least as long as the enviro array.
    std::ranges::transform(menu.mp_setup.enviro, v.begin(),
                           [](std::uint32_t e) { return static_cast<std::int32_t>(e); });
    return {
        {menu_page_text(text, pick(ENVIRO_SPAWN_TEXTS, v[0])), 431, 143.0f, ENVIRO_OPTION_IDS[0], v[0]},
        {on_off(text, v[1]), 427, 177.0f, ENVIRO_OPTION_IDS[1], v[1]},
        {enviro_gate(menu) ? on_off(text, v[2]) : menu_page_text(text, ENVIRO_GATE_CLOSED_TEXT), 426, 209.0f,
         ENVIRO_OPTION_IDS[2], v[2]},
        {on_off(text, v[3]), 808, 241.0f, ENVIRO_OPTION_IDS[3], v[3]},
        {menu_page_text(text, pick(ENVIRO_VEHICLE_TEXTS, v[4])), 1465, 273.0f, ENVIRO_OPTION_IDS[4], v[4]},
    };
}

// Each table pairs a stored parameter value with a text id; the stored values need not be
// consecutive. A skill p[0] of 5, for instance, pairs with text 578. The parameters are not stored
// in row order, so the p index, label and key of a row have to be changed together.
std::vector<ValueRow> bot_setup_rows(const MenuState& menu, const TextTable* text) {
    static constexpr std::array<NamePair, 3> STYLES{{{0, 572}, {1, 573}, {2, 574}}};
    static constexpr std::array<NamePair, 9> ROLES{
        {{0, 0x010002D0}, {1, 563}, {2, 564}, {3, 565}, {4, 586}, {5, 567}, {6, 568}, {7, 569}, {8, 587}}};
    static constexpr std::array<NamePair, 3> SIZES{{{2, 957}, {3, 795}, {4, 796}}};
    static constexpr std::array<NamePair, 4> SKILLS_NAMED{{{8, 577}, {5, 578}, {3, 579}, {1, 580}}};
    // Slots past the last editable bot fall back to bot 3, so a slot of 7 shows the fourth bot.
    const LobbyBot& bot = menu.mp_setup.bots[static_cast<std::size_t>(std::min(menu.bot_slot, LAST_EDITED_BOT))];
    const std::array<std::int32_t, 7>& p = bot.params;
    return {
        {menu_page_text(text, BOT_STATE_TEXT - bot.enabled), 661, 85.0f, 0x10000116, bot.enabled},
        {menu_value_name(text, p[3], STYLES), 583, 117.0f, 0x1000018C, p[3]},
        {menu_value_name(text, p[6], ROLES), 562, 149.0f, 0x10000195, p[6]},
        {menu_value_name(text, p[1], SIZES), 582, 181.0f, 0x10000185, p[1]},
        {menu_value_name(text, p[0], SKILLS_NAMED), 350, 213.0f, 0x10000186, p[0]},
        {decimal(p[2]), 454, 245.0f, 0x10000187, p[2]},
        {decimal(p[4]), 570, 277.0f, 0x10000188, p[4]},
        {decimal(p[5]), 585, 309.0f, 0x1000018A, p[5]},
    };
}

void draw_value_page(DrawList2d& list, const MenuState& menu, const MenuFonts& fonts, const TextTable* text,
                     const MenuColours& colours) {
    const std::vector<ValueRow> rows = mp_value_rows(menu, text);
    // This return has to come before the clamp below, where rows.size() - 1 would wrap for an
    // empty list.
    if (rows.empty()) return;
    draw_page_title(list, fonts.title, menu_page_text(text, value_page_title(menu.page)), PAGE_TITLE_Y);
    // The cursor is limited to the last row, so one row is always marked: with five rows, a cursor
    // of 12 marks row 4.
    const std::size_t c = static_cast<std::size_t>(std::min<std::uint64_t>(rows.size() - 1, menu.cursor));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ValueRow& row = rows[i];
        const Rgba colour = i == c ? colours.text : OPTION_UNSELECTED;
        // Text hangs 14 units below the row's top, while the marks reach from 1 to 15 below it
        // with their tips halfway at 8. Moving a row needs only a new top.
        const float baseline = (row.top + 14.0f) * LAYOUT_Y;
        draw_text_trim_left(list, fonts.body, menu_page_text(text, row.label_id), 54.0f * LAYOUT_X, baseline, colour,
                            1.3f);
        draw_text_centred(list, fonts.body, -2, row.value_text, 457.0f * LAYOUT_X, baseline, colour, true, 1.3f);
        if (i != c) continue;
        draw_arrow_mark(list, 364.0f, row.top + 1.0f, row.top + 15.0f, 350.0f, row.top + 8.0f);
        draw_arrow_mark(list, 548.0f, row.top + 1.0f, row.top + 15.0f, 562.0f, row.top + 8.0f);
    }
    // Not every value has a help text. A bot parameter between the listed steps, such as 110 under
    // key 0x10000187, finds none, and the line is left out.
    if (const std::optional<std::uint32_t> help = option_help_id(rows[c].key, rows[c].value))
        draw_text_centred(list, fonts.body, -2, menu_page_text(text, *help), 320.0f * LAYOUT_X, 381.0f * LAYOUT_Y,
                          colours.text, true, 1.0f);
    menu_page_help_line(list, fonts.body, menu_page_text_or(text, 535, "~A Confirm  ~V Scroll  ~H Change  ~B Back"),
                        colours.text);
    menu_draw_corner_logo(list);
}

}  // namespace

std::vector<ValueRow> mp_value_rows(const MenuState& menu, const TextTable* text) {
    switch (menu.page) {
        case Page::MpRules: return rules_rows(menu, text);
        case Page::MpPlayerMods: return player_mod_rows(menu, text);
        case Page::MpEnviroMods: return enviro_rows(menu, text);
        case Page::MpBotSetup: return bot_setup_rows(menu, text);
        default: return {};
    }
}

// all_unlocked overrides every rule below. Otherwise the rule depends on the page: a bit mask for
// scenarios, a single item tied to the chosen map for option groups, and a threshold for
// characters. Maps and bots are not locked at all.
bool mp_item_locked(const MenuState& menu, std::uint64_t item) {
    if (menu.all_unlocked != 0) return false;
    switch (menu.page) {
        // Bit n of the mask tells whether scenario n is open. The range test must stay in front,
        // since shifting a 32-bit value by 32 or more is undefined; such items count as locked.
        case Page::MpScenario: return item >= 32 || ((OPEN_SCENARIOS >> item) & 1u) == 0;
        case Page::MpOptions: return item == 1 && menu.mp_setup.map == NO_BOTS_MAP;
        case Page::MpBotChoose: return item >= FREE_SKINS;
        default: return false;
    }
}

// A page added to one of these groups also needs its case in that group's helpers: the picture
// lists would otherwise treat it as a character list, and mp_value_rows would return no rows,
// leaving the page blank.
void draw_mp_setup_page(DrawList2d& list, MenuState& menu, const MenuFonts& fonts, const TextTable* text,
                        const MenuColours& colours) {
    switch (menu.page) {
        case Page::MpJoin: return draw_join_page(list, menu, fonts, text, colours);
        case Page::MpSetup: return draw_setup_page(list, menu, fonts, text, colours);
        case Page::MpScenario:
        case Page::MpMap:
        case Page::MpOptions:
        case Page::MpBots:
        case Page::MpBotChoose: return draw_picture_list_page(list, menu, fonts, text, colours);
        case Page::MpRules:
        case Page::MpPlayerMods:
        case Page::MpEnviroMods:
        case Page::MpBotSetup: return draw_value_page(list, menu, fonts, text, colours);
        default: return;
    }
}

}  // namespace gw::ui
