// The names a match shows for its players.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace gw::ui {

// Each player's key with its display name: its own name, except that a name
// held by two or more players gets a space and its number among them (from
// 1, in list order): "Al", "Al" and "Bo" show as "Al 1", "Al 2" and "Bo".
std::vector<std::pair<std::uint64_t, std::string>> mp_display_names(
    std::span<const std::pair<std::uint64_t, std::string>> players);

}  // namespace gw::ui
