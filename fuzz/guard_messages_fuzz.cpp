// Random messages to guards in random table states: the dispatch must stay
// within the state table and its change bound, and never crash.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "game/tick/tick.hpp"
#include "support/game/ai/states/message_driver.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const gw::test::BareLevel level;
    const gw::test::MessageDriveReport r = gw::test::drive_guard_messages(std::span(data, size), level.refs);
    if (!r.faults.empty()) std::abort();
    return 0;
}
