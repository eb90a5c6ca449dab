/*
 * Draws the pages that show option rows, the screen adjustment page and the values of the controls
 * page, and holds the table of help texts for option values. An option page gets its rows from
 * page_option_rows, draws each with the value stored in menu.options, and looks up the focused
 * row's help by option key and value. option_help_id and draw_arrow_mark also serve the
 * multiplayer setup pages, so a change to the table or to the marks shows there too. The menu
 * state is only read.
 */
#include "ui/pages_options.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "ui/fixed_pages.hpp"
#include "ui/menu_aids.hpp"
#include "ui/menu_pieces.hpp"
#include "ui/page_elements_draw.hpp"
#include "ui/row_labels.hpp"

namespace gw::ui {

// Searched from the top, and the first match wins, so an entry for one value must stand before the
// ANY_OPTION_VALUE entry of the same key. Key 0x10000008 with value 0 gives 0x0100002F, and with
// value 10 it falls through to 0x0100030D. The order of entries with different values does not
// matter. The declared count must be kept in step: too many entries fail to compile, but too few
// compile and leave default entries at the end.
const std::array<OptionHelp, OPTION_HELP_COUNT> OPTION_HELP{{
    {0x10000002, ANY_OPTION_VALUE, 0x01000000},
    {0x10000003, ANY_OPTION_VALUE, 0x01000001},
    {0x10000004, ANY_OPTION_VALUE, 0x01000002},
    {0x10000008, 0, 0x0100002F},
    {0x100000F6, 0, 0x0100002F},
    {0x10000081, 1, 0x01000021},
    {0x10000081, 0, 0x01000022},
    {0x10000084, 0, 0x01000023},
    {0x10000084, 1, 0x01000024},
    {0x10000084, 2, 0x01000025},
    {0x10000084, 3, 0x01000026},
    {0x10000084, 4, 0x01000027},
    {0x10000084, 5, 0x01000028},
    {0x10000084, 6, 0x01000200},
    {0x10000084, 7, 0x01000201},
    {0x10000084, 8, 0x01000202},
    {0x10000084, 9, 0x01000203},
    {0x10000084, 10, 0x01000327},
    {0x10000080, 1, 0x0100002A},
    {0x10000080, 0, 0x01000029},
    {0x1000008C, 1, 0x0100002C},
    {0x1000008C, 0, 0x0100002B},
    {0x1000008D, 1, 0x0100002D},
    {0x1000008D, 0, 0x0100002E},
    {0x100000A2, 0, 0x0100002F},
    {0x100000A2, 1, 0x01000030},
    {0x100000A2, 2, 0x01000031},
    {0x1000009F, 1, 0x01000033},
    {0x1000009F, 0, 0x01000032},
    {0x1000019B, 0, 0x01000034},
    {0x1000019B, 1, 0x01000035},
    {0x1000019B, 16, 0x01000295},
    {0x10000227, 1, 0x01000037},
    {0x10000227, 0, 0x01000036},
    {0x10000228, 0, 0x010001DD},
    {0x10000228, 1, 0x01000325},
    {0x10000228, 2, 0x01000326},
    {0x10000228, 3, 0x010001DC},
    {0x10000008, ANY_OPTION_VALUE, 0x0100030D},
    {0x100000F6, ANY_OPTION_VALUE, 0x0100030E},
    {0x10000116, 1, 0x01000079},
    {0x10000116, 0, 0x0100007A},
    {0x10000115, 1, 0x0100007B},
    {0x10000115, 0, 0x0100007C},
    {0x1000018C, 0, 0x0100007D},
    {0x1000018C, 1, 0x0100007E},
    {0x1000018C, 2, 0x0100007F},
    {0x10000195, 0, 0x010002DA},
    {0x10000195, 4, 0x01000083},
    {0x10000195, 1, 0x01000080},
    {0x10000195, 2, 0x01000081},
    {0x10000195, 3, 0x01000082},
    {0x10000195, 5, 0x01000084},
    {0x10000195, 6, 0x01000085},
    {0x10000195, 7, 0x01000087},
    {0x10000195, 8, 0x01000086},
    {0x10000185, 2, 0x01000088},
    {0x10000185, 3, 0x01000089},
    {0x10000185, 4, 0x0100008A},
    {0x10000186, 8, 0x0100008B},
    {0x10000186, 5, 0x0100008C},
    {0x10000186, 3, 0x0100008D},
    {0x10000186, 1, 0x0100008E},
    {0x10000187, 50, 0x0100008F},
    {0x10000187, 75, 0x01000090},
    {0x10000187, 100, 0x01000091},
    {0x10000187, 125, 0x01000092},
    {0x10000187, 150, 0x01000093},
    {0x10000187, 175, 0x01000094},
    {0x10000187, 200, 0x01000095},
    {0x10000187, 250, 0x01000328},
    {0x10000187, 300, 0x01000329},
    {0x10000188, 50, 0x01000096},
    {0x10000188, 75, 0x01000097},
    {0x10000188, 100, 0x01000098},
    {0x10000188, 125, 0x01000099},
    {0x10000188, 150, 0x0100009A},
    {0x10000188, 175, 0x0100009B},
    {0x10000188, 200, 0x0100009C},
    {0x1000018A, 50, 0x0100009D},
    {0x1000018A, 75, 0x0100009E},
    {0x1000018A, 100, 0x0100009F},
    {0x1000018A, 125, 0x010000A0},
    {0x1000018A, 150, 0x010000A1},
    {0x1000018A, 175, 0x010000A2},
    {0x1000018A, 200, 0x010000A3},
    {0x1000011A, 1, 0x0100030F},
    {0x1000011A, 0, 0x01000310},
    {0x1000011B, 1, 0x01000057},
    {0x1000011B, 0, 0x01000058},
    {0x10000124, 1, 0x01000059},
    {0x10000124, 0, 0x0100005A},
    {0x10000125, 0, 0x0100005B},
    {0x10000125, 1, 0x0100005C},
    {0x10000126, 0, 0x0100005D},
    {0x10000126, 1, 0x0100005E},
    {0x100001CB, 1, 0x01000061},
    {0x100001CB, 0, 0x01000062},
    {0x10000226, 2, 0x01000302},
    {0x10000226, 0, 0x01000303},
    {0x1000023B, 0, 0x01000304},
    {0x1000023B, 1, 0x01000305},
    {0x10000128, 1, 0x0100005F},
    {0x10000128, 0, 0x01000060},
    {0x1000011C, -75, 0x0100006A},
    {0x1000011C, -50, 0x01000069},
    {0x1000011C, -25, 0x01000068},
    {0x1000011C, 0, 0x01000063},
    {0x1000011C, 25, 0x01000064},
    {0x1000011C, 50, 0x01000065},
    {0x1000011C, 75, 0x01000066},
    {0x1000011C, 100, 0x01000067},
    {0x10000129, 1, 0x0100006B},
    {0x10000129, 0, 0x0100006C},
    {0x10000135, ANY_OPTION_VALUE, 0x01000306},
    {0x10000134, ANY_OPTION_VALUE, 0x01000307},
    {0x10000136, 1, 0x01000071},
    {0x10000136, 0, 0x01000072},
    {0x10000198, 0, 0x0100006D},
    {0x10000198, 1, 0x0100006E},
    {0x10000198, 2, 0x0100030B},
    {0x10000198, 4, 0x0100030B},
    {0x10000223, 1, 0x01000309},
    {0x10000223, 0, 0x0100030A},
    {0x10000137, ANY_OPTION_VALUE, 0x0100030C},
    {0x1000019A, 0, 0x0100006F},
    {0x1000019A, 1, 0x01000070},
    {0x100001A3, ANY_OPTION_VALUE, 0x01000073},
    {0x10000138, ANY_OPTION_VALUE, 0x01000074},
    {0x10000222, ANY_OPTION_VALUE, 0x01000308},
}};

namespace {

using render::DrawList2d;
using render::Rgba;

constexpr Rgba SLIDER_TRACK{0.78125f, 0.78125f, 0.78125f, 0.9921875f};
constexpr Rgba SLIDER_FILL{0.828125f, 0.578125f, 0.1640625f, 0.9921875f};

// What differs between the option pages: the title's text id, the left edge of the labels in
// layout units, and a text scale that applies to labels and list values alike.
struct ListPage {
    std::uint32_t title = 0;
    float label_x = 0.0f;
    float scale = 1.0f;
};

ListPage list_page(Page page) {
    switch (page) {
        case Page::CnAdvanced: return {890, 54.0f, 1.3f};
        case Page::CnMp: return {409, 54.0f, 1.3f};
        default: return {699, 56.0f, 1.22f};
    }
}

// Draws one row: its label, then a value text or a slider, then the arrow marks if it is focused.
// Rows of other kinds get a label alone. The whole row span is passed in, not just the one row,
// because option_value_text takes the rows together with an index.
void draw_option_row(DrawList2d& list, const MenuState& menu, const HudFont& font, const TextTable* text,
                     std::span<const OptionRow> rows, std::size_t i, const ListPage& page) {
    const OptionRow& row = rows[i];
    const bool focused = menu.cursor == i;
    const Rgba colour = focused ? menu_colour::TEXT : OPTION_UNSELECTED;
    const float baseline = (row.y + 14.0f) * LAYOUT_Y;
    draw_text_trim_left(list, font, menu_page_text(text, row.label_id), page.label_x * LAYOUT_X, baseline, colour,
                        page.scale);
    const auto kind = static_cast<OptionRowKind>(row.kind);
    if (kind == OptionRowKind::List) {
        draw_text_centred(list, font, -2, option_value_text(rows, i, menu, text), 457.0f * LAYOUT_X, baseline, colour,
                          true, page.scale);
    } else if (kind == OptionRowKind::Slider) {
        // Drawn as stored: a value past 0..100 runs the fill past the track.
        const float v = static_cast<float>(menu.options.get_or(row.option_id, 0));
        push_plain_quad(list, -2, 365.0f * LAYOUT_X, (row.y + 1.0f) * LAYOUT_Y, 552.0f * LAYOUT_X,
                        (row.y + 15.0f) * LAYOUT_Y, SLIDER_TRACK);
        // The track is 187 units wide, from 365 to 552, so a value of 50 ends the fill at 458.5
        // and 100 ends it exactly at the track's right edge. An option that is not stored counts
        // as 0 and gives a fill of no width.
        push_plain_quad(list, -2, 365.0f * LAYOUT_X, (row.y + 1.0f) * LAYOUT_Y,
                        (365.0f + v * 187.0f / 100.0f) * LAYOUT_X, (row.y + 15.0f) * LAYOUT_Y, SLIDER_FILL);
    }
    // Marks stand for a value that can be changed sideways, so an action row shows its focus by
    // colour alone.
    if (focused && kind != OptionRowKind::Action) {
        const bool slider = kind == OptionRowKind::Slider;
        draw_arrow_mark(list, 364.0f, row.y + 1.0f, row.y + 15.0f, 350.0f, row.y + 8.0f);
        // A slider's right mark starts 5 units further out than a list's, at 553, to clear the
        // track that ends at 552. The left mark at 364 already clears the track's start at 365.
        draw_arrow_mark(list, slider ? 553.0f : 548.0f, row.y + 1.0f, row.y + 15.0f, slider ? 567.0f : 562.0f, row.y + 8.0f);
    }
}

// The ink width of a text at scale 1: its first glyph's left edge to its
// last glyph's right edge; 0 for no glyphs.
float ink_width(const HudFont& font, std::string_view text) {
    const LaidOutText laid = font.layout(text, 0.0f, 0.0f);
    // Taking the front or back of an empty vector is undefined, so a text without glyphs has to
    // leave here.
    if (laid.placements.empty()) return 0.0f;
    const GlyphPlacement& last = laid.placements.back();
    // With a first glyph at 2 and a last one at 50 that is 10 wide, the result is 50 + 10 - 2 =
    // 58. The caller still has to apply its text scale.
    return last.x + static_cast<float>(font.glyphs()[last.glyph].width) - laid.placements.front().x;
}

}  // namespace

// A triangle with an upright edge at x = side from y0 to y1 and its point at the tip; it points
// left when tip_x is less than side, right when it is greater. All coordinates are layout units
// and are scaled here, so passing scaled ones would shrink the mark twice.
void draw_arrow_mark(DrawList2d& list, float side, float y0, float y1, float tip_x, float tip_y) {
    push_plain_triangle(
        list, -3,
        {{{side * LAYOUT_X, y0 * LAYOUT_Y}, {side * LAYOUT_X, y1 * LAYOUT_Y}, {tip_x * LAYOUT_X, tip_y * LAYOUT_Y}}},
        menu_colour::MARKER);
}

// Finds the help text for an option's value, or nothing when neither that value nor an entry for
// any value is listed under the key. Callers must handle the empty result, which is normal for
// values between listed steps.
std::optional<std::uint32_t> option_help_id(std::uint32_t key, std::int32_t value) {
    const auto found = std::ranges::find_if(OPTION_HELP, [&](const OptionHelp& e) {
        return e.key == key && (e.value == ANY_OPTION_VALUE || e.value == value);
    });
    if (found == OPTION_HELP.end()) return std::nullopt;
    return found->text_id;
}

// Pages without option rows give an empty span, over which the drawing loop simply does nothing.
// The span only refers to the rows and does not own them.
std::span<const OptionRow> page_option_rows(Page page) {
    switch (page) {
        case Page::CnControls: return option_rows(OptionSection::Cn);
        case Page::CnAdvanced: return option_rows(OptionSection::Adv);
        case Page::CnMp: return option_rows(OptionSection::Mp);
        case Page::CnAv: return option_rows(OptionSection::Av);
        default: return {};
    }
}

void draw_option_list_page(DrawList2d& list, const MenuState& menu, const MenuFonts& fonts, const TextTable* text,
                           const MenuColours& colours) {
    const ListPage page = list_page(menu.page);
    const std::span<const OptionRow> rows = page_option_rows(menu.page);
    draw_page_title(list, fonts.title, menu_page_text(text, page.title), PAGE_TITLE_Y);
    for (std::size_t i = 0; i < rows.size(); ++i) draw_option_row(list, menu, fonts.body, text, rows, i, page);
    // Unlike the multiplayer value pages, the cursor is not clamped: past the last row no row is
    // focused and no help is drawn, and this test keeps it from indexing outside the span.
    if (menu.cursor < rows.size()) {
        const OptionRow& row = rows[static_cast<std::size_t>(menu.cursor)];
        // An option that is not stored is looked up as 0, the same fallback the slider uses, so
        // help and slider agree.
        if (const std::optional<std::uint32_t> help =
                option_help_id(row.option_id, menu.options.get_or(row.option_id, 0)))
            draw_text_centred(list, fonts.body, -2, menu_page_text(text, *help), 320.0f * LAYOUT_X, 381.0f * LAYOUT_Y,
                              colours.text, true, 1.0f);
    }
    menu_page_help_line(list, fonts.body, menu_page_text_or(text, 535, "~A Confirm  ~V Scroll  ~H Change  ~B Back"),
                        colours.text);
    menu_draw_corner_logo(list);
}

void draw_screen_adjust_page(DrawList2d& list, const MenuState& menu, const MenuFonts& fonts, const TextTable* text,
                             const MenuColours& colours) {
    const std::vector<PageElement> elements =
        page_screen_adjust(menu.adjust_held[0], menu.adjust_held[1], menu.cursor_wobble, text);
    for (const PageElement& element : elements) {
        // The help line is picked out of the element list and sent through menu_page_help_line,
        // with a fallback wording if the table lacks it. get_if gives null for elements that are
        // not text, so the pointer is tested before its fields. Everything else is drawn one
        // element at a time, which keeps the list's order.
        const auto* t = std::get_if<PageElement::Text>(&element.kind);
        if (t != nullptr && t->from_table != 0 && t->text_id == SCREEN_ADJUST_HELP_TEXT)
            menu_page_help_line(list, fonts.body,
                                menu_page_text_or(text, SCREEN_ADJUST_HELP_TEXT, "~A Confirm  ~B Cancel"),
                                colours.text);
        else
            draw_page_elements(list, std::span(&element, 1), fonts);
    }
}

// Draws the first two option rows of the controls page at fixed places. Row 0 is read without a
// size test, so the page must have at least one option row; row 1 is optional. Text positions here
// are already scaled, while the arrow marks still take layout units.
void draw_controls_values(DrawList2d& list, const MenuState& menu, const HudFont& body_font, const TextTable* text) {
    const std::span<const OptionRow> rows = page_option_rows(menu.page);
    const std::uint64_t c = menu.cursor;
    draw_text_centred(list, body_font, -2, option_value_text(rows, 0, menu, text), 174.4f, 118.53333f,
                      c == 0 ? menu_colour::TEXT : OPTION_UNSELECTED, true, 1.3f);
    if (c == 0) {
        draw_arrow_mark(list, 77.0f, 114.0f, 128.0f, 63.0f, 121.0f);
        draw_arrow_mark(list, 349.0f, 114.0f, 128.0f, 363.0f, 121.0f);
    }
    if (rows.size() < 2) return;
    // The second row keeps the bright text colour whether focused or not; its arrow marks alone
    // show the focus. The first row also changes colour.
    draw_text_trim_left(list, body_font, menu_page_text(text, rows[1].label_id), 300.8f, 119.0f, menu_colour::TEXT,
                        1.3f);
    const std::string value = option_value_text(rows, 1, menu, text);
    draw_text_centred(list, body_font, -2, value, 408.4f, 119.0f, menu_colour::TEXT, true, 1.3f);
    if (c == 1) {
        // Half the distance between the marks, in layout units, grown to suit the value. The ink
        // width is taken to scale 1.3, divided by 0.8 to get back to layout units, halved, and
        // given 12 units of margin. A width of 80 gives 77; a width of 40 would give 44.5 and is
        // raised to 55.5. The centre 510.5 is the value's own 408.4 divided by 0.8.
        const float l = std::max(ink_width(body_font, value) * 1.3f / 0.8f * 0.5f + 12.0f, 55.5f);
        draw_arrow_mark(list, 510.5f - l + 7.0f, 114.5f, 128.5f, 510.5f - l - 7.0f, 121.5f);
        draw_arrow_mark(list, 510.5f + l - 7.0f, 114.5f, 128.5f, 510.5f + l + 7.0f, 121.5f);
    }
}

}  // namespace gw::ui
