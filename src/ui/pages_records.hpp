// The pages after a mission: the Results page (the failed form over the
// paused game, and the scored form with its picture, mission lines and score
// against the medal target) and the mission statistics.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "render/draw_list_2d.hpp"
#include "ui/menu_draw.hpp"

namespace gw::ui {

// The medal label of a medal text id when the table lacks it.
std::string_view medal_label_fallback(std::uint32_t medal_text_id);

// The Results page: the failed form while the mission failed, else the scored one.
void draw_results_page(render::DrawList2d& list, const MenuState& menu, const MenuFonts& fonts, const TextTable* text,
                       const MenuColours& colours);
// The statistics table under its header row.
void draw_stats_page(render::DrawList2d& list, const MenuState& menu, const MenuFonts& fonts, const TextTable* text);

}  // namespace gw::ui
