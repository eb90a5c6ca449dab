// The session's per-frame step. Everything time-driven runs here in one
// fixed order, at one time read at the start; what happened is translated
// into the front end's events at the end.
#include <algorithm>
#include <type_traits>
#include <variant>

#include <fmt/core.h>

#include "core/diag.hpp"
#include "net/debrief_report.hpp"
#include "net/match_settings.hpp"
#include "net/udp_session.hpp"
#include "net/wire.hpp"

namespace gw::net {

namespace {

// A playing peer whose input ticks stop advancing this long is dropped.
constexpr std::uint64_t STUCK_PEER_MS = 30000;
// The lobby payloads of the match itself; the lobby page's are the lobby's.
constexpr std::uint8_t LOBBY_MATCH_START = 1;

const char* refusal_word(std::uint8_t reason) {
    switch (reason) {
        case 0: return "Version";
        case 1: return "Build";
        case 2: return "Started";
        default: return "Full";
    }
}

}  // namespace

void UdpSession::poll() {
    // 1. The time of this poll.
    read_clock();
    const std::uint64_t now = core_.now_ms;
    SessionEvents events;

    // 2. The LAN search, on its own socket.
    if (lan_discovery_) lan_discovery_->poll(now);

    // 3. The previous poll's set-aside datagrams live through this poll.
    const std::deque<SetAside> previous = std::exchange(core_.set_aside, {});

    // 4. The browsed lobby list: a reply taken, the next request when due.
    if (lobby_list_state_) lobby_client_.list(*lobby_list_state_, now);

    // 5. A host's announcements: lobby server, LAN answers, lobby service.
    announce(now, previous);

    // 6, 7. The short-code look-ups, and the dial of what they found.
    lookup_steps(previous);

    // 8. Reachability: the previous poll's set-aside datagrams offered to the
    // host's responder, then to the joiner's probe (probes and STUN answers
    // come to the game port), then their steps, whose datagrams are sent
    // through the session's endpoint and counted.
    if (host_reach_ || join_reach_) {
        classify_set_aside(host_reach_.get(), join_reach_.get(), previous);
        const ReachSend send = [this](const SocketAddress& to, std::span<const std::uint8_t> bytes) {
            send_counted(to, bytes);
        };
        if (host_reach_) host_reach_->step(now, send);
        if (join_reach_) join_reach_->step(now, send);
    }

    // 9. A host found on this machine's own network is dialled there instead.
    same_network_redial();

    // 10. The reach advice, logged when it changes.
    log_reach_line();

    // 11. The host's match start message, again until its deadline.
    repeat_match_start(now);

    // 12. Receive.
    if (!core_.first_poll_done) {
        core_.first_poll_done = true;
        events.emplace_back(SessionEvent::FirstPoll{});
    }
    receive_step(events);

    // 13. A joiner says hello until the host accepts it (or refuses it).
    if (JoinerRole* joiner = core_.joiner();
        joiner != nullptr && !joiner->accepted && !left_ && now >= joiner->next_hello_ms) {
        send_message(joiner->host_address, HelloMessage{core_.config.protocol, core_.config.build, core_.name});
        joiner->next_hello_ms = now + std::max<std::uint64_t>(core_.config.hello_interval_ms, 1);
    }

    // 14, 15. The delay schedule and the exchange.
    adapt_input_delay();
    exchange_inputs(now);

    // 16, 17. A joiner's join-ready and resync requests.
    join_ready_step();
    resync_step(events);

    // 18. Time-outs.
    const std::uint64_t timeout = core_.config.peer_timeout_ms;
    if (timeout != 0) {
        if (HostRole* host = core_.host()) {
            const std::uint32_t current = core_.current_tick();
            for (PeerRecord& peer : host->peers) {
                if (peer.connected && peer.join_tick && !peer.playing && current >= *peer.join_tick) {
                    peer.playing = true;
                    peer.highest_received_ms = now;
                }
            }
            std::vector<PeerRecord> removed;
            std::erase_if(host->peers, [&](PeerRecord& peer) {
                if (!peer.connected) return false;
                const bool silent = now - std::min(now, peer.last_heard) > timeout;
                const bool stuck =
                    core_.started && peer.playing && now - std::min(now, peer.highest_received_ms) > STUCK_PEER_MS;
                if (!silent && !stuck) return false;
                removed.push_back(std::move(peer));
                return true;
            });
            for (const PeerRecord& peer : removed) drop_slot(peer.slot, peer.name, DropReason::Timeout, events);
        } else if (const JoinerRole* joiner = core_.joiner();
                   joiner != nullptr && !host_lost_ && !host_left_ && !core_.host_left_reported) {
            const bool silent = joiner->host_peer && now - std::min(now, joiner->host_peer->last_heard) > timeout;
            const bool frozen = core_.started && joiner->accepted && core_.consumed_tick &&
                                now - std::min(now, core_.consumed_advanced_ms) > 2 * timeout;
            if (silent || frozen) events.emplace_back(SessionEvent::HostLost{});
        }
    }

    // 19. The state-hash comparison, then the game's stall notes.
    compare_hashes(events);
    if (std::optional<StallRecord> stall = std::exchange(core_.stall, std::nullopt))
        events.emplace_back(SessionEvent::Stalled{stall->tick, std::move(stall->slots)});
    if (std::optional<std::uint32_t> resumed = std::exchange(core_.resume_tick, std::nullopt))
        events.emplace_back(SessionEvent::Resumed{*resumed});

    // 20. Pruning.
    prune_history();

    // 21. Translation.
    translate(events);
}

void UdpSession::translate(SessionEvents& events) {
    for (SessionEvent& event : events) {
        std::visit(
            [this]<class E>(E& e) {
                if constexpr (std::is_same_v<E, SessionEvent::PeerJoined>) {
                    mp_events_.emplace_back(AgentJoined{e.slot});
                } else if constexpr (std::is_same_v<E, SessionEvent::Refused>) {
                    diag_text(fmt::format("[net] refused by the host: {}\n", refusal_word(e.reason)));
                    refused_ = true;
                    mp_events_.emplace_back(Refused{});
                } else if constexpr (std::is_same_v<E, SessionEvent::HashMismatch>) {
                    mp_events_.emplace_back(StateDesync{e.tick, e.local_hash, e.remote_hash, e.slot});
                } else if constexpr (std::is_same_v<E, SessionEvent::DesyncUnrepaired>) {
                    mp_events_.emplace_back(DesyncDetected{e.tick});
                } else if constexpr (std::is_same_v<E, SessionEvent::HashComponents>) {
                    mp_events_.emplace_back(HashComponentsReceived{ComponentHashMessage{e.tick, e.hashes}, e.slot});
                } else if constexpr (std::is_same_v<E, SessionEvent::HashDetail>) {
                    mp_events_.emplace_back(
                        HashDetailReceived{HashDetailMessage{std::move(e.values), e.tick, e.component}, e.slot});
                } else if constexpr (std::is_same_v<E, SessionEvent::PeerLeft>) {
                    mp_events_.emplace_back(
                        PlayerGone{e.slot, e.reason == DropReason::Graceful ? GoneHow::Left : GoneHow::TimedOut});
                } else if constexpr (std::is_same_v<E, SessionEvent::HostLost>) {
                    host_lost_ = true;
                    mp_events_.emplace_back(LostConnection{});
                } else if constexpr (std::is_same_v<E, SessionEvent::HostLeft>) {
                    host_left_ = true;
                    mp_events_.emplace_back(HostLeft{});
                } else if constexpr (std::is_same_v<E, SessionEvent::LobbyData>) {
                    dispatch_lobby(e.payload, e.slot);
                } else if constexpr (std::is_same_v<E, SessionEvent::PeerCatchingUp>) {
                    mp_events_.emplace_back(ServingRunLog{e.slot});
                } else if constexpr (std::is_same_v<E, SessionEvent::CatchUpReady>) {
                    mp_events_.emplace_back(LateJoinHandover{e.local_slot, e.target_tick,
                                                             match_start_from_settings(e.settings.settings, e.settings.seed),
                                                             std::move(e.rows), core_.late_joins, e.base_tick, e.hash});
                } else if constexpr (std::is_same_v<E, SessionEvent::SlotJoins>) {
                    mp_events_.emplace_back(LateJoinerArms{e.slot, e.tick});
                }
                // The others are the session's own and end here.
            },
            event.value);
    }
}

void UdpSession::dispatch_lobby(std::span<const std::uint8_t> payload, std::uint8_t sender_slot) {
    if (payload.empty()) return;
    const std::uint8_t kind = payload[0];
    if (kind == LOBBY_SETUP_KIND) {
        // A payload too short to read clears the held set-up.
        lobby_setup_ = decode_lobby_setup(payload);
    } else if (kind == LOBBY_MATCH_START) {
        // Only the host starts a match: a joiner's start reaching the host is dropped.
        if (core_.joiner() == nullptr || match_start_) return;
        const std::optional<AcceptedSettings> read = read_match_settings_record(payload);
        if (!read) return;
        match_start_ = match_start_from_settings(read->settings, read->seed);
        mp_events_.emplace_back(MatchStarting{*match_start_});
    } else if (kind == LOBBY_STATE_KIND) {
        // Only the host publishes the page; a joiner hears nobody else, so a
        // state reaching a host is a peer's forgery.
        if (core_.joiner() == nullptr) return;
        if (std::optional<LobbyState> state = decode_lobby_state(payload.subspan(1))) lobby_state_ = std::move(*state);
    } else if (kind == LOBBY_EVENT_KIND) {
        // A client changes its own row only: an event naming another slot is
        // dropped, and a host sends none.
        if (core_.host() == nullptr) return;
        const std::optional<LobbyEvent> event = decode_lobby_event(payload.subspan(1));
        if (event && event->slot() == sender_slot) lobby_events_.push_back(*event);
    } else if (kind == DEBRIEF_REPORT_KIND) {
        // A peer's report shorter than the layout is dropped.
        if (const std::optional<DebriefReport> report = decode_debrief_report(payload))
            mp_events_.emplace_back(DebriefingReached{sender_slot, report->tick, report->board_hash});
    }
}

std::array<std::uint8_t, SLOT_COUNT> UdpSession::peer_table() const {
    std::array<std::uint8_t, SLOT_COUNT> table{};
    if (const HostRole* host = core_.host()) {
        for (const PeerRecord& peer : host->peers)
            if (peer.connected && peer.slot < SLOT_COUNT) table[peer.slot] = 1;
    } else if (core_.joiner()->accepted) {
        table[0] = 1;
    }
    return table;
}

std::vector<InputRecord> UdpSession::queued_local_inputs(std::uint32_t from) const {
    std::vector<InputRecord> out;
    const SlotInputs& table = core_.inputs[core_.local_slot];
    for (std::uint32_t t = from;; ++t) {
        const auto found = table.find(t);
        if (found == table.end()) break;
        out.push_back(found->second);
    }
    return out;
}

}  // namespace gw::net
