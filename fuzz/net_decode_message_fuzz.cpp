// Every datagram that reaches the match socket goes through the decoder
// first. What it accepts must encode again to a datagram of the same kind
// that it accepts too.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "net/datagram.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<gw::net::Message> m = gw::net::decode_message(std::span(data, size));
    if (!m) return 0;
    std::vector<std::uint8_t> again;
    gw::net::encode_message(*m, again);
    if (again.size() > gw::net::MAX_DATAGRAM_SIZE) __builtin_trap();
    const std::optional<gw::net::Message> back = gw::net::decode_message(again);
    if (!back || back->index() != m->index()) __builtin_trap();
    // Kinds without a name come back whole, but for the detail values past
    // the 160 the encoder keeps.
    const auto* detail = std::get_if<gw::net::HashDetailMessage>(&*m);
    const bool cut = detail && detail->values.size() > gw::net::MAX_DETAIL_VALUES;
    const bool named =
        std::holds_alternative<gw::net::HelloMessage>(*m) || std::holds_alternative<gw::net::HelloAcceptMessage>(*m);
    if (!cut && !named && *back != *m) __builtin_trap();
    return 0;
}
