// The records of online play that the App holds or hands around: a late
// joiner's replay request and its result.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "app/load/loaded_level.hpp"
#include "game/mp/match_start.hpp"
#include "net/input_record.hpp"
#include "net/session_messages.hpp"

namespace gw::app {

// What a late joiner replays: the host's match as the hand-over gave it.
struct LateJoinRequest {
    std::filesystem::path image;
    mp::MatchStart setup;
    std::vector<net::TickRow> rows;  // the run log from base_tick, one row a tick
    std::vector<net::CatchUpEntry> late_joins;
    std::uint32_t base_tick = 0;
    std::uint8_t slot = 0;
    std::uint32_t tick = 0;
    std::uint64_t expected_hash = 0;
};
// The replayed level, the tick its replay ended on and whether its state hash
// there was the expected one.
struct LateJoinLoaded {
    LoadedLevel level;
    std::uint32_t reached_tick = 0;
    bool hash_matches = false;
};

}  // namespace gw::app
