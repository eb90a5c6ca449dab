// What the lobby adds to a session the game window made: the network
// settings, and the hosted match's roster.
#pragma once

#include <cstdint>
#include <string_view>

#include "net/session.hpp"

namespace gw::net {

// Applies "net.txt" and the network switches (GW_NO_REACH, GW_STUN,
// GW_LOBBY_SERVER, GW_LOBBY_SERVICE) to the session.
void load_net_settings(const SharedSession& session);

// The hosted session with this machine's roster entry: the game's name, its
// level and whether it is listed and open to joins.
SharedSession local_roster(SharedSession session, std::string_view game_name, std::uint32_t level_id, bool listed,
                           bool open);

}  // namespace gw::net
