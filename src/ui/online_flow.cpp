#include "ui/online_flow.hpp"

#include "ui/menu_state.hpp"

namespace gw::ui {

// Until the network interface can host and join, the online pages stay
// where they are: neither operation starts.
bool menu_join_start(MenuState& /*state*/) { return false; }
bool menu_host_start(MenuState& /*state*/) { return false; }

void menu_net_reset(MenuState& state) {
    state.hosting = 0;
    state.net_error = NO_NET_ERROR;
    state.net_state = 0;
    state.local_players = {};
    for (LobbyPlayer& p : state.lobby.players) p = {};
    state.lobby.cursor = 0;
}

}  // namespace gw::ui
