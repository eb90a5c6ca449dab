#include "net/net_settings.hpp"

#include <algorithm>

#include "core/text.hpp"

// Set by the packager; the test builds leave both empty, so no test can
// reach an outside host by default.
#ifndef GW_DEFAULT_STUN_SERVERS
#define GW_DEFAULT_STUN_SERVERS ""
#endif
#ifndef GW_DEFAULT_LOBBY_SERVICE
#define GW_DEFAULT_LOBBY_SERVICE ""
#endif

namespace gw::net {

namespace {

// The pieces of a comma-separated list, trimmed, empty ones dropped.
std::vector<std::string> server_list(std::string_view text) {
    std::vector<std::string> out;
    while (true) {
        const std::size_t comma = text.find(',');
        const std::string_view piece = trim_white_space(text.substr(0, comma));
        if (!piece.empty()) out.emplace_back(piece);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return out;
}

std::string_view without_quotes(std::string_view s) {
    while (!s.empty() && s.front() == '"') s.remove_prefix(1);
    while (!s.empty() && s.back() == '"') s.remove_suffix(1);
    return s;
}

std::optional<SocketAddress> lobby_server_address(std::string_view text, const HostResolver& resolve) {
    if (text.empty()) return std::nullopt;
    std::string target(text);
    if (target.find(':') == std::string::npos) target += ":" + std::to_string(LOBBY_SERVER_PORT);
    // A typed address costs no look-up; an IPv6 one is not used.
    if (const std::optional<SocketAddress> numeric = SocketAddress::parse(target)) {
        if (numeric->family() == SocketAddress::Family::V4) return numeric;
        return std::nullopt;
    }
    const std::expected<std::vector<SocketAddress>, std::string> found = resolve(target);
    if (!found) return std::nullopt;
    const auto v4 = std::find_if(found->begin(), found->end(),
                                 [](const SocketAddress& a) { return a.family() == SocketAddress::Family::V4; });
    if (v4 == found->end()) return std::nullopt;
    return *v4;
}

}  // namespace

std::vector<std::string> default_stun_servers() { return server_list(GW_DEFAULT_STUN_SERVERS); }

std::string_view default_lobby_service() { return GW_DEFAULT_LOBBY_SERVICE; }

NetTxt parse_net_txt(std::string_view text) {
    NetTxt out;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = trim_white_space(line.substr(0, equals));
        const std::string value(without_quotes(trim_white_space(line.substr(equals + 1))));
        if (key == "lobby_server" && !out.lobby_server) {
            out.lobby_server = value;
        } else if (key == "lobby_service" && !out.lobby_service) {
            out.lobby_service = value;
        }
    }
    return out;
}

NetSettings resolve_net_settings(const NetSettingsInput& input, const HostResolver& resolve) {
    const NetTxt file = input.net_txt ? parse_net_txt(*input.net_txt) : NetTxt{};
    NetSettings out;
    if (!input.no_reach) {
        ReachSettings reach;
        if (input.stun) reach.stun_servers = server_list(*input.stun);
        // The variable is taken as given; the file's value is trimmed already.
        const std::optional<std::string>& server = input.lobby_server ? input.lobby_server : file.lobby_server;
        if (server) reach.lobby_server = lobby_server_address(*server, resolve);
        out.reach = std::move(reach);
    }
    // The lobby server and the lobby service are never both in use.
    if (out.reach && out.reach->lobby_server) return out;
    std::string service;
    if (input.lobby_service) {
        service = *input.lobby_service;
    } else if (file.lobby_service) {
        service = *file.lobby_service;
    } else {
        service = default_lobby_service();
    }
    const std::string_view trimmed = trim_white_space(service);
    if (!trimmed.empty()) out.lobby_service = std::string(trimmed);
    return out;
}

}  // namespace gw::net
