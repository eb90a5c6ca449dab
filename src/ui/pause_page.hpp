// The Pause page over a paused mission: the panel with its four tabs
// (MISSION, OBJECTIVES, CONTROLS, SCORE), the quit and restart questions,
// the help line and the open objective's hint box. Positions are of the
// 512 × 448 virtual screen unless a name says otherwise.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "formats/exe/hud.hpp"
#include "formats/text/text_table.hpp"
#include "render/draw_list_2d.hpp"
#include "ui/menu_state.hpp"

namespace gw::ui {

// The panel the Pause page and the failed mission's results stand on, with
// its faint emblem; the title colour of its selected tab and of the failed
// mission's title, and the colour of its help line.
inline constexpr render::Rgba PANEL_TITLE{0.9765625f, 0.8515625f, 0.6953125f, 0.9921875f};
inline constexpr render::Rgba PANEL_HELP{0.1015625f, 0.0703125f, 0.03125f, 0.9921875f};
void draw_pause_panel(render::DrawList2d& list);

// One row of the CONTROLS tab: the key's cap, the action's text id (0: none)
// and the English action that stands without it.
struct PauseKeyRow {
    std::string_view key;
    std::uint32_t text_id = 0;
    std::string_view action;
};
extern const std::array<PauseKeyRow, 14> pause_key_table;

// The SCORE tab's mission index of a level: the missions' own levels by
// table, any other level `min(score_mission, 11)`.
std::size_t pause_mission_index(std::uint32_t level_id, std::uint64_t score_mission);

// A mission's nine targets; the tab reads t0 to t3, t7 (seconds) and t8.
using MissionTargets = std::array<std::uint32_t, 9>;
extern const std::array<MissionTargets, 12> mission_score_targets;

// The nine score rows of the SCORE tab: the label (indented rows lead with
// two spaces), the mission's value so far and its target; empty texts are
// not drawn.
struct ScoreRow {
    std::string label, current, target;
    bool operator==(const ScoreRow&) const = default;
};
std::array<ScoreRow, 9> pause_score_rows(const MenuState& menu, const TextTable* text);

// Seconds as minutes:seconds, each at least two digits (6000 gives "100:00").
std::string minutes_seconds(std::uint32_t seconds);

// The first objective shown so that the selected one (`selected`, below the
// count of `line_counts`) fits in nine lines: from min(previous, selected),
// moved down only while the lines from it to the selected one reach ten.
std::uint64_t objective_scroll(std::span<const std::uint8_t> line_counts, std::uint64_t previous,
                               std::uint64_t selected);

// The page, drawn with the menu font and the frame's text, highlight and
// half colours. Keeps the objectives' line counts and the first objective
// shown in `menu` (`pause_list_lines`, `pause_list_top`).
void draw_pause_page(render::DrawList2d& list, MenuState& menu, const HudFont& font, const TextTable* text,
                     render::Rgba text_colour, render::Rgba highlight, render::Rgba half);

}  // namespace gw::ui
