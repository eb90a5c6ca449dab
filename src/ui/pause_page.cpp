/*
 * Draws the pause panel and works out the numbers it shows. `draw_pause_page` lays down the panel
 * and the tab titles, hands over to one function per tab, then adds the question, the help line
 * and the hint box. The objectives tab writes its scroll position back to `menu`, and the next
 * frame's `objective_scroll` starts from it. The score tab pairs the pause statistics with the
 * targets of the mission that `pause_mission_index` finds. Positions mix 512 × 448 and 640 × 480
 * units; `LAYOUT_X` and `LAYOUT_Y` bring the second to the first.
 */
#include "ui/pause_page.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include <fmt/core.h>

#include "ui/menu_aids.hpp"
#include "ui/menu_draw.hpp"
#include "ui/menu_input.hpp"
#include "ui/menu_pieces.hpp"
#include "ui/menu_texts.hpp"
#include "ui/page_elements.hpp"
#include "ui/page_elements_draw.hpp"
#include "ui/row_labels.hpp"

namespace gw::ui {

// The order is the layout: `draw_controls` puts rows 0 to 6 in the left column and 7 to 13 in the
// right, so a row put in between shifts those after it.
const std::array<PauseKeyRow, 14> pause_key_table{{
    {"W A S D", 0x010001AD, "Move/Strafe"},
    {"Mouse", 0x010001B9, "Look/Turn"},
    {"L Click", 0x010001A2, "Fire"},
    {"R Click", 0, "Aim / Zoom"},
    {"Space", 0x010001A4, "Jump"},
    {"C", 0x0100019C, "Crouch"},
    {"R", 0, "Reload"},
    {"E", 0, "Action"},
    {"B", 0x010001A3, "Alt. Fire"},
    {"Wheel / Q", 0, "Cycle Weapon"},
    {"G", 0x0100019F, "Cycle Gadget"},
    {"V", 0x010001B3, "Vision Mode"},
    {"1 2 3", 0, "Select Weapon"},
    {"Esc", 0x010001AA, "Pause"},
}};

// t0..t8; t4 to t6 are kept with their records but not shown.
const std::array<MissionTargets, 12> mission_score_targets{{
    {7, 1, 0, 0, 0, 0, 0, 240, 4},
    {2, 30, 3, 3, 0, 0, 0, 540, 7},
    {5, 1, 0, 0, 0, 0, 0, 250, 3},
    {3, 1, 0, 0, 0, 0, 0, 240, 5},
    {2, 45, 3, 3, 0, 0, 0, 480, 7},
    {2, 8, 0, 0, 0, 0, 0, 270, 7},
    {2, 45, 0, 0, 0, 0, 0, 1200, 7},
    {2, 65, 0, 0, 0, 0, 0, 720, 7},
    {3, 1, 0, 0, 0, 0, 0, 420, 6},
    {7, 1, 0, 0, 0, 0, 0, 609, 4},
    {1, 65, 0, 0, 0, 0, 0, 900, 7},
    {0, 15, 0, 0, 0, 0, 0, 255, 7},
}};

namespace {

using render::Rgba;

constexpr Rgba TAB_OTHER{0.25f, 0.1796875f, 0.0546875f, 0.9921875f};
constexpr Rgba MARK{0.9921875f, 0.765625f, 0.2421875f, 0.9921875f};
constexpr Rgba EMBLEM{0.9921875f, 0.9921875f, 0.9921875f, 0.3125f};
constexpr Rgba HEADER_BAND{0.06f, 0.02f, 0.02f, 0.5f};

constexpr std::uint32_t PANEL_SPRITE = 0x3000070, EMBLEM_SPRITE = 0x30000DB;
// Lower layers lie further in front: the controls' header band at −1, labels at −2, the cursor's
// triangle at −3, then the hint box's sprites at −6 and its plain text at −7.
constexpr std::int32_t MARK_LAYER = -3, HINT_SPRITE_LAYER = -6, HINT_TEXT_LAYER = -7, HINT_LINE_LOWER = 6;
constexpr std::uint64_t SCORE_TAB = 3;
// `MAX_LINES` belongs with the limit of ten in `objective_scroll`, which stops once nine lines or
// fewer remain. Change both together, or the selected objective can end up below the last line
// drawn.
constexpr std::size_t MAX_OBJECTIVES = 16, MAX_LINES = 9;
// In 640 × 480 units: 18 lines of the 448-high screen, 18 × 480 / 448. The ninth line then starts
// at 150 + 8 × 19.29 = 304.3, above the help line at 343.5.
constexpr float OBJECTIVE_STEP = 19.285715f;

struct Tab {
    std::uint32_t id;
    std::string_view literal;
    float x;
};
constexpr std::array<Tab, 4> TABS{{{0x167, "MISSION", 110.0f},
                                   {0x176, "OBJECTIVES", 212.0f},
                                   {0x168, "CONTROLS", 318.4f},
                                   {0x169, "SCORE", 408.0f}}};

// The cursor's triangle: its upright edge at `dx` (from the screen's
// middle) from c − 8 to c + 8 and its point 12 further right; c of the
// 640 × 480 space.
void push_mark(render::DrawList2d& list, float dx, float c) {
    // The middle of the 512-wide screen is 256, so a `dx` of −126.4 puts the upright edge at 129.6
    // and the point at 141.6.
    const float x = 256.0f + dx;
    push_plain_triangle(list, MARK_LAYER, {{{x, (c - 8.0f) * LAYOUT_Y}, {x + 12.0f, c * LAYOUT_Y}, {x, (c + 8.0f) * LAYOUT_Y}}},
                        MARK);
}

void draw_left(render::DrawList2d& list, const HudFont& font, std::string_view s, float x, float y, bool right,
               Rgba colour) {
    // Score rows rely on this: a row without values passes empty strings and gets its label alone.
    if (s.empty() || !(colour.a > 0.0f)) return;
    render::draw_text(list, render::ScreenAnchor::Centre, font, -2, render::HUD_TEXT_SHEET, s, x, y, right, colour,
                      std::nullopt, 1.0f);
}

void draw_mission(render::DrawList2d& list, const MenuState& menu, const HudFont& font, const TextTable* text,
                  Rgba highlight, Rgba half) {
    // `Tab` is borrowed for the rows, and its `x` holds their vertical position here; all three
    // are centred on 256.
    constexpr std::array<Tab, 3> ROWS{{{0x16A, "CONTINUE", 200.66667f}, {0x16B, "RESTART", 231.93333f},
                                       {0x16C, "QUIT", 263.2f}}};
    for (std::size_t i = 0; i < ROWS.size(); ++i)
        draw_text_centred(list, font, -2, menu_page_text_or(text, ROWS[i].id, ROWS[i].literal), 256.0f, ROWS[i].x,
                          menu.cursor == i ? highlight : half, false, 1.0f);
    // The triangle steps 33.5 in 480-high units, which is 33.5 × 448 / 480 = 31.27, the spacing of
    // the rows above. A cursor past 2 leaves it at QUIT with no row highlighted.
    push_mark(list, -126.4f, 209.0f + 33.5f * static_cast<float>(std::min<std::uint64_t>(menu.cursor, 2)));
}

void draw_objectives(render::DrawList2d& list, MenuState& menu, const HudFont& font, const TextTable* text,
                     Rgba text_colour, Rgba highlight) {
    // The list must not be empty, because `n - 1` below would wrap around; `draw_pause_page`
    // checks this before the call.
    const std::size_t n = std::min(menu.pause_list.size(), MAX_OBJECTIVES);
    const std::size_t s = static_cast<std::size_t>(std::min<std::uint64_t>(menu.pause_scroll, n - 1));
    const std::vector<std::vector<std::string>> lines =
        collect_objective_lines(std::span(menu.pause_list).first(n), font, text);
    // Entries past `n` stay at 1. Counts are capped at 255 to fit their eight bits.
    std::array<std::uint8_t, MAX_OBJECTIVES> counts;
    counts.fill(1);
    for (std::size_t i = 0; i < n; ++i) counts[i] = static_cast<std::uint8_t>(std::min<std::size_t>(lines[i].size(), 255));
    // The result is never above `s`, so the loop below starts at or before the selected objective
    // and `above` can be summed from it.
    const std::size_t t = static_cast<std::size_t>(objective_scroll(std::span(counts).first(n), menu.pause_list_top, s));
    menu.pause_list_lines = counts;
    // Kept for the next frame, so the list stays still while the selection moves within the
    // visible part. With six objectives of two lines, selecting the last gives 2; going back up to
    // 3 keeps 2, and going to 1 gives 1.
    menu.pause_list_top = t;

    std::size_t used = 0;
    for (std::size_t i = t; i < n && used < MAX_LINES; ++i) {
        const Rgba colour = i == s ? highlight : text_colour;
        const float y = 150.0f + OBJECTIVE_STEP * static_cast<float>(used);
        const std::string first = lines[i].empty() ? std::string() : lines[i].front();
        const std::string_view mark = menu.pause_list[i].third != 0 ? "~J" : "~I";
        menu_hint_line(list, font, fmt::format("{} {}", mark, first), 135.0f, y, colour, 135.0f, true);
        // Continuation lines are indented by 16 to clear the mark, and stop at the ninth line of
        // the page, so the last objective shown may be cut short.
        for (std::size_t j = 1; j < lines[i].size() && used + j < MAX_LINES; ++j)
            menu_hint_line(list, font, lines[i][j], 151.0f, y + OBJECTIVE_STEP * static_cast<float>(j), colour, 151.0f,
                           true);
        used += counts[i];
    }
    // The triangle points at the selected objective's first line. With two objectives of two lines
    // above it, that is 159 + 4 × 19.29 = 236.1.
    std::size_t above = 0;
    for (std::size_t i = t; i < s; ++i) above += counts[i];
    push_mark(list, -170.4f, 159.0f + OBJECTIVE_STEP * static_cast<float>(above));
}

void draw_controls(render::DrawList2d& list, const HudFont& font, const TextTable* text, Rgba text_colour,
                   Rgba highlight) {
    push_plain_quad(list, -1, 256.0f - 185.6f, 156.0f * LAYOUT_Y, 256.0f + 186.4f, 183.0f * LAYOUT_Y, HEADER_BAND);
    draw_left(list, font, "Keyboard & Mouse", 83.2f, 163.33333f, false, highlight);
    for (std::size_t row = 0; row < pause_key_table.size(); ++row) {
        const PauseKeyRow& key = pause_key_table[row];
        // Row 9, for example, goes to the right column at k = 2, its cap at 199 + 42 = 241 before
        // scaling.
        const float x = row < 7 ? 78.4f : 263.2f;
        const auto k = static_cast<float>(row % 7);
        const KeyCapLabel cap{std::string(key.key)};
        draw_key_cap(list, font, cap, x, (199.0f + 21.0f * k) * LAYOUT_Y, text_colour, 1.0f);
        const std::string action =
            key.text_id == 0 ? std::string(key.action) : menu_page_text_or(text, key.text_id, key.action);
        // The action starts 4.8 after its own cap, so wide caps such as "Wheel / Q" push their
        // text further right.
        draw_left(list, font, action, x + key_cap_width(font, cap) + 4.8f, (205.0f + 21.0f * k) * LAYOUT_Y, false,
                  text_colour);
    }
}

constexpr float SCORE_LABEL_X = 80.0f, SCORE_CURRENT_X = 336.8f, SCORE_TARGET_X = 438.4f;

void draw_score(render::DrawList2d& list, const MenuState& menu, const HudFont& font, const TextTable* text,
                Rgba text_colour) {
    const auto line = [&](std::string_view label, std::string_view current, std::string_view target, float y) {
        draw_left(list, font, label, SCORE_LABEL_X, y, false, text_colour);
        draw_left(list, font, current, SCORE_CURRENT_X, y, true, text_colour);
        draw_left(list, font, target, SCORE_TARGET_X, y, true, text_colour);
    };
    // The headings sit at 163 in 480-high units (163 × 448 / 480 = 152.13). The `i + 2` below
    // leaves one blank line under them, so the first row is at 196.4 and the ninth at 330.
    line(menu_page_text_or(text, 0x01000204, "Category"), menu_page_text_or(text, 0x010001E1, "Current"),
         menu_page_text_or(text, 0x010001E2, "Target"), 152.13333f);
    const std::array<ScoreRow, 9> rows = pause_score_rows(menu, text);
    for (std::size_t i = 0; i < rows.size(); ++i)
        line(rows[i].label, rows[i].current, rows[i].target,
             (163.0f + 16.7f * static_cast<float>(i + 2)) * LAYOUT_Y);
}

void draw_confirm(render::DrawList2d& list, const MenuState& menu, const HudFont& font, const TextTable* text,
                  Rgba highlight, Rgba half) {
    // When both boxes are set, the quit question wins.
    const std::string question = menu.quit_box != 0 ? menu_page_text_or(text, 0x200, "QUIT: ARE YOU SURE?")
                                                    : menu_page_text_or(text, 0x1FF, "RESTART: ARE YOU SURE?");
    draw_text_centred(list, font, -2, question, 256.0f, 188.53333f, highlight, false, 1.0f);
    draw_text_centred(list, font, -2, menu_page_text_or(text, 0x5DF, "YES"), 256.4f, 243.0f * LAYOUT_Y,
                      menu.box_choice == 0 ? highlight : half, false, 1.0f);
    draw_text_centred(list, font, -2, menu_page_text_or(text, 0x5E0, "NO"), 256.4f, 276.5f * LAYOUT_Y,
                      menu.box_choice == 1 ? highlight : half, false, 1.0f);
    push_mark(list, -58.4f, menu.box_choice == 0 ? 237.0f : 270.5f);
}

std::string help_text(bool box, std::uint64_t tab, const TextTable* text) {
    // An open question replaces the tab's own help, whichever tab is behind it.
    if (box) return menu_page_text_or(text, 0x01000323, "~A Select  ~B Back  ~V Scroll");
    switch (tab) {
        case 0: return menu_page_text_or(text, 0x201, "~A Select  ~V Scroll  ~H Next");
        case 1: return menu_page_text_or(text, 0x202, "~A Hint  ~V Scroll  ~H Next");
        case 2: return "~H Next  ~B Back";
        default: return menu_page_text_or(text, 0x205, "~A Select  ~V Scroll  ~H Next");
    }
}

bool only_white_space(std::string_view s) {
    // True for an empty string as well, so an empty label draws nothing.
    return std::ranges::all_of(s, [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

// The hint box's elements by the page's own rules: sprites half as opaque
// at layer −6 (a box where the table lacks the sprite), lines with button
// tokens as help lines six layers further in front, other lines at −7 with
// their ink from the element's x.
void draw_hint_box(render::DrawList2d& list, const HudFont& font, std::span<const PageElement> elements) {
    for (const PageElement& e : elements) {
        const Rgba colour = element_colour(e.colour);
        if (!(colour.a > 0.0f)) continue;
        const auto x = static_cast<float>(e.x), y = static_cast<float>(e.y);
        const auto w = static_cast<float>(e.w), h = static_cast<float>(e.h);
        if (const auto* sprite = std::get_if<PageElement::Sprite>(&e.kind)) {
            const Rgba faint = render::packed_colour(e.colour);
            if (render::find_sprite(list.sprites, sprite->sprite_id))
                render::draw_sprite(list, render::ScreenAnchor::Centre, HINT_SPRITE_LAYER, sprite->sprite_id,
                                    render::BlendMode2d::Normal, x, y, w, h, {sprite->u, sprite->v, sprite->w, sprite->h},
                                    false, false, faint);
            else
                push_plain_quad(list, HINT_SPRITE_LAYER, x, y, x + w, y + h, faint);
        } else if (const auto* label = std::get_if<PageElement::Label>(&e.kind)) {
            if (label->text.find('~') != std::string::npos) {
                // `menu_hint_line` takes no layer here, so the items it appends are found by the
                // list's size before the call and moved forward afterwards. Items already in the
                // list keep their layers.
                const std::size_t before = list.items.size();
                // Converts the element's centre to 640 × 480 units and steps back to the line's
                // left edge: a centre of 256 becomes 320, and 320 − 270 = 50.
                menu_hint_line(list, font, label->text, (x + w / 2.0f) * 640.0f / 512.0f - 270.0f,
                               y * 480.0f / 448.0f - 15.0f, colour, std::nullopt, label->shadow != 0);
                for (std::size_t i = before; i < list.items.size(); ++i) list.items[i].layer -= HINT_LINE_LOWER;
            } else if (!only_white_space(label->text)) {
                // A trial layout at the origin tells how far the first glyph is set in; taking
                // that off `x` lines its ink up with the element's edge.
                const LaidOutText laid = font.layout(label->text, 0.0f, 0.0f);
                const float first = laid.placements.empty() ? 0.0f : laid.placements.front().x;
                render::draw_text(list, render::ScreenAnchor::Centre, font, HINT_TEXT_LAYER, render::HUD_TEXT_SHEET,
                                  label->text, x - first, y, false, colour,
                                  label->shadow == 1 ? std::optional<Rgba>(render::black_shadow(colour)) : std::nullopt,
                                  1.0f);
            }
        }
    }
}

}  // namespace

// The result indexes `mission_score_targets`, so `MISSION_LEVELS` has to list the missions in the
// same order. The cap of 11 keeps the fallback inside the twelve rows.
std::size_t pause_mission_index(std::uint32_t level_id, std::uint64_t score_mission) {
    const auto* found = std::ranges::find(MISSION_LEVELS, level_id);
    if (found != MISSION_LEVELS.end()) return static_cast<std::size_t>(found - MISSION_LEVELS.begin());
    return static_cast<std::size_t>(std::min<std::uint64_t>(score_mission, 11));
}

std::string minutes_seconds(std::uint32_t seconds) { return fmt::format("{:02}:{:02}", seconds / 60, seconds % 60); }

// The second row is a heading for the three indented ones and has no values. Times go through
// `minutes_seconds`, so a target of 609 reads "10:09". The seventh row is fixed text and uses
// neither the statistics nor the targets.
std::array<ScoreRow, 9> pause_score_rows(const MenuState& menu, const TextTable* text) {
    const MissionTargets& t = mission_score_targets[pause_mission_index(menu.flow.current_level, menu.mission)];
    const PauseStats& s = menu.pause_stats;
    const auto label = [&](std::uint32_t id, bool indent) { return (indent ? "  " : "") + menu_page_text(text, id); };
    const auto n = [](std::uint32_t v) { return fmt::format("{}", v); };
    return {{
        {label(0x165, false), n(s[4]), n(t[0])},
        {label(0x15A, false), {}, {}},
        {label(0x15B, true), n(s[5]), n(t[1])},
        {label(0x15C, true), n(s[6]), n(t[2])},
        {label(0x16E, true), n(s[7]), n(t[3])},
        {label(0x15E, false), n(s[2]), "100"},
        {label(0x15F, false), "100", "100"},
        {label(0x160, false), minutes_seconds(s[3]), minutes_seconds(t[7])},
        {label(0x161, false), n(s[8]), n(t[8])},
    }};
}

std::uint64_t objective_scroll(std::span<const std::uint8_t> line_counts, std::uint64_t previous,
                               std::uint64_t selected) {
    // Starting from the smaller value moves the list up at once when the selection goes above it.
    // With counts of 3, 3, 3, 3, previous 0 and selected 3, the sum is 12, then 9 from row 1, so
    // the result is 1. An objective of ten or more lines by itself ends the search at `selected`.
    std::uint64_t t = std::min(previous, selected);
    const auto lines_from = [&](std::uint64_t first) {
        std::uint32_t sum = 0;
        for (std::uint64_t i = first; i <= selected && i < line_counts.size(); ++i) sum += line_counts[i];
        return sum;
    };
    while (t < selected && lines_from(t) >= 10) ++t;
    return t;
}

void draw_pause_panel(render::DrawList2d& list) {
    draw_sprite_or_box(list, PANEL_SPRITE, 45.0f, 107.0f, 550.0f, 266.0f, {0.0f, 0.0f, 512.0f, 256.0f},
                       menu_colour::WHITE);
    // Blended additively at an alpha of 0.3125, so the emblem only brightens the panel beneath it.
    // It spans 385 to 587 across and 121 to 339 down in 640 × 480 units, inside the panel's 45 to
    // 595 and 107 to 373.
    render::draw_sprite(list, render::ScreenAnchor::Centre, 0, EMBLEM_SPRITE, render::BlendMode2d::Additive,
                        385.0f * LAYOUT_X, 121.0f * LAYOUT_Y, 202.0f * LAYOUT_X, 218.0f * LAYOUT_Y,
                        {0.0f, 0.0f, 128.0f, 128.0f}, false, false, EMBLEM);
}

void draw_pause_page(render::DrawList2d& list, MenuState& menu, const HudFont& font, const TextTable* text,
                     render::Rgba text_colour, render::Rgba highlight, render::Rgba half) {
    draw_pause_panel(list);

    const bool hint = menu.pause_detail != 0;
    // Any larger tab number counts as SCORE, for the title highlight, the contents and the help
    // line alike.
    const std::uint64_t tab = std::min(menu.pause_tab, SCORE_TAB);
    for (std::size_t i = 0; i < TABS.size(); ++i)
        draw_text_centred(list, font, -2, menu_page_text_or(text, TABS[i].id, TABS[i].literal), TABS[i].x, 125.06667f,
                          tab == i && !hint ? PANEL_TITLE : TAB_OTHER, false, 1.0f);

    const bool box = menu.quit_box != 0 || menu.restart_box != 0;
    switch (tab) {
        case 0:
            // The question uses the same area as the three rows, so they are left out while it is
            // open.
            if (!box) draw_mission(list, menu, font, text, highlight, half);
            break;
        case 1:
            // With a hint open the list is not drawn and its stored scroll position stays as it
            // was, ready for when the hint closes.
            if (!hint && !menu.pause_list.empty()) draw_objectives(list, menu, font, text, text_colour, highlight);
            break;
        case 2: draw_controls(list, font, text, text_colour, highlight); break;
        default: draw_score(list, menu, font, text, text_colour); break;
    }
    if (box) draw_confirm(list, menu, font, text, highlight, half);
    menu_hint_line(list, font, help_text(box, tab, text), 45.0f, 343.5f, PANEL_HELP, std::nullopt, false);

    if (const std::optional<HintBox> laid = option_hint_box(menu, font, text))
        draw_hint_box(list, font, hint_box_elements(*laid));
}

}  // namespace gw::ui
