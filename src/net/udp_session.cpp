/*
 * Handles a session's lifetime, its sending side and the release of slots. Messages are encoded
 * into the shared scratch_ buffer and counted as they leave; broadcast chooses the targets by
 * role, the host alone for a joiner and every connected peer for a host. drop_slot first closes
 * the slot's input history and then announces the change through events and that same broadcast.
 * Rosters are built from core_.present, so it must be up to date before one is sent.
 */
#include "net/udp_session.hpp"

#include <algorithm>
#include <chrono>
#include <utility>

#include "net/datagram.hpp"

namespace gw::net {

SessionClock SessionClock::system() {
    // The first function gives milliseconds since this moment on the steady clock, which changes
    // to the system time do not disturb; the second gives wall time since the epoch. The start is
    // captured by value, so copies of the clock agree.
    const auto start = std::chrono::steady_clock::now();
    return SessionClock{
        [start] {
            return static_cast<std::uint64_t>(
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                    .count());
        },
        [] {
            return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  std::chrono::system_clock::now().time_since_epoch())
                                                  .count());
        }};
}

// The members are listed by hand, so a new one must be added here or it will not travel with the
// session. live_ is exchanged for false, which keeps the moved-from object's destructor from
// telling the peers that the session has left.
UdpSession::UdpSession(UdpSession&& other) noexcept
    : core_(std::move(other.core_)),
      clock_(std::move(other.clock_)),
      origin_ms_(other.origin_ms_),
      scratch_(std::move(other.scratch_)),
      left_(other.left_),
      hosting_(other.hosting_),
      match_start_(std::move(other.match_start_)),
      mp_events_(std::move(other.mp_events_)),
      pending_lobby_(std::move(other.pending_lobby_)),
      refused_(other.refused_),
      host_lost_(other.host_lost_),
      host_left_(other.host_left_),
      lobby_made_(other.lobby_made_),
      closing_(other.closing_),
      status_(std::move(other.status_)),
      batch_(std::move(other.batch_)),
      reach_settings_(std::move(other.reach_settings_)),
      host_reach_(std::move(other.host_reach_)),
      join_reach_(std::move(other.join_reach_)),
      lobby_service_(std::move(other.lobby_service_)),
      lobby_setup_(std::move(other.lobby_setup_)),
      lobby_state_(std::move(other.lobby_state_)),
      lobby_events_(std::move(other.lobby_events_)),
      own_lobby_entry_(std::move(other.own_lobby_entry_)),
      lobby_client_(std::move(other.lobby_client_)),
      lobby_host_(std::move(other.lobby_host_)),
      lobby_list_state_(std::move(other.lobby_list_state_)),
      code_lookup_(std::move(other.code_lookup_)),
      next_listing_ms_(other.next_listing_ms_),
      lan_discovery_(std::move(other.lan_discovery_)),
      registration_(std::move(other.registration_)),
      next_registration_ms_(other.next_registration_ms_),
      public_listing_(other.public_listing_),
      interface_probe_(std::move(other.interface_probe_)),
      last_reach_line_(std::move(other.last_reach_line_)),
      live_(std::exchange(other.live_, false)) {}

UdpSession::~UdpSession() {
    // The goodbye is sent only by an object that still owns the session and has not left already;
    // release_reach runs in either case.
    if (live_ && !left_) broadcast(LeaveMessage{core_.local_slot, static_cast<std::uint8_t>(DropReason::Graceful)});
    release_reach();
}

void UdpSession::set_name(std::string_view name) { core_.name = cut_name(name); }

void UdpSession::send_counted(const SocketAddress& to, std::span<const std::uint8_t> bytes) {
    core_.bytes_sent += bytes.size();
    core_.packets_sent += 1;
    core_.endpoint.send_to(to, bytes);
}

void UdpSession::send_message(const SocketAddress& to, const Message& message) {
    // scratch_ is reused by every message, so its bytes have to be sent before anything else is
    // encoded.
    encode_message(message, scratch_);
    send_counted(to, scratch_);
}

void UdpSession::broadcast(const Message& message) {
    if (const JoinerRole* joiner = core_.joiner()) {
        send_message(joiner->host_address, message);
        return;
    }
    // Encoded once, since every peer gets the same bytes. The joiner case has returned above, so
    // the host role can be dereferenced.
    encode_message(message, scratch_);
    for (const PeerRecord& peer : core_.host()->peers) {
        if (!peer.connected) continue;
        core_.bytes_sent += scratch_.size();
        core_.packets_sent += 1;
        core_.endpoint.send_to(peer.address, scratch_);
    }
}

RosterMessage UdpSession::roster_message() const {
    std::uint16_t mask = 0;
    for (std::size_t s = 0; s < SLOT_COUNT; ++s) {
        // Bit s stands for slot s: with slots 0, 1 and 3 present the mask is 0b1011.
        if (core_.present[s]) mask = static_cast<std::uint16_t>(mask | 1u << s);
    }
    return RosterMessage{mask};
}

void UdpSession::broadcast_roster() { broadcast(roster_message()); }

std::vector<SessionPlayer> UdpSession::roster() const {
    std::vector<SessionPlayer> entries{{core_.name, core_.local_slot}};
    if (const HostRole* host = core_.host()) {
        for (const PeerRecord& peer : host->peers) {
            if (peer.connected) entries.push_back({peer.name, peer.slot});
        }
    } else if (const JoinerRole* joiner = core_.joiner(); joiner->host_peer) {
        // A joiner keeps a record of the host only, so its list never exceeds two entries; other
        // joiners reach it just as bits of the roster mask.
        entries.push_back({joiner->host_peer->name, 0});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const SessionPlayer& a, const SessionPlayer& b) { return a.slot < b.slot; });
    return entries;
}

void UdpSession::drop_slot(std::uint8_t slot, std::string_view name, DropReason reason, SessionEvents& events) {
    // Slot 0 is the host's own and cannot be dropped.
    if (slot == 0 || slot >= SLOT_COUNT) return;
    const bool either = core_.consumed_tick || core_.complete_tick;
    // Until a tick has been consumed or completed there is no current tick to count from, so the
    // slot ends at the start tick.
    const std::uint32_t next_tick = either ? core_.current_tick() + 1 : core_.start_tick;
    if (core_.pending_resync && core_.pending_resync->slot == slot) {
        // A peer that gives up because its replay of the log did not reach
        // this machine's hash leaves the desync as it was: it is reported.
        if (reason == DropReason::JoinVerifyFailed)
            events.emplace_back(SessionEvent::DesyncUnrepaired{core_.pending_resync->tick});
        core_.pending_resync.reset();
    }
    // last_tick is the first tick the slot no longer plays. At current tick 120 it becomes 121:
    // inputs up to 120 stay and later ones are erased below. A late joiner whose first tick is 140
    // gets 140, so the range never turns negative. A slot no longer present keeps the bound from
    // its earlier drop.
    if (core_.present[slot]) core_.last_tick[slot] = std::max(next_tick, core_.first_tick[slot]);
    const std::uint32_t last = core_.last_tick[slot];
    std::erase_if(core_.inputs[slot], [last](const auto& entry) { return entry.first >= last; });
    core_.slot_names[slot] = cut_name(name);
    core_.present[slot] = false;

    // Here one departure ends the match for everybody, so no PeerLeft event, roster or repeated
    // notice follows.
    if (core_.config.end_on_leave) {
        core_.match_ended = true;
        events.emplace_back(SessionEvent::MatchEnded{DropReason::MatchEnded});
        broadcast(LeaveMessage{0, static_cast<std::uint8_t>(DropReason::MatchEnded)});
        return;
    }
    events.emplace_back(SessionEvent::PeerLeft{slot, reason});
    const LeaveMessage leave{slot, static_cast<std::uint8_t>(reason)};
    broadcast(leave);
    broadcast_roster();
    // Peers that lose the first notice still learn of the drop from a repeat.
    core_.repeats.push_back({leave, core_.now_ms + 2 * core_.config.peer_timeout_ms});
}

SocketAddress UdpSession::host_address() const {
    if (const JoinerRole* joiner = core_.joiner()) return joiner->host_address;
    // A host has no remote host to name; the loopback address with port 0 only fills the return
    // value.
    return SocketAddress::from_ipv4({127, 0, 0, 1}, 0);
}

}  // namespace gw::net
