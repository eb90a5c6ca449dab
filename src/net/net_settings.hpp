// The network settings a session takes before it goes online: how it may
// traverse a home router (STUN servers, UPnP and NAT-PMP, and the optional
// lobby server), and the lobby service's address. They come from four
// variables, the text of "net.txt" and defaults set when the program is
// built. This half is pure: the caller reads the variables and the file and
// hands in the name look-up, so nothing here touches the machine.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/socket.hpp"

namespace gw::net {

using platform::SocketAddress;

// The lobby server's port when its address names none.
inline constexpr std::uint16_t LOBBY_SERVER_PORT = 27500;

// The STUN servers a build asks when no variable names others: the packager's
// comma-separated list, trimmed and without empty pieces; empty unless set.
std::vector<std::string> default_stun_servers();
// The lobby service a build uses when nothing names one; empty unless set.
std::string_view default_lobby_service();

struct ReachSettings {
    std::vector<std::string> stun_servers = default_stun_servers();  // host-and-port texts
    std::string ssdp_addr = "239.255.255.250:1900";
    std::chrono::nanoseconds upnp_wait{1'500'000'000};
    std::optional<SocketAddress> natpmp_gateway;
    std::optional<SocketAddress> lobby_server;
    bool forward_port = true;
    bool operator==(const ReachSettings&) const = default;
};

// None for `reach`: no traversal at all (and no lobby server). None for
// `lobby_service`: no lobby service.
struct NetSettings {
    std::optional<ReachSettings> reach;
    std::optional<std::string> lobby_service;
    bool operator==(const NetSettings&) const = default;
};

// What the settings are made from, as read: GW_NO_REACH by its presence, the
// three other variables when they hold valid UTF-8, and the text of
// "net.txt" when it could be read.
struct NetSettingsInput {
    bool no_reach = false;
    std::optional<std::string> stun;
    std::optional<std::string> lobby_server;
    std::optional<std::string> lobby_service;
    std::optional<std::string> net_txt;
};

// The two keys of "net.txt", each from its first line.
struct NetTxt {
    std::optional<std::string> lobby_server;
    std::optional<std::string> lobby_service;
    bool operator==(const NetTxt&) const = default;
};

// Lines split at their first "="; the key trimmed and compared exactly, the
// value trimmed and then stripped of double quotes at both ends. Lines
// without "=" and other keys are passed over.
NetTxt parse_net_txt(std::string_view text);

// A host-and-port text to its addresses, or why it has none.
using HostResolver = std::function<std::expected<std::vector<SocketAddress>, std::string>(std::string_view)>;

// The settings the input gives. A numeric "a.b.c.d:port" lobby server is
// taken without `resolve`; any other text goes to it, and its first IPv4
// address is used (none on failure or an IPv6-only answer).
NetSettings resolve_net_settings(const NetSettingsInput& input, const HostResolver& resolve);

}  // namespace gw::net
