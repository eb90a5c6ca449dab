// The always-on recording of the level being played, for the reports: the
// level's start state, the state the player carried in, and one replay record
// per simulated tick, kept in one process-wide record behind a mutex. A
// report turns it into "session.gwr" and, after a level change, "entry.sav".
//
// The tick loop is the only writer. A report may be made from a failing
// thread, even from inside an append, so the summary only ever tries the
// lock; a record whose lock was held when something failed is poisoned and
// answers busy from then on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/reports/entry_save.hpp"
#include "app/reports/replay.hpp"
#include "app/reports/report_archive.hpp"

namespace gw::sim {
struct Sim;
}

namespace gw::app {

// One hour at 60 ticks a second; the first hour is kept, later ticks dropped.
inline constexpr std::size_t SESSION_RECORD_CAP = 216000;

struct SessionRecord {
    ReplayHeader header;
    std::optional<EntrySave> entry_save;
    std::uint32_t difficulty = 0;
    std::uint32_t level_key = 0;
    std::uint32_t last_tick = 0;
    bool truncated = false;
};

// The header a session begins with: the level's start state, its options,
// the level named by its id.
ReplayHeader session_header(const sim::Sim& sim, const ReplayOptions& options);

// One simulated tick. A new session begins at the first tick, at another
// level and when the tick number goes back; `cap` is for tests.
void add_session_recording(const sim::Sim& sim, const std::optional<EntrySave>& entry_save, std::uint32_t difficulty,
                           const ReplayTick& tick, const ReplayOptions& options = {},
                           std::size_t cap = SESSION_RECORD_CAP);

struct SessionSummary {
    std::vector<ReportEntry> entries;  // "session.gwr", then "entry.sav" when one was carried
    std::string line;
};
// Never waits for the lock.
SessionSummary session_summary();

// Marks the record unusable: the crash path calls this before it reads, so
// that a record that may be half-written is never encoded.
void poison_session_recording();
// Forgets the record and any poisoning (tests only).
void reset_session_recording();
// Runs `while_held` with the record's lock taken, as an append that fails
// half-way does (tests only).
void hold_session_recording(const std::function<void()>& while_held);

}  // namespace gw::app
