#include "game/player/match_link.hpp"

#include <fmt/core.h>

#include "formats/text/text_table.hpp"

namespace gw::player {

MatchLink& MatchLink::neutral() {
    static MatchLink link;
    return link;
}

std::string hud_mp_name_tag(const MatchNames& names, const TextTable* texts, std::uint64_t slot) {
    // The bots' names follow each other in the table from this id.
    constexpr std::uint32_t BOT_NAMES = 0x010002E2;
    constexpr std::uint32_t BOT_NAME_COUNT = 29;
    if (slot < names.humans) {
        if (slot < names.names.size() && names.names[slot] && !names.names[slot]->empty()) return *names.names[slot];
        return fmt::format("Player {}", slot + 1);
    }
    if (texts != nullptr && slot < names.bot_name_index.size() && names.bot_name_index[slot] < BOT_NAME_COUNT) {
        // A table without the name, or with an empty one, reads as no table:
        // the slot is named by its number.
        const std::optional<std::string_view> name = texts->get(BOT_NAMES + names.bot_name_index[slot]);
        if (name && !name->empty()) return std::string(*name);
    }
    return fmt::format("Bot {}", slot - names.humans + 1);
}

}  // namespace gw::player
