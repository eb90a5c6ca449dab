// Whatever a player types or pastes into the join box. A join code it reads
// must be written again as a code that reads the same.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "net/join_code.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const gw::net::JoinTarget target = gw::net::parse_join_target(text);
    if (const auto* code = std::get_if<gw::net::JoinCode>(&target)) {
        const auto back = gw::net::decode_join_code(gw::net::encode_join_code(*code));
        if (!back || *back != *code) __builtin_trap();
    }
    if (const auto* address = std::get_if<gw::net::JoinAddress>(&target); address && address->port == 0)
        __builtin_trap();
    if (const auto* code = std::get_if<gw::net::ShortCode>(&target))
        if (gw::net::normalise_short_code(gw::net::short_code_text(*code)) != *code) __builtin_trap();
    return 0;
}
