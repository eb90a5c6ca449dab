// A hosting machine's own lobby entry with every field set, for the tests of
// the packets that carry it (the LAN beacon, the lobby server's registration
// and directory).
#pragma once

#include "net/lan_beacon.hpp"

namespace gw::test {

inline net::OwnLobbyEntry sample_lobby_entry() {
    net::OwnLobbyEntry e;
    e.game_name = "Player's game";
    e.host_name = "Player";
    e.map = 0x07000021;
    e.scenario = 0x20000004;
    e.port = 27020;
    e.running = true;
    e.players = 3;
    return e;
}

}  // namespace gw::test
