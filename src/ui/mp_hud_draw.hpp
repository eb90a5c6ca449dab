// A match's HUD, drawn after every single-player step: the radar, the name
// tags over the other players in view, the scenario's figures, the match
// clock, the status line, the health and armour bars and, above eight
// players, the ranked score list scaled to the window's height. The match's
// figures come from the match's own queries; this only places and draws them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/mp/mp_hud.hpp"
#include "game/mp/mp_state.hpp"
#include "game/player/match_link.hpp"
#include "render/draw_list_2d.hpp"
#include "ui/hud_frame.hpp"

namespace gw::ui {

// What the match's HUD reads, as plain values.
struct MatchHud {
    std::uint64_t local = 0;  // the local slot, 0..15
    mp::MpHudData board;      // the frame's scoreboard of the local slot
    bool radar = false;       // the local slot is shown the map markers
    std::uint32_t team_play = 0;
    std::uint32_t status_word = 0;  // the figures' second match word
    std::uint32_t own_team = 0;
    mp::MpFiguresView figures;
    // The clock: a scenario whose limit is its timer shows it while the
    // timer runs; any other only when the match has a time limit.
    std::uint32_t limit_word = 0;
    float timer = 0.0f;
    std::uint32_t second_limit = 0xFFFFFFFF;  // 0xFFFFFFFF: none
    mp::CentreMessageInput centre;
    std::uint32_t health_bonus = 0;  // of the local slot
    std::array<std::uint32_t, mp::MpState::SLOT_COUNT> teams{};
    // Where each other slot's name tag hangs (its eye); none for a slot out
    // of play, parked or without a body.
    std::array<std::optional<Vec3>, mp::MpState::SLOT_COUNT> tag_points{};
    player::MatchNames names;
};

inline constexpr std::uint32_t MP_HEALTH_FRAME = 0x3000172, MP_HEALTH_FILL = 0x3000171, MP_ARMOUR_FILL = 0x3000170,
                               CLOCK_SHEET = 0x3000005;

void hud_multiplayer(render::DrawList2d& list, const HudInputs& in, const HudFlags& flags, const HudContext& context);

// The ranked list's layout at a window height and a font's line height.
struct RankedLayout {
    float scale = 0.0f;     // s
    float row_step = 0.0f;  // h
    std::uint64_t rows_allowed = 0;
};
RankedLayout ranked_layout(float window_height, float line_height);
// The rows asked of the ranking for `entries` players.
std::uint64_t ranked_rows_requested(const RankedLayout& layout, std::uint64_t entries);

// The longest start of `name` by whole characters whose width at `scale` is
// at most `width`; invalid bytes read as U+FFFD.
std::string shortened_name(const HudFont& font, std::string_view name, float scale, float width);

}  // namespace gw::ui
