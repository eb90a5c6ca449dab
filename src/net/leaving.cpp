// Leaving a session: the peers are told once, and the session parks on a
// loopback endpoint with its left flag set.
#include "net/udp_session.hpp"

namespace gw::net {

void UdpSession::leave() {
    if (left_) return;
    broadcast(LeaveMessage{core_.local_slot, static_cast<std::uint8_t>(DropReason::Graceful)});
    left_ = true;
    // A machine that left announces no game.
    own_lobby_entry_.reset();
    open_loopback();
    release_reach();
}

}  // namespace gw::net
