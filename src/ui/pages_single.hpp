// The single-player pages of the front end: the title page, the main menu,
// the codename list and menu, the difficulty, the mission list, the dossier
// and its gadget and weapon lists. Most share one layout: a title, the wide
// picture, a round picture at the left, a list of five rows around the
// cursor at the right (the carousel), a description, the help line and the
// corner logo.
#pragma once

#include <array>
#include <cstdint>

#include "formats/exe/hud.hpp"
#include "formats/text/text_table.hpp"
#include "render/draw_list_2d.hpp"
#include "ui/menu_draw.hpp"
#include "ui/menu_state.hpp"

namespace gw::ui {

// A carousel's five slots, by the row's offset from the cursor + 2: the
// label's left edge and the row's top (640 × 480 space), the alpha that
// replaces the page colour's (slot 2 keeps the page's) and the scale.
struct CarouselSlot {
    float x = 0.0f;
    float top = 0.0f;
    float alpha = 0.0f;
    float scale = 1.0f;
};
inline constexpr std::size_t CAROUSEL_SLOTS = 5;
inline constexpr std::array<CarouselSlot, CAROUSEL_SLOTS> CAROUSEL{{
    {323.0f, 123.0f, 0.25f, 1.0f},
    {333.0f, 152.0f, 0.5f, 1.0f},
    {304.0f, 182.0f, 0.0f, 1.25f},
    {333.0f, 211.0f, 0.5f, 1.0f},
    {323.0f, 241.0f, 0.25f, 1.0f},
}};
// The label's baseline below the row's top.
inline constexpr float CAROUSEL_TEXT_DROP = 14.5f;
// A locked row's grey (a mission, a multiplayer map or item), with its alpha
// by slot.
inline constexpr render::Rgba LOCKED_GREY{0.5625f, 0.5625f, 0.5625f, 0.5f};
inline constexpr std::array<float, CAROUSEL_SLOTS> LOCKED_ALPHA{0.125f, 0.25f, 0.5f, 0.25f, 0.125f};

// Which rows a carousel labels: the codename menu's, the codename list's
// (also the multiplayer mode page's), the difficulties, the dossier's, the
// gadgets, the weapons, the missions (locked ones in grey).
enum class CarouselList : std::uint8_t { CnMenu, Items, Difficulty, Dossier, Gadgets, Weapons, Missions };

// The label of row `row` of the list; `default_profile` makes the codename
// menu's last row read "use as default".
std::string carousel_label(CarouselList which, const MenuState& menu, const TextTable* text, std::uint64_t row,
                           bool default_profile);

// The rows around the cursor of the current page, each label's first glyph
// at its slot's x, in `colour` (its alpha replaced outside the middle slot).
void draw_carousel_list(render::DrawList2d& list, CarouselList which, const MenuState& menu, const HudFont& body_font,
                        const TextTable* text, render::Rgba colour, bool default_profile = false);

// The per-mission pictures and descriptions, in mission order.
extern const std::array<std::uint32_t, 12> MISSION_PICTURES;
extern const std::array<std::uint32_t, 12> MISSION_DESCRIPTIONS;

// The CnSelect help line with the delete hint cut out: from the first "~X"
// through the first double space after it (to the end when there is none).
std::string without_delete_hint(std::string help);

// The page cases of the single-player pages (the current page of `menu`).
void draw_single_page(render::DrawList2d& list, const MenuState& menu, const MenuFonts& fonts, const TextTable* text,
                      const MenuColours& colours);

}  // namespace gw::ui
