// The names a match shows for its players: the HUD's name tags and the
// display names of a list of players.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "formats/text/text_table.hpp"
#include "game/player/match_link.hpp"

namespace gw::ui {

// Each player's key with its display name: its own name, except that a name
// held by two or more players gets a space and its number among them (from
// 1, in list order): "Al", "Al" and "Bo" show as "Al 1", "Al 2" and "Bo".
std::vector<std::pair<std::uint64_t, std::string>> mp_display_names(
    std::span<const std::pair<std::uint64_t, std::string>> players);

// Each slot with its HUD name tag (`player::hud_mp_name_tag`), in order.
std::vector<std::pair<std::uint64_t, std::string>> mp_name_tags(std::span<const std::uint64_t> slots,
                                                                const player::MatchNames& names,
                                                                const TextTable* texts);

}  // namespace gw::ui
