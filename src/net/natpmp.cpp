/*
 * Asks a gateway for port mappings by sending small UDP requests and checking the replies. Each
 * request goes through exchange, which repeats it, waits, and drops datagrams that do not match;
 * its callers then check length, version and result code and pick out the fields. map_udp makes
 * two such requests in turn and unmap_udp one, both using map_request for the mapping itself. No
 * state lasts between calls, so the caller must keep what map_udp returns.
 */
#include "net/natpmp.hpp"

#include <chrono>

#include "core/buf.hpp"

namespace gw::net {

namespace {

using Clock = std::chrono::steady_clock;

// High byte first: the bytes 0x14 0xE7 give 0x14E7, which is 5351.
std::uint16_t field16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, static_cast<std::uint16_t>(v >> 16));
    put16(out, static_cast<std::uint16_t>(v));
}

// An IPv4 gateway hears only IPv4 sources; an IPv6 one compares all 16 bytes.
bool from_gateway(const platform::SocketAddress& gateway, const platform::SocketAddress& from) {
    return from.family() == gateway.family() && from.octets() == gateway.octets();
}

struct MapReply {
    std::uint16_t port = 0;
    std::uint32_t lifetime = 0;
};

std::expected<MapReply, NatPmpError> map_request(const platform::SocketAddress& gateway, std::uint16_t internal,
                                                 std::uint16_t external, std::uint32_t lifetime) {
    // The request is twelve bytes: version 0, the opcode, two reserved zeros, the two ports and
    // the lifetime.
    std::vector<std::uint8_t> request{0, NATPMP_OP_MAP_UDP, 0, 0};
    put16(request, internal);
    put16(request, external);
    put32(request, lifetime);
    constexpr std::uint8_t expected = NATPMP_OP_MAP_UDP | NATPMP_REPLY_BIT;
    auto reply = NatPmp::exchange(gateway, request, expected);
    if (!reply) return std::unexpected(reply.error());
    const std::vector<std::uint8_t>& r = *reply;
    // The length is tested first because the fields read below reach to byte 15. A malformed reply
    // is an Io error, while a well-formed refusal keeps the gateway's code as Result.
    if (r.size() < 16 || r[0] != 0 || r[1] != expected) return std::unexpected(NatPmpError::Io{"not a UDP map reply"});
    if (const std::uint16_t code = field16(r.data() + 2); code != 0) return std::unexpected(NatPmpError::Result{code});
    // The gateway may grant another outside port or lifetime than was asked, so both are taken
    // from the reply.
    return MapReply{field16(r.data() + 10), gw::be32(r.data() + 12)};
}

}  // namespace

std::string NatPmpError::to_string() const {
    if (std::holds_alternative<NoReply>(value_)) return "NoReply";
    if (const auto* result = std::get_if<Result>(&value_)) return "Result(" + std::to_string(result->code) + ")";
    return "Io(" + quoted_error_text(std::get<Io>(value_).text) + ")";
}

std::string quoted_error_text(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        // The backslash goes in front of the character it escapes: a"b comes out as "a\"b". Other
        // characters, line breaks included, pass unchanged.
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + '"';
}

namespace NatPmp {

std::expected<std::vector<std::uint8_t>, NatPmpError> exchange(const platform::SocketAddress& gateway,
                                                               std::span<const std::uint8_t> request,
                                                               std::uint8_t opcode) {
    // The socket is closed when it goes out of scope, on every path.
    auto socket = platform::UdpSocket::bind(platform::SocketAddress{});
    if (!socket) return std::unexpected(NatPmpError::Io{socket.error().text});
    if (auto made = socket->set_nonblocking(false); !made) return std::unexpected(NatPmpError::Io{made.error().text});
    std::uint32_t window_ms = NATPMP_FIRST_WINDOW_MS;
    std::array<std::uint8_t, NATPMP_REPLY_LIMIT> buffer{};
    // The windows are 250, 500 and 1000 ms, 1.75 s in all. The request is sent again each time,
    // since it or its reply may have been lost.
    for (int attempt = 0; attempt < NATPMP_ATTEMPTS; ++attempt, window_ms *= 2) {
        if (auto sent = socket->send_to(gateway, request); !sent) {
            return std::unexpected(NatPmpError::Io{sent.error().text});
        }
        if (auto set = socket->set_receive_timeout(window_ms); !set) {
            return std::unexpected(NatPmpError::Io{set.error().text});
        }
        const auto start = Clock::now();
        const auto window = std::chrono::milliseconds(window_ms);
        // The window counts from the send and is tested again after each rejected datagram, so a
        // stream of strays cannot hold an attempt open.
        while (Clock::now() - start < window) {
            const auto got = socket->receive_wait(buffer);
            // Unlike a failed send, a failed receive does not end the call; if no later attempt
            // succeeds, the caller sees NoReply.
            if (!got) break;  // the time-out or a failure ends this attempt
            // A longer datagram is read as its first 64 bytes.
            if (!from_gateway(gateway, got->from) || got->size < 2 || buffer[1] != opcode) continue;
            return std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got->size));
        }
    }
    return std::unexpected(NatPmpError::NoReply{});
}

std::expected<NatPmpMapping, NatPmpError> map_udp(const platform::SocketAddress& gateway, std::uint16_t port,
                                                  std::uint32_t lifetime) {
    constexpr std::uint8_t expected = NATPMP_OP_EXTERNAL_ADDRESS | NATPMP_REPLY_BIT;
    const std::array<std::uint8_t, 2> request{0, NATPMP_OP_EXTERNAL_ADDRESS};
    // Nothing has been mapped yet at this point, so a failure here leaves no new mapping at the
    // gateway.
    auto reply = exchange(gateway, request, expected);
    if (!reply) return std::unexpected(reply.error());
    const std::vector<std::uint8_t>& r = *reply;
    // The address sits in bytes 8 to 11, so twelve bytes are the least that will do.
    if (r.size() < 12 || r[0] != 0 || r[1] != expected) {
        return std::unexpected(NatPmpError::Io{"not an external-address reply"});
    }
    if (const std::uint16_t code = field16(r.data() + 2); code != 0) return std::unexpected(NatPmpError::Result{code});
    NatPmpMapping mapping;
    std::copy(r.begin() + 8, r.begin() + 12, mapping.external_ip.begin());
    auto mapped = map_request(gateway, port, port, lifetime);
    if (!mapped) return std::unexpected(mapped.error());
    mapping.external_port = mapped->port;
    mapping.lifetime_secs = mapped->lifetime;
    return mapping;
}

std::expected<void, NatPmpError> unmap_udp(const platform::SocketAddress& gateway, std::uint16_t port) {
    // A lifetime of 0 asks for the mapping to be deleted, with the outside port sent as 0. The
    // port and lifetime in the answer are not used, only whether it succeeded.
    auto removed = map_request(gateway, port, 0, 0);
    if (!removed) return std::unexpected(removed.error());
    return {};
}

}  // namespace NatPmp

}  // namespace gw::net
