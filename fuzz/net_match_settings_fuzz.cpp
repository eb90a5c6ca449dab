// The match's settings as a peer sends them: the 627-byte block and the match
// start message around it (which a desync report also stores). What decodes
// must encode to a block that decodes the same.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "net/match_settings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    if (const auto settings = gw::net::decode_match_settings(bytes)) {
        std::array<std::uint8_t, gw::net::MATCH_SETTINGS_SIZE> block{};
        gw::net::encode_match_settings(*settings, block);
        if (gw::net::decode_match_settings(block) != settings) __builtin_trap();
    }
    if (const auto accepted = gw::net::read_match_settings_record(bytes)) {
        const auto record = gw::net::write_match_settings_record(accepted->settings, accepted->seed);
        if (gw::net::read_match_settings_record(record) != accepted) __builtin_trap();
    }
    return 0;
}
