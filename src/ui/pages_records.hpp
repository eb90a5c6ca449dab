// The dossier's records and rewards of one mission, the controls page's
// header, and the pages after a mission: the Results page (the failed form over the
// paused game, and the scored form with its picture, mission lines and score
// against the medal target) and the mission statistics; and the name
// keyboard with its 39 keys.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "render/draw_list_2d.hpp"
#include "ui/menu_draw.hpp"
#include "ui/page_rows.hpp"

namespace gw::ui {

// The keyboard key a character code marks: '0'..'9' 0..9, 'A'..'Z' 10..35,
// 1000..1002 the three special keys 36..38; none for any other code.
std::optional<std::size_t> name_key_of_code(std::uint32_t code);

// A reward entry's state: its slot stays empty, it is shown, or it ends the list.
inline constexpr std::uint8_t REWARD_EMPTY = 0, REWARD_SHOWN = 1, REWARD_END = 2;
// The slots of the Rewards page that show their entry: the entries shown,
// in order, up to the first that ends the list.
std::vector<std::size_t> reward_slots_shown(const RewardRow& row);

// The Records page, or the Rewards page when that is the page: the mission
// at the cursor (the last one past the end) with its records or rewards.
void draw_records_page(render::DrawList2d& list, const MenuState& menu, const MenuFonts& fonts, const TextTable* text,
                       const MenuColours& colours);
// The controls page: its header panels and the first two option rows' values.
void draw_controls_page(render::DrawList2d& list, const MenuState& menu, const MenuFonts& fonts, const TextTable* text);

// The medal label of a medal text id when the table lacks it.
std::string_view medal_label_fallback(std::uint32_t medal_text_id);

// The Results page: the failed form while the mission failed, else the scored one.
void draw_results_page(render::DrawList2d& list, const MenuState& menu, const MenuFonts& fonts, const TextTable* text,
                       const MenuColours& colours);
// The statistics table under its header row.
void draw_stats_page(render::DrawList2d& list, const MenuState& menu, const MenuFonts& fonts, const TextTable* text);
// The keyboard over the typed text: the name being typed (`name_mode` set)
// with its key by character code, else the code with its key by index and
// the warning while `code_mark` is set.
void draw_name_page(render::DrawList2d& list, const MenuState& menu, const MenuFonts& fonts, const TextTable* text,
                    const MenuColours& colours);

}  // namespace gw::ui
