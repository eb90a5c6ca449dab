// What a hosting session does every frame to stay findable while it hosts,
// before and during play, until it leaves: it registers its game with the
// lobby server for a short code, answers LAN searches, keeps its lobby
// service listing fresh, and repeats the match start to the joined players
// for the first two seconds.
#include <fmt/core.h>

#include "net/local_address.hpp"
#include "net/udp_session.hpp"

namespace gw::net {

namespace {

// How often the host registers with the lobby server; each answer keeps its
// code for three rounds.
constexpr std::uint64_t REGISTRATION_INTERVAL_MS = 5000;
// How often the lobby service hears the listing again.
constexpr std::uint64_t LISTING_INTERVAL_MS = 30'000;

}  // namespace

void UdpSession::announce(std::uint64_t now, const std::deque<SetAside>& previous) {
    if (!hosting_ || left_) return;
    const std::uint16_t local_port = core_.endpoint.local_addr().port();

    // The lobby server: a registration every 5 s, with the LAN address when
    // the outward interface is known.
    if (reach_settings_ && own_lobby_entry_ && reach_settings_->lobby_server && now >= next_registration_ms_) {
        next_registration_ms_ = now + REGISTRATION_INTERVAL_MS;
        std::optional<SocketAddress> lan;
        if (const std::optional<Ipv4> probe = interface_probe_()) lan = SocketAddress::from_ipv4(*probe, local_port);
        if (!registration_) registration_ = LobbyServerRegistration{clock_.wall_nonce(), {}, false, 0};
        const std::vector<std::uint8_t> bytes = registration_->datagram(*own_lobby_entry_, lan);
        send_counted(*reach_settings_->lobby_server, bytes);
    }

    // The entry says what runs now; LAN queries set aside last frame are
    // answered, and each datagram is offered to the registration's check.
    if (own_lobby_entry_) {
        own_lobby_entry_->running = match_start_.has_value();
        own_lobby_entry_->port = local_port;
        for (const SetAside& datagram : previous) {
            if (const std::optional<std::vector<std::uint8_t>> beacon =
                    answer_lan_query(datagram.bytes, *own_lobby_entry_)) {
                send_counted(datagram.from, *beacon);
            }
            if (registration_) (void)registration_->accept(datagram.bytes, now);
        }
    }

    // The lobby service: the listing rebuilt every 30 s with the public port
    // the reach state learnt, and the publishing stepped every frame.
    if (!lobby_service_) return;
    if (own_lobby_entry_ && now >= next_listing_ms_) {
        next_listing_ms_ = now + LISTING_INTERVAL_MS;
        LobbyListing listing;
        listing.version = lobby_version_text();
        listing.name = own_lobby_entry_->game_name;
        listing.map = own_lobby_entry_->map;
        listing.scenario = own_lobby_entry_->scenario;
        listing.players = own_lobby_entry_->players;
        listing.max = own_lobby_entry_->max_players;
        if (const std::optional<Ipv4> probe = interface_probe_())
            listing.lan = fmt::format("{}.{}.{}.{}:{}", (*probe)[0], (*probe)[1], (*probe)[2], (*probe)[3], local_port);
        const std::optional<SocketAddress> public_endpoint =
            host_reach_ ? host_reach_->public_endpoint() : std::optional<SocketAddress>{};
        listing.port = public_endpoint ? public_endpoint->port() : local_port;
        listing.is_public = public_listing_;
        if (!lobby_host_) {
            lobby_host_.emplace();
            lobby_host_->base_url = *lobby_service_;
        }
        lobby_host_->set_listing(std::move(listing));
    }
    if (lobby_host_) lobby_client_.host(*lobby_host_, now);
}

void UdpSession::repeat_match_start(std::uint64_t now) {
    if (!hosting_ || left_ || !pending_lobby_) return;
    std::optional<std::vector<std::uint8_t>> copy;
    if (now >= pending_lobby_->next_send_ms) {
        copy = pending_lobby_->bytes;
        pending_lobby_->next_send_ms = now + MATCH_START_REPEAT_MS;
    }
    // The copy taken at the deadline still goes out.
    if (now >= pending_lobby_->deadline_ms) pending_lobby_.reset();
    if (copy) broadcast(LobbyMessage{std::move(*copy)});
}

}  // namespace gw::net
