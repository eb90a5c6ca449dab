// Port forwarding through a NAT-PMP gateway: a UDP mapping for the game
// port, the gateway's external address, and the mapping's removal. Every
// call blocks its thread and uses a socket of its own, never the session's;
// a silent gateway costs about 1.75 s. All multi-byte fields are big-endian.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/socket.hpp"

namespace gw::net {

inline constexpr std::uint16_t NATPMP_PORT = 5351;
inline constexpr std::size_t NATPMP_REPLY_LIMIT = 64;
inline constexpr std::uint8_t NATPMP_OP_EXTERNAL_ADDRESS = 0;
inline constexpr std::uint8_t NATPMP_OP_MAP_UDP = 1;
inline constexpr std::uint8_t NATPMP_REPLY_BIT = 128;
// The receive window of the first attempt; each next one doubles it.
inline constexpr std::uint32_t NATPMP_FIRST_WINDOW_MS = 250;
inline constexpr int NATPMP_ATTEMPTS = 3;

struct NatPmpMapping {
    std::array<std::uint8_t, 4> external_ip{};
    std::uint16_t external_port = 0;
    std::uint32_t lifetime_secs = 0;
    bool operator==(const NatPmpMapping&) const = default;
};

class NatPmpError {
public:
    struct NoReply {
        bool operator==(const NoReply&) const = default;
    };
    struct Result {
        std::uint16_t code = 0;
        bool operator==(const Result&) const = default;
    };
    struct Io {
        std::string text;
        bool operator==(const Io&) const = default;
    };

    NatPmpError(NoReply v) : value_(v) {}
    NatPmpError(Result v) : value_(v) {}
    NatPmpError(Io v) : value_(std::move(v)) {}

    const std::variant<NoReply, Result, Io>& value() const { return value_; }
    // "NoReply", "Result(2)", or Io("…") with the text quoted, backslash
    // and quote escaped.
    std::string to_string() const;
    bool operator==(const NatPmpError&) const = default;

private:
    std::variant<NoReply, Result, Io> value_;
};

// A text as the NAT traversal errors print it: in double quotes, with
// backslash and quote escaped.
std::string quoted_error_text(std::string_view text);

namespace NatPmp {

// Sends `request` to `gateway` up to three times and gives the first reply
// (at most 64 bytes) from the gateway's address, any port, whose byte 1 is
// `opcode`.
std::expected<std::vector<std::uint8_t>, NatPmpError> exchange(const platform::SocketAddress& gateway,
                                                               std::span<const std::uint8_t> request,
                                                               std::uint8_t opcode);
// Maps UDP `port` (inside and suggested outside) for `lifetime` seconds; the
// external address is asked first, and its failure ends the call.
std::expected<NatPmpMapping, NatPmpError> map_udp(const platform::SocketAddress& gateway, std::uint16_t port,
                                                  std::uint32_t lifetime);
// Removes the UDP mapping of inside `port`.
std::expected<void, NatPmpError> unmap_udp(const platform::SocketAddress& gateway, std::uint16_t port);

}  // namespace NatPmp

}  // namespace gw::net
