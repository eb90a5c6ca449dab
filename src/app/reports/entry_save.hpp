// The entry save's byte reader: the carried state of a level entered from
// another one, read back from a report's "entry.sav". Its lists of 32-bit and
// 16-bit values are read here, least significant byte first.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string_view>
#include <vector>

#include "core/error.hpp"

namespace gw::app {

inline constexpr std::string_view ENTRY_SAVE_TRUNCATED = "entry.sav is truncated";

struct EntrySaveReader {
    std::span<const std::uint8_t> data;
    std::uint64_t position = 0;
};

// `count` values from the reader's position on, which advances past each one
// read. Running out fails with ENTRY_SAVE_TRUNCATED and leaves the position
// at the value that did not fit; a count of 0 reads nothing.
std::expected<std::vector<std::uint32_t>, Error> read_u32_list(EntrySaveReader& reader, std::uint64_t count);
std::expected<std::vector<std::uint16_t>, Error> read_u16_list(EntrySaveReader& reader, std::uint64_t count);

}  // namespace gw::app
