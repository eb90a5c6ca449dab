#include "game/player/match_link.hpp"

#include "formats/text/text_table.hpp"

namespace gw::player {

MatchLink& MatchLink::neutral() {
    static MatchLink link;
    return link;
}

std::string hud_mp_name_tag(const MatchNames& /*names*/, const TextTable* /*texts*/, std::uint64_t /*slot*/) {
    return {};
}

}  // namespace gw::player
