/*
 * Binds a UDP session on the system clock and wraps it in the shared borrow cell, passing a bind
 * error on unchanged.
 */
#include "net/session.hpp"

#include <utility>

#include "net/udp_session.hpp"

namespace gw::net {

std::expected<SharedSession, std::string> bind_session(std::uint16_t port) {
    std::expected<UdpSession, std::string> bound = UdpSession::bind(port, SessionClock::system());
    if (!bound) return std::unexpected(std::move(bound.error()));
    return std::make_shared<BorrowCell<Session>>(std::make_unique<UdpSession>(std::move(*bound)));
}

}  // namespace gw::net
