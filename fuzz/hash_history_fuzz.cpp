// "hash-history.txt" from a desync report of another machine: never more
// rows than a history holds, and the rows render to a text that reads back
// the same.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string_view>

#include "app/reports/desync.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<gw::app::HashRow> rows = gw::app::parse_hash_history(text);
    if (rows.size() > gw::app::HASH_HISTORY_LIMIT) __builtin_trap();
    const std::deque<gw::app::HashRow> history(rows.begin(), rows.end());
    if (gw::app::parse_hash_history(gw::app::append_hash_history(history)) != rows) __builtin_trap();
    return 0;
}
