// The lobby page's traffic of a session: the set-up, the published lobby
// state and the clients' row changes go out through `broadcast`, so a
// joiner speaks to its host and a host to every connected peer. Received
// ones are taken by the poll's lobby dispatch.
#include <algorithm>

#include "net/udp_session.hpp"

namespace gw::net {

namespace {

// A lobby payload: the kind byte and the record.
LobbyMessage lobby_payload(std::uint8_t kind, std::span<const std::uint8_t> record) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(1 + record.size());
    bytes.push_back(kind);
    bytes.insert(bytes.end(), record.begin(), record.end());
    return LobbyMessage{std::move(bytes)};
}

}  // namespace

void UdpSession::set_lobby_setup(const LobbySetup& setup) {
    lobby_setup_ = setup;
    const std::array<std::uint8_t, LOBBY_SETUP_SIZE> bytes = encode_lobby_setup(setup);
    broadcast(LobbyMessage{std::vector<std::uint8_t>(bytes.begin(), bytes.end())});
}

void UdpSession::publish_lobby_state(const LobbyState& state) {
    lobby_state_ = state;
    broadcast(lobby_payload(LOBBY_STATE_KIND, encode_lobby_state(state)));
}

void UdpSession::send_lobby_event(const LobbyEvent& event) {
    broadcast(lobby_payload(LOBBY_EVENT_KIND, encode_lobby_event(event)));
}

std::optional<LobbyEvent> UdpSession::next_lobby_event() {
    if (lobby_events_.empty()) return std::nullopt;
    const LobbyEvent event = lobby_events_.front();
    lobby_events_.pop_front();
    return event;
}

void UdpSession::set_listing(std::string_view game_name, std::uint32_t map, std::uint32_t scenario,
                             std::uint8_t players) {
    OwnLobbyEntry entry;
    entry.game_name = std::string(game_name);
    const std::vector<SessionPlayer> players_now = roster();
    const auto own = std::find_if(players_now.begin(), players_now.end(),
                                  [&](const SessionPlayer& p) { return p.slot == core_.local_slot; });
    if (own != players_now.end()) entry.host_name = own->name;
    entry.map = map;
    entry.scenario = scenario;
    entry.build = core_.config.build;
    entry.protocol_version = core_.config.protocol;
    entry.port = core_.endpoint.local_addr().port();
    entry.running = match_start_.has_value();
    entry.players = players;
    own_lobby_entry_ = std::move(entry);
}

void UdpSession::set_lan_search(bool on, std::uint32_t seed) {
    if (!on) {
        lan_discovery_.reset();
        lobby_list_state_.reset();
        return;
    }
    if (!lan_discovery_) {
        lan_discovery_ = LanDiscovery::new_search(seed);
        if (reach_settings_) lan_discovery_->directory = reach_settings_->lobby_server;
    }
    if (lobby_service_ && !lobby_list_state_) {
        lobby_list_state_ = LobbyListState{};
        lobby_list_state_->base_url = *lobby_service_;
        lobby_list_state_->version = lobby_version_text();
    }
}

std::vector<LanGame> UdpSession::lan_games() const {
    std::vector<LanGame> games;
    if (!lan_discovery_) return games;
    for (const FoundGame& found : lan_discovery_->list()) games.push_back(lan_game(found));
    return games;
}

}  // namespace gw::net
