// The match's settings as they travel: the 627-byte block the host sends in
// its hello-accept and, with the seed, in the match start message (which a
// desync report also stores). The block carries the whole match record
// except the players' names, which travel in the roster, and the seed,
// which travels beside it. No value is range-checked: the match rules give
// them their meaning.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "core/match_start.hpp"

namespace gw::net {

// One record for the match: the block's form of it is the record with empty
// names and a zero seed, made and undone by the two conversions below.
using MatchSettings = MatchStart;

inline constexpr std::size_t MATCH_SETTINGS_SIZE = 627;
inline constexpr std::size_t MATCH_SETTINGS_RECORD_SIZE = 1 + MATCH_SETTINGS_SIZE + 4;
// Bot entries the block has room for; a longer list is cut, not refused.
inline constexpr std::size_t MATCH_SETTINGS_BOTS = 15;

// The settings and the seed of a match start message.
struct AcceptedSettings {
    std::uint32_t seed = 0;
    MatchSettings settings;
    bool operator==(const AcceptedSettings&) const = default;
};

// Writes all 627 bytes of the block; bots after the fifteenth are left out.
void encode_match_settings(const MatchSettings& settings, std::span<std::uint8_t, MATCH_SETTINGS_SIZE> out);
// None below 627 bytes; bytes after the 627th are not read.
std::optional<MatchSettings> decode_match_settings(std::span<const std::uint8_t> bytes);

// The record with its names emptied and its seed zeroed.
MatchSettings match_settings_from_start(const MatchStart& start);
// The record as a match starts it: the settings with `seed`.
MatchStart match_start_from_settings(const MatchSettings& settings, std::uint32_t seed);

// The match start message: the byte 1, the block, the seed.
std::array<std::uint8_t, MATCH_SETTINGS_RECORD_SIZE> write_match_settings_record(const MatchSettings& settings,
                                                                                 std::uint32_t seed);
// None unless at least 632 bytes start with the byte 1 and the block decodes.
std::optional<AcceptedSettings> read_match_settings_record(std::span<const std::uint8_t> bytes);

}  // namespace gw::net
