/*
 * Draws the start, main, codename, difficulty, mission, dossier, gadget, weapon and
 * codename-editing pages into a 2D draw list. draw_single_page switches on the current page and
 * hands over to one file-local function per page. Most pages follow one pattern: title and frame,
 * a picture chosen by the cursor, a five-slot carousel of rows around the cursor, a description, a
 * help line and the corner logo. The carousel gets its row labels from carousel_label, so picture,
 * label and description agree only while they use the same row order and bounds.
 */
#include "ui/pages_single.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "ui/list_rows.hpp"
#include "ui/menu_aids.hpp"
#include "ui/menu_input.hpp"
#include "ui/menu_pieces.hpp"
#include "ui/page_elements_draw.hpp"
#include "ui/page_rows.hpp"
#include "ui/row_labels.hpp"

namespace gw::ui {

// Indexed by mission number, in step with MISSION_DESCRIPTIONS; a mission's picture and
// description must sit at the same index in both tables.
const std::array<std::uint32_t, 12> MISSION_PICTURES{0x3000085, 0x3000084, 0x30000B0, 0x30000B2, 0x300008C, 0x300008E,
                                                     0x300008D, 0x300008F, 0x30000AE, 0x30000AF, 0x3000151, 0x3000142};
const std::array<std::uint32_t, 12> MISSION_DESCRIPTIONS{0x3000013, 0x3000014, 0x3000015, 0x3000016,
                                                         0x3000017, 0x3000018, 0x3000019, 0x300001B,
                                                         0x300001E, 0x3000020, 0x3000035, 0x3000023};

namespace {

using render::DrawList2d;
using render::Rgba;

// A picture and a description per row of the dossier and codename menus
// (their labels are the rows' labels).
struct PictureText {
    std::uint32_t picture = 0;
    std::uint32_t description = 0;
};
// Indexed by the cursor, so the entries must follow the order of the menu's rows.
constexpr std::array<PictureText, 4> DOSSIER_PICTURES{
    {{0x300019B, 0x100000A}, {0x300019C, 0x100000B}, {0x30000C4, 0x100000C}, {0x30000EE, 0x100000D}}};
// One entry per row, again in row order. Two neighbouring rows share a picture and differ in their
// description.
constexpr std::array<PictureText, 7> CN_MENU_PICTURES{{{0x300013B, 0x10002D7},
                                                       {0x3000121, 0x1000051},
                                                       {0x3000121, 0x1000052},
                                                       {0x3000124, 0x1000053},
                                                       {0x3000123, 0x1000054},
                                                       {0x300011F, 0x1000055},
                                                       {0x3000125, 0x1000056}}};

constexpr std::uint32_t TITLE_PICTURE = 0x3000074;
constexpr std::uint32_t TITLE_FONT_SHEET = 0x3000005;
constexpr std::uint32_t PORTRAIT_NEW = 0x300013B, PORTRAIT_PROFILE = 0x3000135;
constexpr std::uint32_t LOCKED_MISSION_TEXT = 0x1000009;
// Replaces the label of row 6 in the codename menu while the default profile is edited; see
// carousel_label.
constexpr std::uint32_t DEFAULT_PROFILE_ROW_TEXT = 331;
// Applied to the picture of a mission that is not available and of a gadget or weapon whose entry
// is not valid.
constexpr float DIMMED_PICTURE_ALPHA = 0.375f;

// Reads a table with the index held to its last entry, so a cursor past the end repeats that
// entry: index 7 in a table of 3 reads entry 2. The minimum is taken in 64 bits before the cast,
// so a large value cannot be cut down to a wrong small one. The table must not be empty, since N -
// 1 would wrap around.
template <typename T, std::size_t N>
const T& clamped_entry(const std::array<T, N>& table, std::uint64_t i) {
    return table[static_cast<std::size_t>(std::min<std::uint64_t>(i, N - 1))];
}

void help_line(DrawList2d& list, const MenuFonts& fonts, const TextTable* text, std::uint32_t id,
               std::string_view fallback, const MenuColours& colours) {
    menu_page_help_line(list, fonts.body, menu_page_text_or(text, id, fallback), colours.text);
}

void title(DrawList2d& list, const MenuFonts& fonts, std::string_view t) {
    draw_page_title(list, fonts.title, t, PAGE_TITLE_Y);
}

void description(DrawList2d& list, const MenuFonts& fonts, const TextTable* text, std::uint32_t id,
                 const MenuColours& colours) {
    menu_draw_description(list, fonts.body, menu_page_text(text, id), colours.highlight);
}

// Centred lines on x 320 of the 640 × 480 space.
void centred_lines(DrawList2d& list, const HudFont& font, std::int32_t layer, std::span<const std::string> lines,
                   auto line_y, Rgba colour, float scale) {
    // line_y maps a line's index to its y in unscaled units, and the scaling happens here; a
    // callback that scaled its result would apply the factor twice.
    for (std::size_t i = 0; i < lines.size(); ++i)
        draw_text_centred(list, font, layer, lines[i], 320.0f * LAYOUT_X, line_y(i) * LAYOUT_Y, colour, true, scale);
}

void draw_start(DrawList2d& list, const MenuState& menu, const MenuFonts& fonts, const TextTable* text,
                const MenuColours& colours) {
    // Position and size are passed without the LAYOUT factors, unlike the texts that follow.
    render::draw_sprite(list, render::ScreenAnchor::Centre, 0, TITLE_PICTURE, render::BlendMode2d::Normal, 0.0f, 0.0f,
                        512.0f, 448.0f, render::TexRect{0.0f, 0.0f, 512.0f, 512.0f}, false, false, menu_colour::WHITE);
    // The prompt is drawn only while the blink value is set; whoever changes that value sets the
    // rhythm.
    if (menu.blink != 0)
        draw_text_centred(list, fonts.body, -2, menu_page_text(text, 0x10001EB), 320.5f * LAYOUT_X, 326.0f * LAYOUT_Y,
                          menu_colour::GOLD, true, 1.25f);
    const std::string notice = menu_page_text(text, 885);
    // Leaves the function when there is no notice text, so anything added below this line would
    // vanish along with the notice.
    if (notice.empty()) return;
    // The wrap width is scaled because the lines are drawn with the font at scale 1 in scaled
    // coordinates.
    std::vector<std::string> lines = wrap_text_lines(notice, fonts.body, 490.0f * LAYOUT_X);
    // Taking the minimum first means resize can cut lines but never add empty ones. The sixth and
    // last line lands at 351 + 5 · 18 = 441.
    lines.resize(std::min<std::size_t>(lines.size(), 6));
    centred_lines(
        list, fonts.body, -3, lines, [](std::size_t i) { return 351.0f + 18.0f * static_cast<float>(i); }, colours.text,
        1.0f);
}

void draw_main(DrawList2d& list, const MenuState& menu, const MenuFonts& fonts, const TextTable* text,
               const MenuColours& colours) {
    // The three rows stand at y 285, 317 and 349. A cursor above 2 would highlight none of them,
    // while the description below would still be that of the last row.
    for (std::uint64_t i = 0; i < 3; ++i) {
        const std::string label = menu_page_text(text, menu_row_label_id(menu, i).value_or(0));
        menu_draw_centred_text_sheet(list, fonts.title, TITLE_FONT_SHEET, label, 320.0f * LAYOUT_X,
                                     (285.0f + 32.0f * static_cast<float>(i)) * LAYOUT_Y,
                                     menu.cursor == i ? colours.text : menu_colour::ROW_ORANGE, true);
    }
    static constexpr std::array<std::uint32_t, 3> DESCRIPTIONS{0x1000000, 0x1000001, 0x1000002};
    std::vector<std::string> lines =
        wrap_text_lines(menu_page_text(text, clamped_entry(DESCRIPTIONS, menu.cursor)), fonts.body, 380.0f * LAYOUT_X);
    lines.resize(std::min<std::size_t>(lines.size(), 3));
    // Centres the block of lines on y 385 whatever their number: three lines have mid 1 and stand
    // at 369, 385 and 401, two have mid 0.5 and stand at 377 and 393. With no lines mid is
    // negative, but it is never used.
    const float mid = (static_cast<float>(lines.size()) - 1.0f) / 2.0f;
    centred_lines(
        list, fonts.body, -2, lines, [mid](std::size_t i) { return 385.0f + 16.0f * (static_cast<float>(i) - mid); },
        colours.text, 1.0f);
    help_line(list, fonts, text, 1358, "~V Scroll  ~A Select", colours);
}

// The frame, portrait and list of the pages that share the carousel layout.
void framed(DrawList2d& list, const MenuFonts& fonts, std::string_view t, std::uint32_t portrait) {
    // Callers choose the portrait from the cursor and add the carousel list and the description
    // themselves afterwards.
    title(list, fonts, t);
    menu_draw_wide_picture(list);
    menu_draw_round_portrait(list, portrait);
}

void draw_codename(DrawList2d& list, const MenuState& menu, const MenuFonts& fonts, const TextTable* text,
                   const MenuColours& colours) {
    framed(list, fonts, menu_page_text(text, 498), menu.cursor == 0 ? PORTRAIT_NEW : PORTRAIT_PROFILE);
    // While the confirmation is up, the list switches to the quarter colour and the message box
    // with its own key hint takes the place of the help line, so two sets of hints never show
    // together.
    const bool confirm = menu.codename_confirm != 0;
    draw_carousel_list(list, CarouselList::Items, menu, fonts.body, text, confirm ? colours.quarter : colours.text);
    description(list, fonts, text, menu.cursor == 0 ? 0x1000004 : 0x1000003, colours);
    if (confirm)
        menu_draw_message_box(list, fonts.body, menu_page_text(text, 0x10000BB),
                              menu_page_text_or(text, 0x10001D6, "Press ~A to continue or ~B to cancel."),
                              colours.highlight);
    else
        help_line(list, fonts, text, 534, "~A Select  ~Y Create  ~V Scroll  ~B Back", colours);
    menu_draw_corner_logo(list);
}

void draw_difficulty(DrawList2d& list, const MenuState& menu, const MenuFonts& fonts, const TextTable* text,
                     const MenuColours& colours) {
    static constexpr std::array<std::uint32_t, 3> PORTRAITS{0x30000A5, 0x30000A6, 0x30000A7};
    static constexpr std::array<std::uint32_t, 3> DESCRIPTIONS{0x1000006, 0x1000007, 0x1000008};
    // Portrait and description are both read through the clamped lookup, so they stay a matching
    // pair even for a cursor past the third row.
    framed(list, fonts, menu_page_text(text, 504), clamped_entry(PORTRAITS, menu.cursor));
    draw_carousel_list(list, CarouselList::Difficulty, menu, fonts.body, text, colours.text);
    description(list, fonts, text, clamped_entry(DESCRIPTIONS, menu.cursor), colours);
    help_line(list, fonts, text, 536, "~A Select  ~V Scroll  ~B Back", colours);
    menu_draw_corner_logo(list);
}

void draw_missions(DrawList2d& list, const MenuState& menu, const MenuFonts& fonts, const TextTable* text,
                   const MenuColours& colours) {
    title(list, fonts, menu_page_text(text, 332));
    menu_draw_wide_picture(list);
    // Picture, availability and description all use this clamped index. The clamp also keeps the
    // two mission tables in range, which holds as long as MISSION_COUNT does not exceed their 12
    // entries.
    const std::uint64_t m = std::min<std::uint64_t>(menu.cursor, MISSION_COUNT - 1);
    const bool open = mission_available(menu, m);
    Rgba picture = menu_colour::WHITE;
    // Only the alpha changes, so the picture of a locked mission keeps its colours and merely
    // fades.
    if (!open) picture.a = DIMMED_PICTURE_ALPHA;
    menu_draw_round_picture(list, MISSION_PICTURES[m], picture);
    draw_carousel_list(list, CarouselList::Missions, menu, fonts.body, text, colours.text);
    // A locked mission shows a common text instead of its own description, though its name still
    // appears in the list.
    description(list, fonts, text, open ? MISSION_DESCRIPTIONS[m] : LOCKED_MISSION_TEXT, colours);
    help_line(list, fonts, text, 520, "~A Select  ~Y Dossier  ~V Scroll  ~B Back", colours);
    menu_draw_corner_logo(list);
}

void draw_dossier(DrawList2d& list, const MenuState& menu, const MenuFonts& fonts, const TextTable* text,
                  const MenuColours& colours) {
    // One lookup supplies both portrait and description, so the two cannot come from different
    // rows.
    const PictureText& record = clamped_entry(DOSSIER_PICTURES, menu.cursor);
    framed(list, fonts, menu_page_text(text, 639), record.picture);
    draw_carousel_list(list, CarouselList::Dossier, menu, fonts.body, text, colours.text);
    description(list, fonts, text, record.description, colours);
    help_line(list, fonts, text, 536, "~A Select  ~V Scroll  ~B Back", colours);
    menu_draw_corner_logo(list);
}

// The gadget and weapon pages: the row's picture (dimmed while locked), the
// list, its description with the earned line after it.
void draw_dossier_list_page(DrawList2d& list, const MenuState& menu, const MenuFonts& fonts, const TextTable* text,
                            const MenuColours& colours, bool weapons) {
    title(list, fonts, menu_page_text(text, weapons ? 412 : 642));
    menu_draw_wide_picture(list);
    // The bounds are the same as in carousel_label, so the picture and description fit the label
    // in the list. The two differ from each other: the weapon index may equal WEAPONS.size(),
    // whereas the gadget index stops at the last entry of GADGETS.
    const DossierRow e = weapons ? weapon_page_row(menu, std::min<std::uint64_t>(menu.cursor, WEAPONS.size()))
                                 : gadget_page_row(menu, std::min<std::uint64_t>(menu.cursor, GADGETS.size() - 1));
    // A valid entry is tinted with the page's text colour; otherwise a fixed near-white at reduced
    // alpha is used, independent of the page colours.
    Rgba picture = colours.text;
    if (e.valid == 0) picture = {0.9921875f, 0.9921875f, 0.9921875f, DIMMED_PICTURE_ALPHA};
    menu_draw_round_picture(list, e.picture, picture);
    draw_carousel_list(list, weapons ? CarouselList::Weapons : CarouselList::Gadgets, menu, fonts.body, text,
                       colours.text);
    std::string body = menu_page_text(text, e.description);
    // The earned line joins the same string after a newline, so description and earned line are
    // laid out as one block.
    if (e.earned != 0) body += "\n" + menu_page_text(text, e.label);
    menu_draw_description(list, fonts.body, body, colours.highlight);
    help_line(list, fonts, text, 1183, "~V Scroll  ~B Back", colours);
    menu_draw_corner_logo(list);
}

void draw_cn_select(DrawList2d& list, const MenuState& menu, const MenuFonts& fonts, const TextTable* text,
                    const MenuColours& colours) {
    // Rows 0 and 1 have descriptions of their own, and every row from 2 on shares the third
    // through the clamp.
    static constexpr std::array<std::uint32_t, 3> DESCRIPTIONS{0x1000004, 0x1000003, 0x1000005};
    framed(list, fonts, menu_page_text(text, 497), menu.cursor == 0 ? PORTRAIT_NEW : PORTRAIT_PROFILE);
    draw_carousel_list(list, CarouselList::Items, menu, fonts.body, text, colours.text);
    description(list, fonts, text, clamped_entry(DESCRIPTIONS, menu.cursor), colours);
    std::string help = menu_page_text_or(text, 522, "~A Edit  ~Y Create  ~X Delete  ~V Scroll  ~B Back");
    // On rows 0 and 1 the delete hint is taken out of the finished help text, so one text id
    // covers both cases.
    if (menu.cursor <= 1) help = without_delete_hint(std::move(help));
    menu_page_help_line(list, fonts.body, help, colours.text);
    menu_draw_corner_logo(list);
}

void draw_cn_menu(DrawList2d& list, const MenuState& menu, const MenuFonts& fonts, const TextTable* text,
                  const MenuColours& colours) {
    const PictureText& record = clamped_entry(CN_MENU_PICTURES, menu.cursor);
    // An empty name and the literal name "Default" both count as the default profile. The flag
    // goes to the carousel, where it changes the label of row 6; the title shows "Edit Default" in
    // both cases.
    const bool default_profile = menu.profile_name.empty() || menu.profile_name == "Default";
    framed(list, fonts, "Edit " + (menu.profile_name.empty() ? std::string("Default") : menu.profile_name),
           record.picture);
    draw_carousel_list(list, CarouselList::CnMenu, menu, fonts.body, text, colours.text, default_profile);
    description(list, fonts, text, record.description, colours);
    help_line(list, fonts, text, 1483, "~A Select  ~V Scroll  ~B Cancel", colours);
    menu_draw_corner_logo(list);
}

}  // namespace

// Cuts the piece from "~X" up to the next hint, relying on two spaces between hints. "~Y Create
// ~X Delete  ~V Scroll" becomes "~Y Create  ~V Scroll". A text without "~X" comes back unchanged.
std::string without_delete_hint(std::string help) {
    const std::size_t from = help.find("~X");
    if (from == std::string::npos) return help;
    const std::size_t gap = help.find("  ", from);
    // The two spaces after the hint go with it, so the neighbours stay two spaces apart. With "~X"
    // at 11 and the gap at 20, 20 + 2 - 11 = 11 characters are erased. If no gap follows, the hint
    // is the last one and everything from it to the end goes.
    help.erase(from, gap == std::string::npos ? std::string::npos : gap + 2 - from);
    return help;
}

// Gives the words for one row of a list. The list kind decides where they come from: the menu's
// own row label, a gadget, weapon or mission name, or a label id. default_profile matters for the
// codename menu alone.
std::string carousel_label(CarouselList which, const MenuState& menu, const TextTable* text, std::uint64_t row,
                           bool default_profile) {
    switch (which) {
        case CarouselList::CnMenu:
            if (row == 6 && default_profile) return menu_page_text(text, DEFAULT_PROFILE_ROW_TEXT);
            return menu_row_label(menu, text, row);
        case CarouselList::Items: return menu_row_label(menu, text, row);
        case CarouselList::Gadgets:
            // A row past the end repeats the last gadget's name, because the index is held within
            // the table.
            return menu_page_text(text, gadget_page_row(menu, std::min<std::uint64_t>(row, GADGETS.size() - 1)).name);
        case CarouselList::Weapons:
            return menu_page_text(text, weapon_page_row(menu, std::min<std::uint64_t>(row, WEAPONS.size())).name);
        case CarouselList::Missions:
            // Here a row past the end is not clamped to the last mission as elsewhere; it asks for
            // text id 0.
            return menu_page_text(text, row < MISSION_LIST_NAMES.size() ? MISSION_LIST_NAMES[row] : 0);
        case CarouselList::Difficulty:
        case CarouselList::Dossier: return menu_page_text(text, menu_row_label_id(menu, row).value_or(0));
    }
    return {};
}

// Draws up to two rows on either side of the cursor. Each CAROUSEL slot supplies position, size
// and alpha, so the cursor's row always sits in the middle slot and the list appears to move
// around it.
void draw_carousel_list(DrawList2d& list, CarouselList which, const MenuState& menu, const HudFont& body_font,
                        const TextTable* text, Rgba colour, bool default_profile) {
    for (const auto& [row, offset] : rows_around_cursor(menu, -2, 2, menu_row_count(menu))) {
        // Offsets -2 to 2 become slots 0 to 4, with the cursor's row in slot 2. CAROUSEL and
        // LOCKED_ALPHA are both read with this index, so widening the range needs more entries in
        // both.
        const auto slot = static_cast<std::size_t>(offset + 2);
        const CarouselSlot& s = CAROUSEL[slot];
        Rgba c = colour;
        // The cursor's row keeps the alpha of the caller's colour; the other rows take the slot's
        // alpha in its place.
        if (slot != 2) c.a = s.alpha;
        if (which == CarouselList::Missions && !mission_available(menu, row)) {
            // The grey replaces the whole colour, alpha included, so the locked alpha has to be
            // set after it. This applies in the middle slot too, so a locked mission looks locked
            // even under the cursor.
            c = LOCKED_GREY;
            c.a = LOCKED_ALPHA[slot];
        }
        draw_text_trim_left(list, body_font, carousel_label(which, menu, text, row, default_profile), s.x * LAYOUT_X,
                            (s.top + CAROUSEL_TEXT_DROP) * LAYOUT_Y, c, s.scale);
    }
}

// A page not listed here draws nothing, so a new page of this group needs its own case as well as
// its drawing function.
void draw_single_page(DrawList2d& list, const MenuState& menu, const MenuFonts& fonts, const TextTable* text,
                      const MenuColours& colours) {
    switch (menu.page) {
        case Page::Start: return draw_start(list, menu, fonts, text, colours);
        case Page::Main: return draw_main(list, menu, fonts, text, colours);
        case Page::Codename: return draw_codename(list, menu, fonts, text, colours);
        case Page::Difficulty: return draw_difficulty(list, menu, fonts, text, colours);
        case Page::MissionSelect: return draw_missions(list, menu, fonts, text, colours);
        case Page::Dossier: return draw_dossier(list, menu, fonts, text, colours);
        case Page::Gadgets: return draw_dossier_list_page(list, menu, fonts, text, colours, false);
        case Page::Weapons: return draw_dossier_list_page(list, menu, fonts, text, colours, true);
        case Page::CnSelect: return draw_cn_select(list, menu, fonts, text, colours);
        case Page::CnMenu: return draw_cn_menu(list, menu, fonts, text, colours);
        default: return;
    }
}

}  // namespace gw::ui
