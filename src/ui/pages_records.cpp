#include "ui/pages_records.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/number_text.hpp"
#include "core/text.hpp"
#include "ui/menu_aids.hpp"
#include "ui/menu_pieces.hpp"
#include "ui/page_elements.hpp"
#include "ui/page_elements_draw.hpp"
#include "ui/pause_page.hpp"
#include "ui/row_labels.hpp"

namespace gw::ui {
namespace {

using render::Rgba;

constexpr Rgba PEACH = PANEL_TITLE;
constexpr std::uint32_t NO_PICTURE = 0x3000140;
constexpr float TITLE_Y = 40.0f;

float lx(float x) { return x * LAYOUT_X; }
float ly(float y) { return y * LAYOUT_Y; }

// The pages' help line: band x 50, y 423.5, in the text colour with a shadow.
void page_help(render::DrawList2d& list, const HudFont& font, const TextTable* text, std::uint32_t id,
               std::string_view fallback) {
    menu_hint_line(list, font, menu_page_text_or(text, id, fallback), 50.0f, 423.5f, menu_colour::TEXT, std::nullopt,
                   true);
}

void draw_title(render::DrawList2d& list, const MenuFonts& fonts, const std::string& title) {
    draw_page_title(list, fonts.title, title, static_cast<std::int32_t>(TITLE_Y));
}

void draw_failed(render::DrawList2d& list, const MenuState& menu, const MenuFonts& fonts, const TextTable* text,
                 const MenuColours& colours) {
    draw_pause_panel(list);
    draw_text_centred(list, fonts.body, -2, menu_page_text_or(text, 765, "MISSION FAILED"), lx(320.5f), ly(134.0f),
                      PEACH, true, 1.25f);
    draw_text_centred(list, fonts.body, -2, menu_page_text_or(text, 1468, "REPLAY"), lx(320.0f), ly(223.0f),
                      menu.cursor == 0 ? colours.highlight : PEACH, false, 1.0f);
    draw_text_centred(list, fonts.body, -2, menu_page_text_or(text, 364, "QUIT"), lx(320.0f), ly(261.0f),
                      menu.cursor == 0 ? PEACH : colours.highlight, false, 1.0f);
    const float y = menu.cursor == 0 ? 216.0f : 254.0f;
    push_plain_triangle(list, -3, {{{lx(205.0f), ly(y - 8.0f)}, {lx(220.0f), ly(y)}, {lx(205.0f), ly(y + 8.0f)}}},
                        menu_colour::GOLD);
    menu_hint_line(list, fonts.body, menu_page_text_or(text, 1480, "~A Select  ~V Scroll"), 50.0f, 343.5f, PANEL_HELP,
                   std::nullopt, false);
}

// The middle of a laid-out line's ink in y: (top of the highest glyph +
// bottom of the lowest) / 2, 0 for nothing laid out.
float ink_middle_y(const HudFont& font, const LaidOutText& laid) {
    if (laid.placements.empty()) return 0.0f;
    float top = laid.placements.front().y, bottom = top;
    for (const GlyphPlacement& p : laid.placements) {
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y + static_cast<float>(font.glyphs()[p.glyph].height));
    }
    return (top + bottom) / 2.0f;
}

void draw_scored(render::DrawList2d& list, const MenuState& menu, const MenuFonts& fonts, const TextTable* text,
                 const MenuColours& colours) {
    menu_draw_side_picture(list);
    draw_title(list, fonts, menu_page_text_or(text, 709, "Results"));
    menu_draw_corner_logo(list);
    const HudFont& line_font = fonts.third != nullptr ? *fonts.third : fonts.body;
    const std::uint32_t sheet = fonts.third != nullptr ? THIRD_SHEET : render::HUD_TEXT_SHEET;
    const bool results = menu.rating_text.has_value();
    draw_sprite_or_box(list, results ? menu.rating_picture : NO_PICTURE, 135.0f, 80.0f, 370.0f, 186.0f,
                       {0.0f, 0.0f, 256.0f, 128.0f}, menu_colour::WHITE);
    std::string score = "\u2014", target = "\u2014", medal;
    if (results) {
        const std::string_view all = *menu.rating_text;
        std::size_t i = 0;
        for (std::size_t start = 0; start <= all.size(); ++i) {
            const std::size_t end = std::min(all.find('\n', start), all.size());
            const std::string_view trimmed = trim_white_space(all.substr(start, end - start));
            start = end + 1;
            const LaidOutText laid = line_font.layout(trimmed, 0.0f, 0.0f);
            const float x = std::trunc(255.6f - laid.width / 2.0f);
            const float y = std::trunc(255.7f + 28.0f * static_cast<float>(i) - ink_middle_y(line_font, laid));
            render::draw_text(list, render::ScreenAnchor::Centre, line_font, -2, sheet, trimmed, x, y, false,
                              colours.text, std::nullopt, 1.0f);
        }
        score = format_grouped_number(menu.rating_score);
        target = format_grouped_number(menu.rating_threshold);
        medal = menu_page_text_or(text, menu.rating_title, medal_label_fallback(menu.rating_title));
    } else {
        medal = menu_page_text_or(text, 717, medal_label_fallback(717));
    }
    menu_draw_text_in_rect(list, line_font, sheet, menu_page_text_or(text, 715, "Total Score:"), 48, 336, 264, 16,
                           ALIGN_RIGHT, colours.text);
    menu_draw_text_in_rect(list, line_font, sheet, score, 320, 336, 248, 16, 0, colours.text);
    menu_draw_text_in_rect(list, line_font, sheet, medal, 47, 360, 266, 16, ALIGN_RIGHT, colours.text);
    menu_draw_text_in_rect(list, line_font, sheet, target, 320, 360, 248, 16, 0, colours.text);
    page_help(list, fonts.body, text, 720, "~A Continue  ~X Stats  ~Y Dossier");
}

}  // namespace

std::string_view medal_label_fallback(std::uint32_t medal_text_id) {
    switch (medal_text_id) {
        case 716: return "Platinum Medal Target:";
        case 717: return "Gold Medal Target:";
        case 718: return "Silver Medal Target:";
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
    std::vector<ColumnRow> rows{{menu_page_text_or(text, 0x1000204, "Category"),
                                 menu_page_text_or(text, 0x10001E1, "Current"),
                                 menu_page_text_or(text, 0x10001E2, "Target"), menu_page_text_or(text, 355, "TOTAL")}};
    for (const auto& line : menu.stats_lines)
        rows.push_back({(line.flag != 0 ? "  " : "") + line.label, line.column_a, line.column_b, line.value});
    menu_draw_column_table(list, fonts.body, rows);
}

}  // namespace gw::ui
