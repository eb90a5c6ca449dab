#include "ui/mp_contents.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace gw::ui {

std::vector<std::pair<std::uint64_t, std::string>> mp_display_names(
    std::span<const std::pair<std::uint64_t, std::string>> players) {
    std::vector<std::pair<std::uint64_t, std::string>> out;
    out.reserve(players.size());
    for (std::size_t i = 0; i < players.size(); ++i) {
        const std::string& name = players[i].second;
        const auto same = [&](const auto& p) { return p.second == name; };
        const auto alike = std::ranges::count_if(players, same);
        if (alike < 2) {
            out.emplace_back(players[i].first, name);
            continue;
        }
        const auto before = std::count_if(players.begin(), players.begin() + static_cast<std::ptrdiff_t>(i), same);
        out.emplace_back(players[i].first, fmt::format("{} {}", name, before + 1));
    }
    return out;
}

std::vector<std::pair<std::uint64_t, std::string>> mp_name_tags(std::span<const std::uint64_t> slots,
                                                                const player::MatchNames& names,
                                                                const TextTable* texts) {
    std::vector<std::pair<std::uint64_t, std::string>> out;
    out.reserve(slots.size());
    for (const std::uint64_t slot : slots) out.emplace_back(slot, player::hud_mp_name_tag(names, texts, slot));
    return out;
}

}  // namespace gw::ui
