/*
 * Turns a pointer position into a selection or a menu_input action, so that mouse and buttons
 * share the same page logic. menu_hover moves the selection; on pages other than lists, menu_click
 * hovers first and then sends the action that belongs to the spot. List pages take a path of their
 * own, because their rows are laid out around the cursor and shift when it moves. Typed and pasted
 * characters bypass menu_input and go straight to the host page's port or the join page's text.
 */
#include "ui/pointer.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <tuple>

#include "core/text.hpp"
#include "ui/menu_input.hpp"
#include "ui/option_pages.hpp"

namespace gw::ui {
namespace {

// One bit for each Page value, read by is_list_page. It depends on the order of the Page enum, so
// moving a page there means changing this mask.
constexpr std::uint64_t LIST_PAGES = 0xC580C33C;
constexpr float LIST_LEFT = 290.0f;
constexpr std::uint32_t CLICK_CUE = 474;

// A half-open range [lo, hi).
constexpr bool in(float v, float lo, float hi) { return v >= lo && v < hi; }
constexpr bool in_box(float x, float y, float x0, float x1, float y0, float y1) {
    return in(x, x0, x1) && in(y, y0, y1);
}

// Takes the tops from the option tables themselves, so the pointer bands follow when a row's y
// changes.
template <std::size_t N>
constexpr std::array<float, N> row_tops(const std::array<OptionRow, N>& rows) {
    std::array<float, N> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = rows[i].y;
    return out;
}

// Each table is in cursor order: the index that row_at finds becomes state.cursor.
constexpr std::array<float, 3> OPTIONS_TOPS{138, 164, 190};
constexpr auto CN_TOPS = row_tops(CN_OPTION_ROWS);
constexpr auto ADV_TOPS = row_tops(ADV_OPTION_ROWS);
constexpr auto MP_TOPS = row_tops(MP_OPTION_ROWS);
constexpr auto AV_TOPS = row_tops(AV_OPTION_ROWS);
constexpr std::array<float, 2> RULES_TOPS{191, 223};
constexpr std::array<float, 5> PLAYER_MODS_TOPS{143, 175, 207, 239, 271};
constexpr std::array<float, 5> ENVIRO_MODS_TOPS{143, 177, 209, 241, 273};
constexpr std::array<float, 8> BOT_SETUP_TOPS{85, 117, 149, 181, 213, 245, 277, 309};
constexpr std::array<float, 2> HOST_TOPS{138, 164};
constexpr std::array<float, 1> NET_JOIN_TOPS{251};

// The list page's five row bands, from two rows above the cursor to two below.
constexpr std::array<std::array<float, 2>, 5> LIST_BANDS{{{117, 146}, {146, 175}, {176, 205}, {205, 234}, {235, 264}}};

// The list page's row offset from the cursor under (x, y). Every band is
// tested, without an early way out: this runs on every pointer move, and the
// straight loop has no branch to mispredict.
std::optional<int> list_band(float x, float y) {
    // Stays -1 when y falls in no band, as at 175 or 234, which lie between two.
    int band = -1;
    for (std::size_t b = 0; b < LIST_BANDS.size(); ++b)
        if (y >= LIST_BANDS[b][0] && y < LIST_BANDS[b][1]) band = static_cast<int>(b);
    if (x < LIST_LEFT || band < 0) return std::nullopt;
    // Index 2 is the cursor's own row, so y = 120 gives -2, 180 gives 0 and 240 gives 2.
    return band - 2;
}

// The row whose band (top - 6 .. top + 22) holds y, the first one when two do.
std::optional<std::uint64_t> row_at(std::span<const float> tops, float y) {
    // Tops less than 28 apart make bands overlap. With tops 138 and 164 the bands are 132 to 160
    // and 158 to 186, so y = 159 gives row 0.
    for (std::size_t i = 0; i < tops.size(); ++i)
        if (in(y, tops[i] - 6.0f, tops[i] + 22.0f)) return i;
    return std::nullopt;
}

// Row i of three stacked rows within x0..x1: from top + pitch × i, `height` tall.
std::optional<std::uint64_t> stacked_row(float x, float y, float x0, float x1, float top, float pitch, float height) {
    if (!in(x, x0, x1)) return std::nullopt;
    for (std::uint64_t i = 0; i < 3; ++i) {
        const float row_top = top + pitch * static_cast<float>(i);
        if (in(y, row_top, row_top + height)) return i;
    }
    return std::nullopt;
}

// The rows cover 262 to 290, 294 to 322 and 326 to 354; the gaps between them belong to no row.
std::optional<std::uint64_t> main_row(float x, float y) { return stacked_row(x, y, 167, 473, 262, 32, 28); }

std::optional<std::uint64_t> pause_tab_at(float x, float y) {
    if (!in(y, 110, 140)) return std::nullopt;
    if (in(x, 84, 191)) return 0;
    if (in(x, 199, 331)) return 1;
    if (in(x, 339, 457)) return 2;
    if (in(x, 465, 555)) return 3;
    return std::nullopt;
}

// Pitch and height are equal, so the rows touch: y = 225.5 is already row 1.
std::optional<std::uint64_t> pause_row(float x, float y) { return stacked_row(x, y, 153, 487, 192, 33.5f, 33.5f); }

// The pause-list entry under the point, from the first entry drawn; the
// line counts are known for the first 16 entries only.
std::optional<std::uint64_t> pause_entry(const MenuState& state, float x, float y) {
    constexpr float TOP = 149.35715f;
    constexpr float LINE = 19.285715f;
    if (!in(x, 98, 543) || y >= 322.92859f) return std::nullopt;
    // Stops at the nearest of three ends, so neither the list nor its line counts are read past
    // their last element.
    const std::uint64_t end =
        std::min<std::uint64_t>({state.pause_list_top + 16, state.pause_list.size(), state.pause_list_lines.size()});
    // Entries differ in height, so each top depends on the lines before it. With line counts 1 and
    // 2, the second entry reaches from about 168.6 to 207.2.
    std::uint32_t lines_above = 0;
    for (std::uint64_t j = state.pause_list_top; j < end; ++j) {
        const float top = TOP + LINE * static_cast<float>(lines_above);
        if (in(y, top, top + LINE * static_cast<float>(state.pause_list_lines[j]))) return j;
        lines_above += state.pause_list_lines[j];
    }
    return std::nullopt;
}

std::optional<std::uint64_t> box_choice_at(float x, float y) {
    if (!in(x, 238, 403)) return std::nullopt;
    if (in(y, 220, 254)) return 0;
    if (in(y, 254, 288)) return 1;
    return std::nullopt;
}

std::optional<std::uint64_t> results_row(float x, float y) {
    if (!in(x, 197, 443)) return std::nullopt;
    if (in(y, 200, 235)) return 0;
    if (in(y, 235, 273)) return 1;
    return std::nullopt;
}

std::optional<std::uint64_t> join_box(float x, float y) {
    const std::optional<std::uint64_t> column = in(x, 50, 312)    ? 0
                                                : in(x, 328, 590) ? std::optional<std::uint64_t>(1)
                                                                  : std::nullopt;
    const std::optional<std::uint64_t> line = in(y, 103, 237)   ? 0
                                              : in(y, 253, 387) ? std::optional<std::uint64_t>(1)
                                                                : std::nullopt;
    if (!column || !line) return std::nullopt;
    // Boxes count across, then down: the right box of the lower line is 1 * 2 + 1 = 3.
    return *line * 2 + *column;
}

// The cursor the page moves: the multiplayer scenario and map lists keep their own.
std::uint64_t& page_cursor(MenuState& state) {
    switch (state.page) {
        case Page::MpScenario: return state.scenario_cursor;
        case Page::MpMap: return state.map_cursor;
        default: return state.cursor;
    }
}

bool box_shown(const MenuState& state) { return state.restart_box != 0 || state.quit_box != 0; }

// Notices, the pause detail view and movie pages keep the pointer from the rows.
bool pointer_blocked(const MenuState& state) {
    return state.notice.has_value() || state.notice_code != 0 || state.pause_detail != 0 || state.movie_page != 0 || state.movie_page2 != 0;
}

// Selects but never acts. It writes only cursor, box_choice, pause_tab and pause_scroll, the four
// fields menu_hover compares.
void hover_page(MenuState& state, float x, float y) {
    const Page page = state.page;
    std::optional<std::uint64_t> hit;
    switch (page) {
        case Page::Main: hit = main_row(x, y); break;
        case Page::Pause:
            // An open box takes the pointer for itself, so the tabs and rows under it can't be
            // selected.
            if (box_shown(state)) {
                if (const auto choice = box_choice_at(x, y)) state.box_choice = *choice;
                return;
            }
            if (const auto tab = pause_tab_at(x, y)) {
                // Only on entering the list does the scroll jump to the last entry. Without the
                // second test, each move along the tab would throw it back there.
                if (*tab == 1 && state.pause_tab != 1)
                    state.pause_scroll = state.pause_list.empty() ? 0 : state.pause_list.size() - 1;
                state.pause_tab = *tab;
                return;
            }
            if (state.pause_tab == 0) hit = pause_row(x, y);
            if (state.pause_tab == 1)
                if (const auto entry = pause_entry(state, x, y)) state.pause_scroll = *entry;
            break;
        case Page::Results:
            if (state.results_failed != 0) hit = results_row(x, y);
            break;
        case Page::ScreenAdjust: break;
        case Page::MpJoin: hit = join_box(x, y); break;
        default:
            if (x >= 40.0f && x < 600.0f) hit = row_at(page_row_positions(page), y);
            break;
    }
    if (hit) state.cursor = *hit;
}

bool accept(MenuState& state) { return menu_input(state, MenuAction::Accept); }

bool list_click(MenuState& state, float x, float y) {
    const std::optional<int> band = list_band(x, y);
    if (!band) return false;
    std::uint64_t& cursor = page_cursor(state);
    // Hovering may already have moved the cursor here. With the cursor at 4 and the pointer one
    // band below, list_hover sets cursor and hover to 5; the pointer is still one band below the
    // cursor, and this test makes the click accept 5 instead of moving on to 6.
    if (state.hover == cursor) return accept(state);
    // Signed, so that cursor 0 with band -2 gives -2 and is refused before the cast back to
    // unsigned.
    const auto r = static_cast<std::int64_t>(cursor) + *band;
    if (r < 0 || static_cast<std::uint64_t>(r) >= menu_row_count(state)) return false;
    if (*band == 0) return accept(state);
    cursor = static_cast<std::uint64_t>(r);
    move_cue(state);
    return true;
}

bool rows_click(MenuState& state, std::span<const float> tops, float x, float y) {
    if (!row_at(tops, y)) return false;
    switch (state.page) {
        case Page::Options:
        case Page::MpMode:
        case Page::MpHost:
        case Page::MpNetJoin: return accept(state);
        default: break;
    }
    const std::span<const OptionRow> option_rows = option_page_rows(state.page);
    // An action row accepts at any x; only the other rows are split into a Left and a Right part
    // below.
    if (state.cursor < option_rows.size() && option_rows[state.cursor].kind == OPTION_ACTION) return accept(state);
    if (in(x, 340, 400)) return menu_input(state, MenuAction::Left);
    if (in(x, 400, 600)) return menu_input(state, MenuAction::Right);
    // Beside the arrows the row changes nothing, but the click still sounds and counts as taken.
    state.cue(0, CLICK_CUE);
    return true;
}

// Serves pages without fixed row tops. The hover has already set the selection, so a hit needs
// only an Accept. The optionals are tested for presence, so entry 0 or box 0 is a hit too.
bool page_click(MenuState& state, float x, float y) {
    switch (state.page) {
        // The box spans the gaps between the rows as well; a click there accepts the row selected
        // last.
        case Page::Main: return in_box(x, y, 167, 473, 262, 354) && accept(state);
        case Page::Pause:
            if (box_shown(state)) return in_box(x, y, 238, 403, 220, 288) && accept(state);
            if (state.pause_tab == 1) return pause_entry(state, x, y) && accept(state);
            if (state.pause_tab == 0) return in_box(x, y, 153, 487, 192, 293) && accept(state);
            return false;
        // Completed results take a click anywhere, while failed ones need it on their two rows.
        case Page::Results: return (state.results_failed == 0 || in_box(x, y, 197, 443, 200, 273)) && accept(state);
        case Page::CnName:
        case Page::MpSetup:
        case Page::CheatMedal: return false;
        case Page::MpJoin: return join_box(x, y) && accept(state);
        default: return accept(state);
    }
}

// Upper-cased when the join text takes it; none otherwise.
std::optional<char> join_char(char32_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':')
        return static_cast<char>(c);
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    return std::nullopt;
}

bool port_entry(const MenuState& state) {
    return state.page == Page::MpHost && state.cursor == 0 && state.hosting == 0;
}

// The list pages' hover, on every pointer move over them: only the page
// cursor can change there.
bool list_hover(MenuState& state, float x, float y) {
    // Cleared first, so that a pointer off the rows leaves no hovered row for list_click to take
    // as confirmed.
    state.hover.reset();
    const std::optional<int> band = list_band(x, y);
    if (!band) return false;
    std::uint64_t& cursor = page_cursor(state);
    const auto r = static_cast<std::int64_t>(cursor) + *band;
    if (r < 0 || static_cast<std::uint64_t>(r) >= menu_row_count(state)) return false;
    state.hover = static_cast<std::uint64_t>(r);
    // On the cursor's own row only the hover is noted. In an outer band every further pointer move
    // steps the cursor again, until the list ends.
    if (*band == 0) return false;
    cursor = static_cast<std::uint64_t>(r);
    move_cue(state);
    return true;
}

}  // namespace

std::span<const float> page_row_positions(Page page) {
    switch (page) {
        case Page::Options:
        case Page::MpMode: return OPTIONS_TOPS;
        case Page::CnControls: return CN_TOPS;
        case Page::CnAdvanced: return ADV_TOPS;
        case Page::CnMp: return MP_TOPS;
        case Page::CnAv: return AV_TOPS;
        case Page::MpRules: return RULES_TOPS;
        case Page::MpPlayerMods: return PLAYER_MODS_TOPS;
        case Page::MpEnviroMods: return ENVIRO_MODS_TOPS;
        case Page::MpBotSetup: return BOT_SETUP_TOPS;
        case Page::MpHost: return HOST_TOPS;
        case Page::MpNetJoin: return NET_JOIN_TOPS;
        default: return {};
    }
}

bool is_list_page(Page page) {
    const auto bit = static_cast<std::uint64_t>(page);
    // The bound is tested first because shifting a 64-bit value by 64 or more is undefined.
    return bit < 64 && (LIST_PAGES >> bit & 1) != 0;
}

bool menu_hover(MenuState& state, float x, float y) {
    if (pointer_blocked(state)) return false;
    if (is_list_page(state.page)) return list_hover(state, x, y);
    // A further field written by hover_page has to join this tuple, or its change would get no cue
    // and answer false.
    const auto selection = [&state] {
        return std::tuple{state.cursor, state.box_choice, state.pause_tab, state.pause_scroll};
    };
    const auto noted = selection();
    hover_page(state, x, y);
    if (selection() == noted) return false;
    move_cue(state);
    return true;
}

bool menu_click(MenuState& state, float x, float y) {
    if (pointer_blocked(state)) return accept(state);
    if (is_list_page(state.page)) return list_click(state, x, y);
    (void)menu_hover(state, x, y);
    switch (state.page) {
        case Page::Records:
            // The arrows lie within the x range of the wide box below, so they must be tried
            // before it.
            if (in_box(x, y, 136, 152, 125, 141)) return menu_input(state, MenuAction::Up);
            if (in_box(x, y, 489, 505, 125, 141)) return menu_input(state, MenuAction::Down);
            return in_box(x, y, 132, 508, 124, 140) && accept(state);
        case Page::ScreenAdjust:
            // Two bars crossing at (320, 240), the upright one 32 wide and the level one 32 high.
            return (in_box(x, y, 304, 336, 176, 304) || in_box(x, y, 256, 384, 224, 256)) && accept(state);
        case Page::Pause:
            // The hover has already chosen the tab under the pointer.
            if (!box_shown(state) && in(y, 110, 140) && pause_tab_at(x, y)) return true;
            break;
        default: break;
    }
    const std::span<const float> tops = page_row_positions(state.page);
    if (!tops.empty()) return rows_click(state, tops, x, y);
    return page_click(state, x, y);
}

bool menu_type_char(MenuState& state, char32_t c) {
    if (port_entry(state)) {
        if (c < '0' || c > '9') return false;
        // Computed in 64 bits and checked before it is stored: from 6553, typing 5 gives 65535,
        // while 6 would give 65536 and is refused.
        const std::uint64_t port = std::uint64_t{state.port} * 10 + (c - '0');
        if (port > 65535) return false;
        state.port = static_cast<std::uint32_t>(port);
        state.net_error = 0xFF;
        return true;
    }
    if (state.page != Page::MpNetJoin) return false;
    const std::optional<char> ch = join_char(c);
    if (!ch || utf8_length(state.join_text) >= JOIN_TEXT_MAX) return false;
    state.join_text.push_back(*ch);
    return true;
}

bool menu_paste(MenuState& state, std::string_view text) {
    if (state.page != Page::MpNetJoin) return false;
    std::size_t count = utf8_length(state.join_text);
    bool appended = false;
    // Only allowed characters are kept and each is one byte, so bytes are looked at one by one.
    for (const char b : text.substr(0, PASTE_SCAN_BYTES)) {
        // A paste that is too long is cut at the limit rather than refused.
        if (count >= JOIN_TEXT_MAX) break;
        const std::optional<char> ch = join_char(static_cast<unsigned char>(b));
        if (!ch) continue;
        state.join_text.push_back(*ch);
        ++count;
        appended = true;
    }
    return appended;
}

bool menu_erase_char(MenuState& state) {
    if (port_entry(state)) {
        // Drops the last decimal digit: 6553 becomes 655, and 0 stays 0.
        state.port /= 10;
        return true;
    }
    if (state.page != Page::MpNetJoin) return false;
    // Removes a whole UTF-8 character: the continuation bytes go first, then the lead byte, so no
    // broken sequence stays behind. For ASCII only the last pop does anything.
    std::string& text = state.join_text;
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
    if (!text.empty()) text.pop_back();
    return true;
}

bool menu_join_commit(MenuState& state) {
    if (state.page != Page::MpNetJoin) return false;
    state.join_target = state.join_text;
    return true;
}

}  // namespace gw::ui
