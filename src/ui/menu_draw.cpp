/*
 * Builds the front end's current picture as one draw list: the backdrop, then the page, then the
 * message box. draw_menu asks page_backdrop whether the backdrop is wanted, hands the page through
 * draw_page to the function that draws its group, and adds a box when menu_message_box finds
 * something pending. The menu state steers all three steps. It is passed as non-const because
 * drawing also writes to it: the host address flag here, and the list's line counts and scroll on
 * the Pause page.
 */
#include "ui/menu_draw.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "ui/list_rows.hpp"
#include "ui/menu_aids.hpp"
#include "ui/menu_pieces.hpp"
#include "ui/page_online_lobby.hpp"
#include "ui/pages_mp_match.hpp"
#include "ui/pages_mp_setup.hpp"
#include "ui/pages_options.hpp"
#include "ui/pages_records.hpp"
#include "ui/pages_single.hpp"
#include "ui/pages_story.hpp"
#include "ui/pause_page.hpp"
#include "ui/row_labels.hpp"

namespace gw::ui {
namespace {

using render::DrawList2d;
using render::Rgba;

// At most this many of the box's lines are drawn.
constexpr std::size_t BOX_LINES = 3;
// A starting capacity and not a limit: a list with more items still grows past it.
constexpr std::size_t MENU_ITEMS_RESERVED = 2048;
// The texel of the text sheet the backdrop is tinted from.
constexpr float BACKDROP_UV = 0.03f;

// The same from the 640 × 480 layout space.
void push_layout_plain(DrawList2d& list, std::int32_t layer, float x0, float y0, float x1, float y1, Rgba colour) {
    // The corners are scaled to the virtual screen one by one, so x 100 of 640 becomes 80 of 512
    // and y 180 of 480 becomes 168 of 448.
    push_plain_quad(list, layer, x0 * LAYOUT_X, y0 * LAYOUT_Y, x1 * LAYOUT_X, y1 * LAYOUT_Y, colour);
}

// Over the whole 640 × 480 layout rectangle, past the virtual screen's right
// and bottom edges so a 4:3 picture is covered whole.
void push_backdrop(DrawList2d& list) {
    list.push_rect(BACKDROP_LAYER, centre_corners(list.aspect, 0.0f, 0.0f, 640.0f, 480.0f, BACKDROP_UV),
                   menu_colour::BACKDROP);
}

// The profile message's text id by its step, for steps 0 to 7.
constexpr std::array<std::uint32_t, 8> PROFILE_TEXTS{637, 618, 621, 627, 620, 998, 997, 999};

// Gives nothing when the box is hidden, the step has no text id, there is no text table, or the
// text is missing or empty. Step 3, which a failed profile load sets, picks text 627.
std::optional<std::string> profile_message(const MenuState& menu, const TextTable* text) {
    const ProfileBox& box = menu.profile_box;
    // The step is checked against the table's size here because it indexes PROFILE_TEXTS right
    // after.
    if (box.shown == 0 || box.state >= PROFILE_TEXTS.size() || text == nullptr) return std::nullopt;
    const std::optional<std::string_view> found = text->get(PROFILE_TEXTS[box.state]);
    if (!found || found->empty()) return std::nullopt;
    return std::string(*found);
}

// The notice code is itself the text id. Only 905 and 926 have a fallback of their own and every
// other id gets the free-for-all wording, so a new code needs its own branch here.
std::string coded_notice(const TextTable* text, std::uint32_t id) {
    const std::string_view fallback = id == 905   ? "Both teams need at least one player."
                                      : id == 926 ? "A match needs at least two players.\nAdd bots on the Options page."
                                                  : "Only one TQ3 player is allowed in a free-for-all.";
    return menu_page_text_or(text, id, fallback);
}

// The dim quad is given in the virtual screen, the panel and rules in layout space. The rules are
// 2 units thick and lie inside the panel's edges, at 180 to 182 and 298 to 300.
void draw_message_box(DrawList2d& list, const MenuState& menu, const MenuFonts& fonts, const TextTable* text) {
    const std::optional<MenuBox> box = menu_message_box(menu, text);
    if (!box) return;
    push_plain_quad(list, BOX_DIM_LAYER, 0.0f, 0.0f, 512.0f, 448.0f, menu_colour::BOX_DIM);
    push_layout_plain(list, BOX_PANEL_LAYER, 100.0f, 180.0f, 540.0f, 300.0f, menu_colour::BOX_PANEL);
    push_layout_plain(list, BOX_RULE_LAYER, 100.0f, 180.0f, 540.0f, 182.0f, menu_colour::BOX_RULE);
    push_layout_plain(list, BOX_RULE_LAYER, 100.0f, 298.0f, 540.0f, 300.0f, menu_colour::BOX_RULE);

    // The box's lines are the 320-unit column's (400 of the layout space).
    const std::vector<std::string> lines = wrapped_lines(box->body, fonts.body);
    // Further lines are dropped. The kept count, not the full one, goes to message_line_y, so the
    // lines that are drawn stay centred as a block.
    const std::size_t n = std::min(lines.size(), BOX_LINES);
    for (std::size_t i = 0; i < n; ++i)
        draw_text_centred(list, fonts.body, BOX_TEXT_LAYER, lines[i], 320.0f * LAYOUT_X,
                          message_line_y(i, n) * LAYOUT_Y, menu_colour::TEXT, true, 1.0f);
    draw_text_centred(list, fonts.body, BOX_TEXT_LAYER, box->footer, 320.0f * LAYOUT_X, 282.0f * LAYOUT_Y,
                      menu_colour::HALF, true, 1.0f);
}

// The page's own drawing. Every page has its case; the pages whose drawing
// is not built yet, and the pages with nothing of their own, add nothing.
void draw_page(DrawList2d& list, MenuState& menu, const MenuFonts& fonts, const TextTable* text,
               const MenuColours& colours) {
    // There is no default case on purpose of the switch's completeness: a page added to the enum
    // draws nothing until it is given a case here.
    switch (menu.page) {
        case Page::Pause:
            draw_pause_page(list, menu, fonts.body, text, colours.text, colours.highlight, colours.half);
            return;
        case Page::Results: draw_results_page(list, menu, fonts, text, colours); return;
        case Page::Stats: draw_stats_page(list, menu, fonts, text); return;
        case Page::Records:
        case Page::Rewards: draw_records_page(list, menu, fonts, text, colours); return;
        case Page::CnControls: draw_controls_page(list, menu, fonts, text); return;
        case Page::CnName: draw_name_page(list, menu, fonts, text, colours); return;
        case Page::Credits:
        case Page::ParisEnum:
        case Page::GwBonus:
        case Page::CheatMedal: draw_story_page(list, menu, fonts, text); return;
        case Page::Start:
        case Page::Main:
        case Page::Codename:
        case Page::Difficulty:
        case Page::MissionSelect:
        case Page::Dossier:
        case Page::Gadgets:
        case Page::Weapons:
        case Page::CnSelect:
        case Page::CnMenu:
            return draw_single_page(list, menu, fonts, text, colours);
        case Page::CnAdvanced:
        case Page::CnMp:
        case Page::CnAv:
            return draw_option_list_page(list, menu, fonts, text, colours);
        case Page::ScreenAdjust:
            return draw_screen_adjust_page(list, menu, fonts, text, colours);
        case Page::Options:
            return menu_draw_quick_list(list, menu, text, fonts.body, "OPTIONS", colours.half, colours.highlight);
        case Page::MpConfirm:
        case Page::MpDebriefing:
        case Page::MpMode:
        case Page::MpHost:
        case Page::MpNetJoin:
        case Page::MpLobby:
            return draw_mp_match_page(list, menu, fonts, text, colours);
        case Page::MpOnlineLobby: return draw_online_lobby_page(list, menu, fonts, text, colours);
        case Page::MpJoin:
        case Page::MpSetup:
        case Page::MpScenario:
        case Page::MpMap:
        case Page::MpOptions:
        case Page::MpRules:
        case Page::MpPlayerMods:
        case Page::MpEnviroMods:
        case Page::MpBots:
        case Page::MpBotChoose:
        case Page::MpBotSetup:
            return draw_mp_setup_page(list, menu, fonts, text, colours);
        // The first two show only what lies behind the page. WinGame does not get this far, as
        // draw_menu returns before calling draw_page for it.
        case Page::Intro:
        case Page::EstHero:
        case Page::WinGame:
            return;
    }
}

}  // namespace

// The result refers to the fonts inside `hud` and copies none of them, so `hud` must outlive it.
MenuFonts menu_fonts(const HudTables& hud) { return MenuFonts{hud.fonts[0], hud.fonts[1], &hud.fonts[2]}; }

// A page not named here falls under the default, so a new page gets the backdrop except over a
// movie.
Backdrop page_backdrop(Page page) {
    switch (page) {
        case Page::Start:
        case Page::Records:
        case Page::Rewards:
        case Page::Gadgets:
        case Page::Weapons:
        case Page::Options:
        case Page::ScreenAdjust:
        case Page::MpLobby:
        case Page::Credits:
        case Page::Intro:
        case Page::ParisEnum:
        case Page::EstHero:
            return Backdrop::Always;
        case Page::Pause:
        case Page::Results:
        case Page::CheatMedal:
            return Backdrop::None;
        default:
            return Backdrop::UnlessMovie;
    }
}

// Lines are 22 units apart around y 230: one line sits at 230, two at 219 and 241, three at 208,
// 230 and 252. The casts come before the subtraction because an unsigned index would wrap below
// zero for the upper lines.
float message_line_y(std::size_t i, std::size_t count) {
    return 230.0f + 22.0f * (static_cast<float>(i) - (static_cast<float>(count) - 1.0f) / 2.0f);
}

std::optional<MenuBox> menu_message_box(const MenuState& menu, const TextTable* text) {
    const std::optional<std::string> profile = profile_message(menu, text);
    const bool save = menu.results_save_box != 0;
    std::optional<std::string> body;
    // The first source that has something wins: a ready text, then a coded notice, then the
    // profile message, then the save question.
    if (menu.notice) body = *menu.notice;
    else if (menu.notice_code != 0) body = coded_notice(text, menu.notice_code);
    else if (profile) body = *profile;
    else if (save) body = std::string(SAVE_QUESTION);
    if (!body) return std::nullopt;

    // Bit 0x04 of the profile box's buttons asks for the yes/no footer, so the failed load's 0x0C
    // gets it. A profile message with no buttons at all has an empty footer.
    const std::uint32_t flags = menu.profile_box.buttons;
    const bool yes_no = save || (profile && (flags & 0x04u) != 0);
    std::string_view footer = PRESS_ENTER_FOOTER;
    if (yes_no) footer = YES_NO_FOOTER;
    else if (profile && flags == 0) footer = {};
    return MenuBox{std::move(*body), std::string(footer)};
}

render::DrawFrame2d draw_menu(MenuState& menu, const MenuFonts& fonts, const TextTable* text,
                              std::span<const render::HudSprite> sprites, float aspect) {
    DrawList2d list(sprites, aspect);
    // Room for a full page of texts at once: growing the list by steps
    // copies every item at each step.
    list.items.reserve(MENU_ITEMS_RESERVED);
    const MenuColours colours;
    // The host page's address is asked for again whenever the page is entered anew.
    if (menu.page != Page::MpHost || menu.story_sequence) menu.host_address.on_page = false;
    // A running story sequence shows the backdrop alone, whatever the page is, and no message box.
    if (menu.story_sequence) {
        push_backdrop(list);
        return render::submit_draw_list(std::move(list));
    }
    // A page value outside the enum's range still gets a backdrop, then leaves below before any
    // page or box is drawn.
    const Backdrop backdrop = static_cast<std::size_t>(menu.page) < PAGE_COUNT ? page_backdrop(menu.page) : Backdrop::Always;
    if (backdrop == Backdrop::Always || (backdrop == Backdrop::UnlessMovie && !menu.movie_behind)) push_backdrop(list);
    if (menu.page == Page::WinGame || static_cast<std::size_t>(menu.page) >= PAGE_COUNT)
        return render::submit_draw_list(std::move(list));
    draw_page(list, menu, fonts, text, colours);
    draw_message_box(list, menu, fonts, text);
    return render::submit_draw_list(std::move(list));
}

}  // namespace gw::ui
