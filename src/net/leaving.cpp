// Leaving a session: the peers are told once, the listing is withdrawn and
// the router's mapping released without waiting for either, and the session
// parks on a loopback endpoint with its left flag set and nothing left to
// announce or search.
#include <fmt/format.h>

#include "core/diag.hpp"
#include "net/udp_session.hpp"

namespace gw::net {

void UdpSession::leave() {
    if (left_) return;
    broadcast(LeaveMessage{core_.local_slot, static_cast<std::uint8_t>(DropReason::Graceful)});
    left_ = true;
    // The withdrawal runs on a thread of its own with copies of what it
    // sends; the state stays, withdrawn, until a new hosting drops it.
    if (lobby_host_) lobby_client_.withdraw(*lobby_host_);
    release_reach();
    open_loopback();
    // A machine that left announces no game, searches no LAN and asks the
    // lobby service nothing more.
    own_lobby_entry_.reset();
    lan_discovery_.reset();
    lobby_list_state_.reset();
    code_lookup_.reset();
}

std::optional<MpReach> UdpSession::reach_advice() const { return std::nullopt; }

void UdpSession::log_reach_line() {
    const std::optional<MpReach> advice = reach_advice();
    if (!advice) return;
    std::string line = fmt::format("{} | code {} | my code {} | {}", advice->state, advice->code.value_or(""),
                                   advice->my_code.value_or(""), advice->note);
    if (line == last_reach_line_) return;
    diag_text(fmt::format("[net] {}\n", line));
    last_reach_line_ = std::move(line);
}

}  // namespace gw::net
