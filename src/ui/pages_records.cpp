/*
 * Builds the Records, Rewards, Controls, Results, Stats and name keyboard pages as entries in a 2D
 * draw list. The menu state comes in as const, so a page is built from the state as it stands at
 * the call and nothing is carried over to the next. The public functions choose a form of the page
 * by a state flag and pass it to file-local helpers, which fetch words by text id, in places with
 * an English fallback. Coordinates are written in the 640 × 480 space and scaled just before
 * drawing, unless the called helper takes them unscaled.
 */
#include "ui/pages_records.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/number_text.hpp"
#include "core/text.hpp"
#include "ui/key_grid.hpp"
#include "ui/menu_aids.hpp"
#include "ui/menu_pieces.hpp"
#include "ui/page_elements.hpp"
#include "ui/page_elements_draw.hpp"
#include "ui/page_rows.hpp"
#include "ui/pages_options.hpp"
#include "ui/pause_page.hpp"
#include "ui/row_labels.hpp"

namespace gw::ui {
namespace {

using render::Rgba;

constexpr Rgba PEACH = PANEL_TITLE;
// Takes the place of the rating picture in the scored form when the menu state holds no rating
// text.
constexpr std::uint32_t NO_PICTURE = 0x3000140;
constexpr float TITLE_Y = 40.0f;
constexpr std::uint32_t RECORDS_SCREEN = 0x4000003A, REWARDS_SCREEN = 0x4000003B, CONTROLS_SCREEN = 0x40000022;
// The last mission; a cursor past it shows that mission.
constexpr std::uint64_t LAST_MISSION = 11;

// Scaling is a plain factor without an offset, so lx and ly serve for widths and heights as well
// as positions. Apply them once per value: menu_draw_text_in_rect, menu_hint_line and
// draw_sprite_or_box are given unscaled numbers in this file, while draw_text_centred and
// draw_sprite get scaled ones.
float lx(float x) { return x * LAYOUT_X; }
float ly(float y) { return y * LAYOUT_Y; }

void page_help(render::DrawList2d& list, const HudFont& font, const TextTable* text, std::uint32_t id,
               std::string_view fallback) {
    menu_page_help_line(list, font, menu_page_text_or(text, id, fallback), menu_colour::TEXT);
}

void draw_title(render::DrawList2d& list, const MenuFonts& fonts, const std::string& title) {
    draw_page_title(list, fonts.title, title, static_cast<std::int32_t>(TITLE_Y));
}

// The form has two choices. Cursor 0 means REPLAY and every other value counts as QUIT, so exactly
// one row is highlighted and the mark has a row to point at whatever the cursor holds.
void draw_failed(render::DrawList2d& list, const MenuState& menu, const MenuFonts& fonts, const TextTable* text,
                 const MenuColours& colours) {
    draw_pause_panel(list);
    draw_text_centred(list, fonts.body, -2, menu_page_text_or(text, 765, "MISSION FAILED"), lx(320.5f), ly(134.0f),
                      PEACH, true, 1.25f);
    draw_text_centred(list, fonts.body, -2, menu_page_text_or(text, 1468, "REPLAY"), lx(320.0f), ly(223.0f),
                      menu.cursor == 0 ? colours.highlight : PEACH, false, 1.0f);
    draw_text_centred(list, fonts.body, -2, menu_page_text_or(text, 364, "QUIT"), lx(320.0f), ly(261.0f),
                      menu.cursor == 0 ? PEACH : colours.highlight, false, 1.0f);
    // The mark's middle lies 7 units above the text y of its row: 223 - 7 = 216 for REPLAY and 261
    // - 7 = 254 for QUIT. Moving a row means changing both numbers.
    const float y = menu.cursor == 0 ? 216.0f : 254.0f;
    push_plain_triangle(list, -3, {{{lx(205.0f), ly(y - 8.0f)}, {lx(220.0f), ly(y)}, {lx(205.0f), ly(y + 8.0f)}}},
                        menu_colour::GOLD);
    menu_hint_line(list, fonts.body, menu_page_text_or(text, 1480, "~A Select  ~V Scroll"), 50.0f, 343.5f, PANEL_HELP,
                   std::nullopt, false);
}

// The middle of a laid-out line's ink in y: (top of the highest glyph +
// bottom of the lowest) / 2, 0 for nothing laid out.
float ink_middle_y(const HudFont& font, const LaidOutText& laid) {
    // The guard must come before front(), which is undefined on an empty list.
    if (laid.placements.empty()) return 0.0f;
    // Both bounds start at the first glyph's top; the loop visits that glyph again, which is what
    // brings its height into the bottom bound.
    float top = laid.placements.front().y, bottom = top;
    for (const GlyphPlacement& p : laid.placements) {
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y + static_cast<float>(font.glyphs()[p.glyph].height));
    }
    // With glyphs at y 2 of height 10 and at y 4 of height 12, top is 2, bottom is 16 and the
    // middle is 9.
    return (top + bottom) / 2.0f;
}

// Shows the outcome when rating text is present, and otherwise the same layout with dashes for the
// numbers. Everything taken from the rating fields is read under that one test.
void draw_scored(render::DrawList2d& list, const MenuState& menu, const MenuFonts& fonts, const TextTable* text,
                 const MenuColours& colours) {
    menu_draw_side_picture(list);
    draw_title(list, fonts, menu_page_text_or(text, 709, "Results"));
    menu_draw_corner_logo(list);
    // The third font is optional. Font and sheet are picked by the same condition because glyph
    // rectangles only make sense on the sheet that belongs to their font; change the two lines
    // together.
    const HudFont& line_font = fonts.third != nullptr ? *fonts.third : fonts.body;
    const std::uint32_t sheet = fonts.third != nullptr ? THIRD_SHEET : render::HUD_TEXT_SHEET;
    const bool results = menu.rating_text.has_value();
    draw_sprite_or_box(list, results ? menu.rating_picture : NO_PICTURE, 135.0f, 80.0f, 370.0f, 186.0f,
                       {0.0f, 0.0f, 256.0f, 128.0f}, menu_colour::WHITE);
    // The dashes stay when there is no rating. The medal label has no start value because both
    // branches below assign it.
    std::string score = "\u2014", target = "\u2014", medal;
    if (results) {
        const std::string_view all = *menu.rating_text;
        std::size_t i = 0;
        // Splits the text at newlines without copying it. find gives npos on the last line, which
        // min turns into the text's size, and start then becomes size + 1 and ends the loop.
        // "A\nB" has size 3: the lines are [0, 1) and [2, 3), then start is 4. Since the test is
        // <=, an empty text still yields one empty line. Blank lines count in i, so they keep
        // their 28-unit row.
        for (std::size_t start = 0; start <= all.size(); ++i) {
            const std::size_t end = std::min(all.find('\n', start), all.size());
            const std::string_view trimmed = trim_white_space(all.substr(start, end - start));
            start = end + 1;
            const LaidOutText laid = line_font.layout(trimmed, 0.0f, 0.0f);
            // Centres the line by its width and drops the fraction, so the text starts on a whole
            // unit: a width of 101 gives 255.6 - 50.5 = 205.1, hence 205.
            const float x = std::trunc(255.6f - laid.width / 2.0f);
            // Placing by the middle of the ink keeps rows evenly spaced whatever letters they
            // hold. For the third line (i = 2) with an ink middle of 9, 255.7 + 56 - 9 = 302.7
            // becomes 302.
            const float y = std::trunc(255.7f + 28.0f * static_cast<float>(i) - ink_middle_y(line_font, laid));
            render::draw_laid_text(list, render::ScreenAnchor::Centre, line_font, -2, sheet, laid, x, y, colours.text,
                                   std::nullopt, 1.0f);
        }
        score = format_grouped_number(menu.rating_score);
        target = format_grouped_number(menu.rating_threshold);
        // The title id chooses both the table text and the English fallback, so the label names
        // the same medal either way.
        medal = menu_page_text_or(text, menu.rating_title, medal_label_fallback(menu.rating_title));
    } else {
        // Without a rating there is no title id to go by, so the gold label stands beside the
        // dash.
        medal = menu_page_text_or(text, 717, medal_label_fallback(717));
    }
    // The labels are right-aligned in boxes ending at x 312 and 313, and the values start at 320,
    // which leaves a narrow gutter between the two columns.
    menu_draw_text_in_rect(list, line_font, sheet, menu_page_text_or(text, 715, "Total Score:"), 48, 336, 264, 16,
                           ALIGN_RIGHT, colours.text);
    menu_draw_text_in_rect(list, line_font, sheet, score, 320, 336, 248, 16, 0, colours.text);
    menu_draw_text_in_rect(list, line_font, sheet, medal, 47, 360, 266, 16, ALIGN_RIGHT, colours.text);
    menu_draw_text_in_rect(list, line_font, sheet, target, 320, 360, 248, 16, 0, colours.text);
    page_help(list, fonts.body, text, 720, "~A Continue  ~X Stats  ~Y Dossier");
}

// The mission under the cursor: its name, centred on x 320 in the highlight colour.
std::uint64_t draw_mission_name(render::DrawList2d& list, const MenuState& menu, const HudFont& font,
                                const TextTable* text, const MenuColours& colours, float y, float scale) {
    // The clamp keeps the index within the name table: cursor 15 reads entry 11.
    const std::uint64_t m = std::min(menu.cursor, LAST_MISSION);
    draw_text_centred(list, font, -2, menu_page_text(text, MISSION_LIST_NAMES[m]), lx(320.0f), ly(y),
                      colours.highlight, true, scale);
    // Callers use this clamped index for their row data too, so the name and the figures under it
    // belong to the same mission.
    return m;
}

void draw_records(render::DrawList2d& list, const MenuState& menu, const MenuFonts& fonts, const TextTable* text,
                  const MenuColours& colours) {
    draw_title(list, fonts, menu_page_text(text, 640));
    draw_page_elements(list, screen_panels(RECORDS_SCREEN), fonts);
    const std::uint64_t m = draw_mission_name(list, menu, fonts.body, text, colours, 138.0f, 1.25f);
    // The marks that say the mission can be changed, shown for every mission.
    push_plain_triangle(list, -3, {{{lx(152.0f), ly(126.0f)}, {lx(152.0f), ly(140.0f)}, {lx(136.0f), ly(133.0f)}}},
                        menu_colour::MARKER);
    push_plain_triangle(list, -3, {{{lx(489.0f), ly(126.0f)}, {lx(489.0f), ly(140.0f)}, {lx(505.0f), ly(133.0f)}}},
                        menu_colour::MARKER);
    const RecordsRow row = records_page_row(menu, m);
    // Labels, tops and values are parallel arrays read with one index; a new line needs an entry
    // at the same place in all three.
    static constexpr std::array<std::uint32_t, 3> LABELS{770, 357, 773};
    static constexpr std::array<float, 3> TOPS{169.0f, 202.0f, 235.0f};
    const std::array<std::uint32_t, 3> values{row.first, row.second, row.medals};
    const render::Rgba shadow = render::black_shadow(colours.text);
    for (std::size_t j = 0; j < LABELS.size(); ++j) {
        // The text is placed 18.5 units below the row's top, so the first row's text y is 169 +
        // 18.5 = 187.5 before scaling.
        const float y = ly(TOPS[j] + 18.5f);
        render::draw_text(list, render::ScreenAnchor::Centre, fonts.body, -2, render::HUD_TEXT_SHEET,
                          menu_page_text(text, LABELS[j]), lx(83.0f), y, false, colours.text, shadow, 1.25f);
        render::draw_text(list, render::ScreenAnchor::Centre, fonts.body, -2, render::HUD_TEXT_SHEET,
                          std::to_string(values[j]), lx(560.0f), y, true, colours.text, shadow, 1.25f);
    }
    const RecordsValue medal = records_page_value(menu, m);
    // A mission without a valid medal entry gets neither picture nor caption; the three figures
    // above are drawn regardless.
    if (medal.valid != 0) {
        render::draw_sprite(list, render::ScreenAnchor::Centre, 0, medal.picture, render::BlendMode2d::Normal,
                            lx(435.0f), ly(282.0f), lx(128.0f), ly(64.0f), {0.0f, 0.0f, 255.0f, 127.0f}, false, false,
                            menu_colour::WHITE);
        draw_text_centred(list, fonts.body, -2, menu_page_text(text, medal.text), lx(196.0f), ly(320.0f),
                          colours.text, true, 1.25f);
    }
    page_help(list, fonts.body, text, 1182, "~V Change  ~B Back");
    menu_draw_corner_logo(list);
}

void draw_rewards(render::DrawList2d& list, const MenuState& menu, const MenuFonts& fonts, const TextTable* text,
                  const MenuColours& colours) {
    draw_title(list, fonts, menu_page_text(text, 641));
    draw_page_elements(list, screen_panels(REWARDS_SCREEN), fonts);
    const std::uint64_t m = draw_mission_name(list, menu, fonts.body, text, colours, 107.0f, 1.0f);
    const RewardRow row = reward_page_row(menu, m);
    // Only slots in the shown state are visited, but k remains the slot's own index in the row.
    for (const std::size_t k : reward_slots_shown(row)) {
        const RewardTier& tier = row.tiers[k];
        // The offset follows the slot index and not the number drawn so far, so an empty slot
        // leaves a gap. Slot 2 has an offset of 144, which puts its picture at y 274 and its label
        // at 305 before scaling.
        const float step = 72.0f * static_cast<float>(k);
        render::draw_sprite(list, render::ScreenAnchor::Centre, 0, tier.picture, render::BlendMode2d::Normal,
                            lx(76.0f), ly(130.0f + step), lx(51.0f), ly(51.0f), {0.0f, 0.0f, 128.0f, 128.0f}, false,
                            false, menu_colour::WHITE);
        draw_text_centred(list, fonts.body, -2, menu_page_text(text, tier.label), lx(363.5f), ly(161.0f + step),
                          colours.highlight, true, 1.0f);
    }
    page_help(list, fonts.body, text, 1182, "~V Change  ~B Back");
    menu_draw_corner_logo(list);
}

}  // namespace

// An end entry stops the scan even if later entries are marked as shown: states 1, 0, 1 give slots
// 0 and 2, while 1, 2, 1 give slot 0 alone. The result is empty if the first entry ends the list.
std::vector<std::size_t> reward_slots_shown(const RewardRow& row) {
    std::vector<std::size_t> shown;
    for (std::size_t k = 0; k < row.tiers.size(); ++k) {
        if (row.tiers[k].earned == REWARD_END) break;
        if (row.tiers[k].earned == REWARD_SHOWN) shown.push_back(k);
    }
    return shown;
}

void draw_records_page(render::DrawList2d& list, const MenuState& menu, const MenuFonts& fonts, const TextTable* text,
                       const MenuColours& colours) {
    // Every page other than Rewards gets the Records form, so the caller must have picked a page
    // that belongs here.
    if (menu.page == Page::Rewards) draw_rewards(list, menu, fonts, text, colours);
    else draw_records(list, menu, fonts, text, colours);
}

void draw_controls_page(render::DrawList2d& list, const MenuState& menu, const MenuFonts& fonts,
                        const TextTable* text) {
    draw_title(list, fonts, menu_page_text(text, 499));
    draw_page_elements(list, screen_panels(CONTROLS_SCREEN), fonts);
    draw_controls_values(list, menu, fonts.body, text);
    page_help(list, fonts.body, text, 1175, "~A Confirm  ~H Change  ~B Back");
    menu_draw_corner_logo(list);
}

// Codes map onto the keyboard's index order, digits first, then capitals, then the special keys:
// 'C' gives 2 + 10 = 12 and 1001 gives KEY_DELETE + 1. Lower-case letters match no range and give
// none, so the keyboard marks no key for them.
std::optional<std::size_t> name_key_of_code(std::uint32_t code) {
    if (code >= '0' && code <= '9') return code - '0';
    if (code >= 'A' && code <= 'Z') return code - 'A' + 10;
    if (code >= 1000 && code <= 1002) return code - 1000 + KEY_DELETE;
    return std::nullopt;
}

std::string_view medal_label_fallback(std::uint32_t medal_text_id) {
    switch (medal_text_id) {
        case 716: return "Platinum Medal Target:";
        case 717: return "Gold Medal Target:";
        case 718: return "Silver Medal Target:";
        // Every id besides the three above, 0 included, reads as bronze.
        default: return "Bronze Medal Target:";
    }
}

void draw_results_page(render::DrawList2d& list, const MenuState& menu, const MenuFonts& fonts, const TextTable* text,
                       const MenuColours& colours) {
    if (menu.results_failed != 0) draw_failed(list, menu, fonts, text, colours);
    else draw_scored(list, menu, fonts, text, colours);
}

void draw_stats_page(render::DrawList2d& list, const MenuState& menu, const MenuFonts& fonts, const TextTable* text) {
    menu_draw_side_picture(list);
    std::string title = menu_page_text(text, 721);
    if (title.empty()) title = "Mission Stats";
    draw_title(list, fonts, title);
    menu_draw_corner_logo(list);
    page_help(list, fonts.body, text, 1181, "~B Back");
    // The header is the first row of the table, and the lines below must fill the four columns in
    // the same order.
    std::vector<ColumnRow> rows{{menu_page_text_or(text, 0x1000204, "Category"),
                                 menu_page_text_or(text, 0x10001E1, "Current"),
                                 menu_page_text_or(text, 0x10001E2, "Target"), menu_page_text_or(text, 355, "TOTAL")}};
    // A line with its flag set is indented by two spaces in front of its label, which sets it
    // apart within the first column.
    for (const auto& line : menu.stats_lines)
        rows.push_back({(line.flag != 0 ? "  " : "") + line.label, line.column_a, line.column_b, line.value});
    menu_draw_column_table(list, fonts.body, rows);
}

void draw_name_page(render::DrawList2d& list, const MenuState& menu, const MenuFonts& fonts, const TextTable* text,
                    const MenuColours& colours) {
    constexpr std::uint32_t NAME_PAGE_SCREEN = 0x40000020;
    // One rectangle of the glyph sheet per special key, in key order from KEY_DELETE on.
    static constexpr std::array<render::TexRect, 3> SPECIAL_KEYS{
        {{103, 51, 19, 16}, {136, 51, 32, 16}, {177, 57, 17, 13}}};
    // This one flag decides the title, the text being edited and the way the marked key is found.
    const bool name_mode = menu.name_mode != 0;
    draw_title(list, fonts, menu_page_text(text, name_mode ? 501 : 0x100002D4));
    draw_page_elements(list, screen_panels(NAME_PAGE_SCREEN), fonts);
    draw_text_centred(list, fonts.body, -2, name_mode ? menu.name_edit : menu.code_edit, lx(320.0f), ly(146.0f),
                      colours.text, true, 1.0f);
    // Names mark a key by character code and codes by key index; wrapping the index in an optional
    // gives both branches one type. An empty optional equals no index below, so then every key
    // keeps the plain colour.
    const std::optional<std::size_t> marked =
        name_mode ? name_key_of_code(menu.key_code) : std::optional<std::size_t>(menu.code_key);
    const auto& rects = codename_key_rects();
    for (std::size_t i = 0; i < CODENAME_KEY_COUNT; ++i) {
        const KeyRect& r = rects[i];
        const Rgba colour = marked == i ? colours.text : menu_colour::ROW_ORANGE;
        if (i < KEY_DELETE) {
            // Key i takes its label from text id i + 1, so the 36 character keys use ids 1 to 36.
            // If that text is blank the character is computed: key 7 gives '7' and key 12 gives
            // 'A' + 2, a 'C'.
            std::string label = menu_page_text(text, static_cast<std::uint32_t>(i + 1));
            if (trim_white_space(label).empty()) label = std::string(1, static_cast<char>(i < 10 ? '0' + i : 'A' + i - 10));
            draw_text_centred(list, fonts.body, -2, label, lx(r.x + r.w / 2.0f), ly(r.y + r.h / 2.0f + 3.0f), colour,
                              true, 1.0f);
        } else {
            // Special keys are pictures stretched over the key's rectangle and tinted with the
            // same colour as a letter would be, so the mark works alike for both kinds.
            render::draw_sprite(list, render::ScreenAnchor::Centre, 0, BUTTON_GLYPH_SHEET, render::BlendMode2d::Normal,
                                lx(r.x), ly(r.y), lx(r.w), ly(r.h), SPECIAL_KEYS[i - KEY_DELETE], false, false, colour);
        }
    }
    // The warning belongs to code entry, so a code_mark still set while a name is typed has no
    // effect.
    if (!name_mode && menu.code_mark != 0)
        draw_text_centred(list, fonts.body, -2, menu_page_text(text, 0x100029D), lx(320.0f), ly(370.0f), colours.text,
                          true, 1.0f);
    page_help(list, fonts.body, text, 1166, "~A Select  ~H Move  ~B Back");
    menu_draw_corner_logo(list);
}

}  // namespace gw::ui
