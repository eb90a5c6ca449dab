// The overlay of the loading screen: the title, the mission line, the hint
// line and the six progress pips, in a frame of its own; and the keypad a
// keypad lock shows inside the HUD.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "formats/exe/hud.hpp"
#include "formats/text/text_table.hpp"
#include "game/objects/markers.hpp"
#include "render/draw_list_2d.hpp"

namespace gw::ui {

inline constexpr std::uint32_t LOADING_TITLE_TEXT = 961;
inline constexpr std::uint32_t MISSION_LABEL_TEXT = 0x02000054;
inline constexpr std::uint32_t HINT_LABEL_TEXT = 0x02000055;
inline constexpr std::uint32_t LOADING_PIPS = 6;

inline constexpr render::Rgba LABEL_GOLD{0.9375f, 0.703125f, 0.15625f, 0.9921875f};
inline constexpr render::Rgba TEXT_BEIGE{0.78125f, 0.703125f, 0.5703125f, 0.9921875f};
inline constexpr render::Rgba PIP_UNLIT{0.5703125f, 0.296875f, 0.0625f, 0.9921875f};
inline constexpr render::Rgba PIP_LIT{0.8046875f, 0.8046875f, 0.3125f, 0.9921875f};

// The text id of the level's mission name (bits 16..23 of the id ignored);
// none for a level without a mission line.
std::optional<std::uint32_t> mission_name_text(std::uint32_t level_id);

// The centre of pip `i` (0..5) in the 640 × 480 layout space.
struct PipCentre {
    float x = 0.0f, y = 0.0f;
};
PipCentre loading_pip_centre(std::uint32_t i);

// The loading screen over `sprites` at `aspect`: the title, the mission line
// of `level_id`, the hint line of `hint_text` when bit 0 of `hint_switch` is
// set, and six pips of which the first `lit_pips` are lit. Every item is on
// layer -2. `texts` may be absent; its misses give empty texts.
render::DrawFrame2d draw_loading_screen(const HudFont& font, const TextTable* texts,
                                       std::span<const render::HudSprite> sprites, float aspect,
                                       std::uint32_t level_id, std::uint32_t hint_switch, std::uint32_t hint_text,
                                       std::uint32_t lit_pips);

// The keypad of an open keypad lock over the HUD in `list`: the keypad
// page's sprites and texts with the code entered so far and the selected key
// (lit as pressed while the confirm key is held). A closed lock adds nothing.
void menu_hud_overlay(render::DrawList2d& list, const objects::KeypadLock& lock, const HudFont& font);

}  // namespace gw::ui
