// The openers that give a session its endpoint and role (bound, hosting,
// dialling one host, parked on loopback), and the host's start of a match:
// the settings, the seed and the go signal to every peer, the first input
// delay from the round trips measured in the lobby, and the match start
// message kept for repeating.
#include <fmt/core.h>

#include "net/adaptive_delay.hpp"
#include "net/udp_session.hpp"
#include "platform/thread.hpp"

namespace gw::net {

namespace {
// How long the match start message is sent again.
constexpr std::uint64_t MATCH_START_WINDOW_MS = 2000;
constexpr std::uint32_t FIRST_EVALUATION_TICK = 30;

// What a new core holds until a match is started.
MatchSettings placeholder_settings() {
    MatchSettings s;
    s.slots.fill(MatchSlot{"", 0, 0, 0, 1});
    s.bot_profiles.clear();
    s.enabled = 1;
    s.score_limit = 20;
    s.duration = 600;
    s.humans = 1;
    s.locational_damage = 1;
    s.scenario = 0;
    s.human_count = 0;
    s.player_overlay = 0;
    return s;
}

SessionCore host_core(NetSocket endpoint) {
    return SessionCore::create(std::move(endpoint), SessionConfig::defaults(), placeholder_settings());
}

}  // namespace

std::expected<UdpSession, std::string> UdpSession::bind(std::uint16_t port, SessionClock clock) {
    std::expected<NetSocket, IoError> endpoint = NetSocket::bind(fmt::format("0.0.0.0:{}", port));
    if (!endpoint) return std::unexpected(fmt::format("bind {}: {}", port, endpoint.error().text));
    UdpSession session(host_core(std::move(*endpoint)), std::move(clock));
    // Bound is not hosting: nobody is admitted until `host` runs.
    session.hosting_ = false;
    session.reset_clock_origin();
    return session;
}

void UdpSession::open_loopback() {
    std::expected<NetSocket, IoError> endpoint = NetSocket::bind("127.0.0.1:0");
    if (!endpoint) return;
    std::string name = std::move(core_.name);
    core_ = host_core(std::move(*endpoint));
    core_.name = std::move(name);
    read_clock();
}

void UdpSession::take_role(SessionCore core, bool hosting) {
    std::string name = std::move(core_.name);
    core_ = std::move(core);
    core_.name = std::move(name);
    hosting_ = hosting;
    reset_clock_origin();
    release_reach();
    reset_role();
}

// The role state a new host or client starts from.
void UdpSession::reset_role() {
    match_start_.reset();
    refused_ = false;
    host_lost_ = false;
    host_left_ = false;
    left_ = false;
    mp_events_.clear();
    pending_lobby_.reset();
    status_.clear();
}

std::expected<void, std::string> UdpSession::host(std::uint16_t port) {
    open_loopback();
    std::expected<NetSocket, IoError> endpoint = NetSocket::bind(fmt::format("0.0.0.0:{}", port));
    if (!endpoint) return std::unexpected(fmt::format("bind {}: {}", port, endpoint.error().text));
    take_role(host_core(std::move(*endpoint)), true);
    // A new hosting registers afresh and lists itself on its first poll; the
    // next registration time stays, against a clock that starts again.
    registration_.reset();
    lobby_host_.reset();
    next_listing_ms_ = 0;
    lobby_list_state_.reset();
    server_lookup_.reset();
    code_lookup_.reset();
    if (reach_settings_) {
        // The wall clock seeds the STUN transaction ids.
        host_reach_ = HostReach::create(*reach_settings_, core_.endpoint.local_addr().port(), clock_.wall_seed());
    }
    return {};
}

void UdpSession::release_reach() {
    if (std::unique_ptr<HostReach> host = std::move(host_reach_)) {
        // A thread that cannot start leaves the state to be dropped here.
        (void)platform::spawn_detached("gw-reach-drop", [host = std::move(host)] mutable { host.reset(); });
    }
    join_reach_.reset();
}

std::expected<void, std::string> UdpSession::open_client(const SocketAddress& address) {
    std::expected<NetSocket, IoError> endpoint = NetSocket::bind("0.0.0.0:0");
    if (!endpoint) return std::unexpected(endpoint.error().text);
    take_role(SessionCore::create_client(std::move(*endpoint), SessionConfig::defaults(), address), false);
    // A dial ends any look-up still running.
    server_lookup_.reset();
    code_lookup_.reset();
    return {};
}

void UdpSession::start_match(const MatchStart& match) {
    if (!hosting_ || left_) return;
    HostRole* host = core_.host();
    // A match already running keeps its settings, its clock and its delay.
    if (host != nullptr && !core_.started) {
        host->settings = match_settings_from_start(match);
        host->seed = match.match_seed;
        core_.started = true;
        core_.start_tick = 0;
        std::vector<std::size_t> connected;
        for (std::size_t i = 0; i < host->peers.size(); ++i) {
            PeerRecord& peer = host->peers[i];
            if (!peer.connected) continue;
            peer.playing = true;
            peer.highest_received_ms = core_.now_ms;
            connected.push_back(i);
        }
        if (core_.config.adaptive_delay) {
            const std::optional<double> worst = worst_round_trip(host->peers);
            const std::uint32_t delay = worst ? delay_for_round_trip(*worst, core_.config) : core_.config.input_delay;
            core_.delay_schedule = {DelayChange{0, delay}};
            core_.next_delay_evaluation = FIRST_EVALUATION_TICK;
        }
        for (const std::size_t i : connected) {
            PeerRecord& peer = host->peers[i];
            send_message(peer.address, GoMessage{0});
            peer.last_go_ms = core_.now_ms;
        }
    }

    match_start_ = match;
    mp_events_.emplace_back(MatchStarting{match});
    const auto record = write_match_settings_record(match_settings_from_start(match), match.match_seed);
    std::vector<std::uint8_t> bytes(record.begin(), record.end());
    broadcast(LobbyMessage{bytes});
    const std::uint64_t now_ms = session_time_ms();
    pending_lobby_ =
        PendingLobbyMessage{std::move(bytes), now_ms + MATCH_START_REPEAT_MS, now_ms + MATCH_START_WINDOW_MS};
}

}  // namespace gw::net
