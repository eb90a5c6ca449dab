// The records of online play that the App holds or hands around: a late
// joiner's replay request and its result.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "app/load/loaded_level.hpp"
#include "game/mp/match_start.hpp"
#include "net/input_record.hpp"
#include "net/session_messages.hpp"

namespace gw::app {

// A slot that joined the match during the replayed run, at `index` rows
// after the first.
struct JoinEvent {
    std::uint8_t slot = 0;
    std::uint32_t index = 0;
    bool operator==(const JoinEvent&) const = default;
};

// What a late joiner replays: the host's match as the hand-over gave it. The
// replay steps rows 0..`tick` - `base_tick` of `rows` (row u is tick
// `base_tick` + u) and respawns each joined slot before its row.
struct LateJoinRequest {
    std::filesystem::path image;
    mp::MatchStart setup;
    std::vector<net::TickRow> rows;  // the run log from base_tick, one row a tick
    std::vector<JoinEvent> joins;
    std::uint32_t base_tick = 0;
    std::uint8_t slot = 0;
    std::uint32_t tick = 0;
    std::uint64_t expected_hash = 0;
};
// The join events of a hand-over as the replay counts them: each join tick
// made an index from `base_tick`; a join before the base or after `tick`
// falls outside the replay and is dropped.
std::vector<JoinEvent> replay_join_events(const std::vector<net::CatchUpEntry>& joins, std::uint32_t base_tick,
                                          std::uint32_t tick);

// The replayed level, the tick its replay ended on (none when it stepped no
// row), the combined state hash there (0 when none) and whether it was the
// expected one.
struct LateJoinLoaded {
    LoadedLevel level;
    std::optional<std::uint32_t> reached_tick;
    std::uint64_t hash = 0;
    bool hash_matches = false;
};

}  // namespace gw::app
