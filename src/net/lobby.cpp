#include "net/lobby.hpp"

#include <utility>

namespace gw::net {

// Until the lobby exists a session keeps its built-in settings and its roster
// is the session alone.
void load_net_settings(const SharedSession& /*session*/) {}

SharedSession local_roster(SharedSession session, std::string_view /*game_name*/, std::uint32_t /*level_id*/,
                           bool /*listed*/, bool /*open*/) {
    return session;
}

}  // namespace gw::net
