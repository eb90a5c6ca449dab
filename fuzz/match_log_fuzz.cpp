// "match-log.bin" from a desync report of another machine: whatever reads
// back must write back to the same bytes, up to the last row read.
#include <cstddef>
#include <cstdint>
#include <span>

#include "app/reports/match_log.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const auto log = gw::app::read_match_log(bytes);
    if (!log) {
        if (log.error() != gw::app::MATCH_LOG_TRUNCATED) __builtin_trap();
        return 0;
    }
    if (gw::app::read_match_log(gw::app::encode_match_log(log->first_tick, log->rows)) != log) __builtin_trap();
    return 0;
}
