// The lobby service's replies with status 200: the host's short code, the
// list of published lobbies and the host found for a short code. A body that
// does not fit yields nothing; the caller decides what that means.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.hpp"
#include "platform/socket.hpp"

namespace gw::net {

// One published lobby as the online lobby list shows it.
struct LobbyEntry {
    std::string code;  // four characters of the short-code alphabet
    std::string name;
    std::uint32_t map = 0;
    std::uint32_t scenario = 0;
    std::uint8_t players = 0;
    std::uint8_t max = 0;
    bool operator==(const LobbyEntry&) const = default;
};

// The host found for a short code.
struct CodeLookupReply {
    platform::SocketAddress public_addr;
    std::optional<platform::SocketAddress> lan_addr;
    std::string name;
    std::uint32_t map = 0;
    std::uint32_t scenario = 0;
    std::uint8_t players = 1;
    std::uint8_t max = 4;
    bool operator==(const CodeLookupReply&) const = default;
};

// Why a look-up found no host: the service answered 404, or it gave no
// usable answer (none, another status, a body that cannot be used).
enum class CodeLookupError : std::uint8_t { CodeUnknown, ServiceUnreachable };

// Exactly four bytes, each of the short-code alphabet (capitals only).
bool is_short_code(std::string_view text);

// "a.b.c.d:port": a dotted quad of at most 15 characters, a colon and a
// non-empty decimal port up to 65535; nothing else (no names, no IPv6).
std::optional<platform::SocketAddress> parse_ipv4_socket_addr(std::string_view text);

std::optional<std::string> decode_publish_reply(std::string_view body);
std::optional<LobbyEntry> decode_lobby_entry(const JsonValue& value);
// The entries in array order; elements that do not fit are skipped.
std::optional<std::vector<LobbyEntry>> decode_lobby_list(std::string_view body);
std::optional<CodeLookupReply> decode_code_reply(std::string_view body);

}  // namespace gw::net
