// Leaving a session: the peers are told once, the listing is withdrawn and
// the router's mapping released without waiting for either, and the session
// parks on a loopback endpoint with its left flag set and nothing left to
// announce or search.
#include <fmt/core.h>

#include "core/diag.hpp"
#include "net/reach_advice.hpp"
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
    server_lookup_.reset();
    code_lookup_.reset();
}

MpReach host_reach_advice(const HostReachInfo& info, std::optional<std::string> code) {
    MpReach advice{true, "", std::move(code), std::nullopt, ""};
    switch (info.kind) {
        case ReachKind::open_upnp: advice.state = "Internet: open (UPnP)"; break;
        case ReachKind::open_natpmp: advice.state = "Internet: open (NAT-PMP)"; break;
        case ReachKind::checking: advice.state = "Internet: opening the port..."; break;
        case ReachKind::public_only:
            advice.state = "Internet: no port forward - Ctrl+V a friend's code";
            if (info.ports_differ) {
                advice.note = "Your router changes ports per peer: direct play may fail";
            } else if (!info.targets.empty()) {
                advice.note = fmt::format("Opening a path to {} friend(s)", info.targets.size());
            } else {
                advice.note = "Friends send you their code from Join Online";
            }
            break;
        case ReachKind::no_public:
            advice.state = "Internet: unavailable (LAN only)";
            advice.note = fmt::format("Forward UDP {} on your router to play online", info.port);
            break;
    }
    return advice;
}

MpReach join_reach_advice(const JoinReachInfo& info) {
    MpReach advice{false, "", std::nullopt, info.own_code, ""};
    if (info.both_differ) {
        advice.state = "Both routers block direct play";
        advice.note = "A relay would be needed (not supported)";
    } else if (info.host_public_only) {
        advice.state = "The host has no port forward";
        advice.note = "Send the host your code (Ctrl+C copies it)";
    }
    return advice;
}

std::optional<MpReach> UdpSession::reach_advice() const {
    if (host_reach_) return host_reach_advice(host_reach_->info(), join_code());
    if (join_reach_) return join_reach_advice(join_reach_->info(core_.now_ms));
    return std::nullopt;
}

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
