// Joining a host: the typed target read as an address or a join code, and
// a client endpoint opened towards it. The hellos themselves go out from
// the poll until the host answers.
#include <variant>

#include "net/join_code.hpp"
#include "net/udp_session.hpp"

namespace gw::net {

namespace {
constexpr std::string_view NO_LOBBY_SERVER = "no lobby server set";
constexpr std::string_view NO_LOBBY_SERVER_STATUS = "No lobby server is set - 4-character codes need one (net.txt)";
}  // namespace

std::expected<void, std::string> UdpSession::join(std::string_view target) {
    const JoinTarget parsed = parse_join_target(target);
    if (const auto* error = std::get_if<JoinCodeError>(&parsed)) return std::unexpected(join_code_error_text(*error));
    if (std::holds_alternative<ShortCode>(parsed)) {
        // Short codes are resolved by a lobby server, and none can be set yet.
        status_ = std::string(NO_LOBBY_SERVER_STATUS);
        return std::unexpected(std::string(NO_LOBBY_SERVER));
    }
    SocketAddress address;
    if (const auto* code = std::get_if<JoinCode>(&parsed))
        address = SocketAddress::from_ipv4(code->address, code->port);
    else
        address = SocketAddress::from_ipv4(std::get<JoinAddress>(parsed).address, std::get<JoinAddress>(parsed).port);
    return open_client(address);
}

}  // namespace gw::net
