// "match-log.bin": the input of every slot for every tick of a match so far,
// as a desync report carries it so that another machine can replay the
// match. Little-endian: the first tick (u32), the row count n (u32), then n
// rows of 16 input records in their 28-byte wire form, slot 0 first.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "net/input_record.hpp"

namespace gw::app {

inline constexpr std::size_t MATCH_LOG_HEADER = 8;
inline constexpr std::size_t MATCH_LOG_ROW = net::SLOT_COUNT * net::INPUT_RECORD_SIZE;  // 448
inline constexpr std::string_view MATCH_LOG_TRUNCATED = "match-log.bin truncated";

struct MatchLog {
    std::uint32_t first_tick = 0;
    std::vector<net::TickRow> rows;
    bool operator==(const MatchLog&) const = default;
};

std::vector<std::uint8_t> encode_match_log(std::uint32_t first_tick, std::span<const net::TickRow> rows);
// The log, or MATCH_LOG_TRUNCATED when the header or a row is cut short (a
// row count the bytes cannot hold is refused before anything is reserved).
// Bytes after the last row are not read.
std::expected<MatchLog, std::string> read_match_log(std::span<const std::uint8_t> bytes);

}  // namespace gw::app
