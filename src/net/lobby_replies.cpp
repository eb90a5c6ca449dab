/*
 * Turns the lobby service's JSON bodies into typed values. Each body decoder parses the whole text
 * first and answers none if that fails, then picks members by name through two small helpers that
 * treat a missing member like an unusable one. How much may be missing differs: a listing entry
 * needs all its members, while a code reply needs only its public address.
 */
#include "net/lobby_replies.hpp"

#include <array>

#include "net/join_code.hpp"

namespace gw::net {
namespace {

// The pointer is borrowed from the parsed value, so callers copy the text while that value is
// still alive.
const std::string* string_member(const JsonValue& value, std::string_view name) {
    const JsonValue* member = value.get(name);
    return member ? member->as_string() : nullptr;
}

// The result type is whatever `convert` returns, which must be an optional for the missing-member
// return to compile.
template <class Convert>
auto number_member(const JsonValue& value, std::string_view name, Convert convert) -> decltype(convert(value)) {
    const JsonValue* member = value.get(name);
    if (!member) return std::nullopt;
    return convert(*member);
}

}  // namespace

// Characters are compared exactly, with no case folding.
bool is_short_code(std::string_view text) {
    if (text.size() != 4) return false;
    for (const char c : text) {
        if (SHORT_CODE_ALPHABET.find(c) == std::string_view::npos) return false;
    }
    return true;
}

std::optional<platform::SocketAddress> parse_ipv4_socket_addr(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view host = text.substr(0, colon);
    if (host.size() > 15) return std::nullopt;
    std::array<std::uint8_t, 4> octets{};
    for (std::size_t i = 0; i < 4; ++i) {
        // The last pass looks for no dot and takes all that is left, so "1.2.3.4.5" hands "4.5" to
        // parse_decimal as one octet.
        const std::size_t dot = i < 3 ? host.find('.') : host.size();
        if (dot == std::string_view::npos) return std::nullopt;
        const auto octet = parse_decimal(host.substr(0, dot), 3, 255, true);
        if (!octet) return std::nullopt;
        octets[i] = static_cast<std::uint8_t>(*octet);
        // The first three passes also drop the dot. On the last one `dot` equals the remaining
        // size, and removing one more would run past the end of the view.
        host.remove_prefix(i < 3 ? dot + 1 : dot);
    }
    const auto port = parse_decimal(text.substr(colon + 1), 5, 65535, true);
    if (!port) return std::nullopt;
    return platform::SocketAddress::from_ipv4(octets, static_cast<std::uint16_t>(*port));
}

std::optional<std::string> decode_publish_reply(std::string_view body) {
    const auto value = json_parse_whole(body);
    if (!value) return std::nullopt;
    const std::string* code = string_member(*value, "code");
    if (!code || !is_short_code(*code)) return std::nullopt;
    return *code;
}

std::optional<LobbyEntry> decode_lobby_entry(const JsonValue& value) {
    const std::string* code = string_member(value, "code");
    const std::string* name = string_member(value, "name");
    const auto map = number_member(value, "map", json_number_to_u32);
    const auto scenario = number_member(value, "scenario", json_number_to_u32);
    const auto players = number_member(value, "players", json_number_to_u8);
    const auto max = number_member(value, "max", json_number_to_u8);
    // This test must precede the dereferences below; one missing or unconvertible member rejects
    // the entire entry.
    if (!code || !name || !map || !scenario || !players || !max || !is_short_code(*code)) return std::nullopt;
    return LobbyEntry{*code, *name, *map, *scenario, *players, *max};
}

std::optional<std::vector<LobbyEntry>> decode_lobby_list(std::string_view body) {
    const auto value = json_parse_whole(body);
    if (!value) return std::nullopt;
    const JsonValue* lobbies = value->get("lobbies");
    const JsonArray* items = lobbies ? lobbies->as_array() : nullptr;
    if (!items) return std::nullopt;
    std::vector<LobbyEntry> entries;
    for (const JsonValue& item : *items) {
        // A bad entry is dropped and the others kept. An empty array, or one with no usable entry,
        // gives an empty list, which callers can tell from the none of an unusable body.
        if (auto entry = decode_lobby_entry(item)) entries.push_back(std::move(*entry));
    }
    return entries;
}

std::optional<CodeLookupReply> decode_code_reply(std::string_view body) {
    const auto value = json_parse_whole(body);
    if (!value) return std::nullopt;
    const std::string* public_text = string_member(*value, "public_addr");
    const auto public_addr = public_text ? parse_ipv4_socket_addr(*public_text) : std::nullopt;
    if (!public_addr) return std::nullopt;
    CodeLookupReply reply;
    reply.public_addr = *public_addr;
    // A LAN address that does not parse leaves the field empty without failing the reply.
    if (const std::string* lan = string_member(*value, "lan_addr")) reply.lan_addr = parse_ipv4_socket_addr(*lan);
    if (const std::string* name = string_member(*value, "name")) reply.name = *name;
    reply.map = number_member(*value, "map", json_number_to_u32).value_or(0);
    reply.scenario = number_member(*value, "scenario", json_number_to_u32).value_or(0);
    // The fallbacks cover a member that is absent as well as one that does not convert, so a reply
    // with just a public address reads as 1 player of 4 on map 0, scenario 0.
    reply.players = number_member(*value, "players", json_number_to_u8).value_or(1);
    reply.max = number_member(*value, "max", json_number_to_u8).value_or(4);
    return reply;
}

}  // namespace gw::net
