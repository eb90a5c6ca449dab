// The datagrams of a match: "WG", a kind byte, a zero byte and the kind's
// payload, little-endian, 4 to 1400 bytes. Encoding cannot fail; a datagram
// that is not acceptable decodes to nothing, and the caller hands it to the
// other packet families that share the socket.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "net/session_messages.hpp"

namespace gw::net {

inline constexpr std::size_t MAX_DATAGRAM_SIZE = 1400;
inline constexpr std::size_t NAME_FIELD_SIZE = 32;
// Lists a sender cuts rather than overrun a datagram.
inline constexpr std::size_t MAX_DETAIL_VALUES = 160;
inline constexpr std::size_t MAX_CATCHUP_ENTRIES = 255;

// Clears `out` and writes the message's datagram into it. Names are cut at
// 31 bytes (even inside a character), the hash-detail values at 160 and the
// catch-up entries at 255; the inputs' tick count is the records divided by
// the slots of the mask.
void encode_message(const Message& message, std::vector<std::uint8_t>& out);
std::optional<Message> decode_message(std::span<const std::uint8_t> bytes);

// A 32-byte name field as text: the bytes up to the first zero (all of them
// without one), each invalid UTF-8 sequence becoming U+FFFD.
std::string decode_name(std::span<const std::uint8_t, NAME_FIELD_SIZE> field);

}  // namespace gw::net
