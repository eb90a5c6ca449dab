/*
 * Formats the desync checker's hash history and the tick of a divergence as plain text.
 */
#include "app/reports.hpp"

#include <fmt/format.h>

#include "app/tick_steps.hpp"

namespace gw::app {

std::string LeastReportChain::append_hash_history(const std::deque<HashEntry>& history) {
    std::string text;
    for (const HashEntry& e : history) {
        text += fmt::format("{}", e.tick);
        // Zero-padded to 16 digits, so 0xab takes the same width as other hashes.
        for (const std::uint64_t h : e.hashes) text += fmt::format(" {:016x}", h);
        text += '\n';
    }
    return text;
}

std::string LeastReportChain::desync_message(std::uint32_t tick, const DesyncParts&) {
    return fmt::format("the match's state diverged at tick {}", tick);
}

}  // namespace gw::app
