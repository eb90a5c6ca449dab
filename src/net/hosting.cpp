// The host's start of a match: the settings, the seed and the go signal to
// every peer, the first input delay from the round trips measured in the
// lobby, and the match start message kept for repeating.
#include "net/adaptive_delay.hpp"
#include "net/udp_session.hpp"

namespace gw::net {

namespace {
// How often and how long the match start message is sent again.
constexpr std::uint64_t MATCH_START_REPEAT_MS = 67;
constexpr std::uint64_t MATCH_START_WINDOW_MS = 2000;
constexpr std::uint32_t FIRST_EVALUATION_TICK = 30;
}  // namespace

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
            const std::uint32_t delay =
                worst ? delay_for_round_trip(*worst, core_.config) : core_.config.input_delay;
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
    const std::uint64_t now_ms = clock_.monotonic();
    pending_lobby_ = PendingLobbyMessage{std::move(bytes), now_ms + MATCH_START_REPEAT_MS,
                                         now_ms + MATCH_START_WINDOW_MS};
}

}  // namespace gw::net
