// Joining a host: the typed target read as an address, a join code or a
// four-character short code. An address is dialled at once; a short code is
// looked up on the lobby service or the lobby server first, and the poll
// dials what the look-up found. A joiner behind the same router as its host
// finds it with a search on its own network and dials its LAN address
// instead, once. The hellos themselves go out from the poll until the host
// answers.
#include <variant>

#include <fmt/core.h>

#include "core/diag.hpp"
#include "net/join_code.hpp"
#include "net/udp_session.hpp"

namespace gw::net {

namespace {
constexpr std::string_view NO_LOBBY_SERVER = "no lobby server set";
constexpr std::string_view NO_LOBBY_SERVER_STATUS = "No lobby server is set - 4-character codes need one (net.txt)";

std::string lookup_failure_status(LookupFailure failure, const ShortCode& code) {
    switch (failure) {
        case LookupFailure::NotFound:
            return fmt::format("Code \"{}\" was not found on the lobby server", short_code_text(code));
        case LookupFailure::RateLimited: return "The lobby server rate-limited lookups - wait a moment";
        case LookupFailure::NoAnswer:
        case LookupFailure::Unsupported: break;
    }
    return "The lobby server did not answer - an older gw-lobbyd without short codes?";
}
}  // namespace

std::expected<void, std::string> UdpSession::join(std::string_view target) {
    const JoinTarget parsed = parse_join_target(target);
    if (const auto* error = std::get_if<JoinCodeError>(&parsed)) return std::unexpected(join_code_error_text(*error));
    if (const auto* code = std::get_if<ShortCode>(&parsed)) {
        const std::string text = short_code_text(*code);
        if (lobby_service_) {
            status_ = fmt::format("Looking up {} on the lobby service...", text);
            code_lookup_ = CodeLookupState::new_lookup(*lobby_service_, text);
            return {};
        }
        if (!reach_settings_ || !reach_settings_->lobby_server) {
            status_ = std::string(NO_LOBBY_SERVER_STATUS);
            return std::unexpected(std::string(NO_LOBBY_SERVER));
        }
        status_ = fmt::format("Looking up {} on the lobby server...", text);
        server_lookup_.emplace(*reach_settings_->lobby_server, *code, clock_.wall_nonce());
        return {};
    }
    SocketAddress address;
    if (const auto* code = std::get_if<JoinCode>(&parsed))
        address = SocketAddress::from_ipv4(code->address, code->port);
    else
        address = SocketAddress::from_ipv4(std::get<JoinAddress>(parsed).address, std::get<JoinAddress>(parsed).port);
    if (std::expected<void, std::string> opened = open_client(address); !opened) return opened;
    start_join_reach(target, std::nullopt);
    return {};
}

void UdpSession::start_join_reach(std::string_view target, const std::optional<SocketAddress>& host_lan) {
    if (!reach_settings_) return;
    join_reach_.reset();
    join_reach_ = JoinReach::create(target, *reach_settings_, clock_.wall_seed());
    if (host_lan) join_reach_->set_host_lan(*host_lan);
}

std::optional<std::string> UdpSession::own_roster_name() const {
    for (const SessionPlayer& player : roster())
        if (player.slot == core_.local_slot) return player.name;
    return std::nullopt;
}

void UdpSession::dial_found(std::string_view code, const SocketAddress& host,
                            const std::optional<SocketAddress>& host_lan) {
    const std::optional<std::string> name = own_roster_name();
    if (std::expected<void, std::string> opened = open_client(host); !opened) {
        diag_text(fmt::format("[net] code {}: dial failed: {}\n", code, opened.error()));
        status_ = "Could not open a socket to dial the host";
        return;
    }
    if (name) set_name(*name);
    start_join_reach(host.text(), host_lan);
    status_.clear();
}

void UdpSession::lookup_steps(const std::deque<SetAside>& previous) {
    // 6. The lobby server's answer, or the next request. The look-up is out
    // of the session while it runs, so a dial can replace the session freely.
    if (std::optional<LobbyServerLookup> lookup = std::exchange(server_lookup_, std::nullopt)) {
        // Only a waiting look-up is kept between polls.
        ShortCode code{};
        if (const auto* waiting = std::get_if<LookupWaiting>(&lookup->state)) code = waiting->code;
        for (const SetAside& datagram : previous) (void)lookup->accept(datagram.from, datagram.bytes);
        lookup->step(core_.now_ms, [this](const SocketAddress& to, std::span<const std::uint8_t> bytes) {
            send_counted(to, bytes);
        });
        if (std::holds_alternative<LookupWaiting>(lookup->state)) {
            server_lookup_ = std::move(lookup);
        } else if (const auto* failure = std::get_if<LookupFailure>(&lookup->state)) {
            diag_text(
                fmt::format("[net] code {}: lookup failed: {}\n", short_code_text(code), lookup_failure_text(*failure)));
            status_ = lookup_failure_status(*failure, code);
        } else {
            const LookupFound found = std::get<LookupFound>(std::move(lookup->state));
            diag_text(fmt::format("[net] code {}: the server knows {}\n", short_code_text(code),
                                  found.public_address.text()));
            dial_found(short_code_text(code), found.public_address, found.lan_address);
        }
    }

    // 7. The lobby service's answer.
    if (std::optional<CodeLookupState> lookup = std::exchange(code_lookup_, std::nullopt)) {
        lobby_client_.lookup_code(*lookup);
        if (!lookup->outcome) {
            code_lookup_ = std::move(lookup);
        } else if (!*lookup->outcome && lookup->outcome->error() == CodeLookupError::ServiceUnreachable) {
            diag_text(fmt::format("[net] code {}: the service is unreachable\n", lookup->code));
            status_ = "The lobby service is unreachable - check lobby_service in net.txt";
        } else if (!*lookup->outcome) {
            diag_text(fmt::format("[net] code {}: not found on the service\n", lookup->code));
            status_ = fmt::format("Code {} was not found", lookup->code);
        } else {
            const CodeLookupReply& reply = lookup->outcome->value();
            diag_text(fmt::format("[net] code {}: the service knows {}\n", lookup->code, reply.public_addr.text()));
            dial_found(lookup->code, reply.public_addr, reply.lan_addr);
        }
    }
}

void UdpSession::same_network_redial() {
    if (core_.local_slot != 0 || match_start_ || !join_reach_ || join_reach_->redial_done()) return;
    const std::optional<SocketAddress> answering = join_reach_->answering();
    if (!answering) return;
    join_reach_->mark_redial_done();
    diag_text(fmt::format("[net] same network: dialing the host's LAN address {}\n", answering->text()));
    const std::optional<std::string> name = own_roster_name();
    std::expected<NetSocket, IoError> endpoint = NetSocket::bind("0.0.0.0:0");
    // Without a socket the join goes on at the public address.
    if (!endpoint) return;
    // Only the core changes: the look-ups, the reach states and the status
    // stay, and the session's clock runs on.
    core_ = SessionCore::create_client(std::move(*endpoint), SessionConfig::defaults(), *answering);
    read_clock();
    if (name) set_name(*name);
}

}  // namespace gw::net
