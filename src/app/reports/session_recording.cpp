/*
 * Gathers the level being played tick by tick into a single record and encodes it on request.
 * Appends wait for the mutex, while the summary only tries it and answers busy when it is taken.
 * The poisoned flag overrides the record: once it is raised, appends return early and summaries
 * carry no entries until a reset. An append that throws while recording raises it and passes the
 * exception on.
 */
#include "app/reports/session_recording.hpp"

#include <atomic>
#include <mutex>
#include <utility>

#include <fmt/core.h>

#include "game/sim/sim.hpp"

namespace gw::app {

namespace {

// The one record of the process and its lock; `poisoned` is atomic so that
// the crash path can raise it without the lock.
struct SessionState {
    std::mutex mutex;
    std::optional<SessionRecord> record;
    std::atomic<bool> poisoned{false};
};

SessionState& session_state() {
    static SessionState state;
    return state;
}

bool begins_session(const std::optional<SessionRecord>& record, const sim::Sim& sim) {
    // The frame test is strict, so the same frame again continues the session: after frame 500,
    // another 500 is appended and 499 starts afresh. The null check comes first because the later
    // tests read the record.
    return !record || sim.drones.level_id != record->level_key || sim.drones.frame < record->last_tick;
}

}  // namespace

ReplayHeader session_header(const sim::Sim& sim, const ReplayOptions& options) {
    ReplayHeader h;
    // Eight hex digits, zero-filled: id 0x1a gives "0000001a.bin".
    h.level = fmt::format("{:08x}.bin", sim.drones.level_id);
    put_start_state(h, sim);
    h.options = options;
    return h;
}

void add_session_recording(const sim::Sim& sim, const std::optional<EntrySave>& entry_save, std::uint32_t difficulty,
                           const ReplayTick& tick, const ReplayOptions& options, std::size_t cap) {
    SessionState& s = session_state();
    const std::lock_guard lock(s.mutex);
    if (s.poisoned.load()) return;
    try {
        if (begins_session(s.record, sim)) {
            // The old session's list keeps its room for the new one: a level
            // begun again does not pay for the list's growth a second time.
            std::vector<ReplayTick> room;
            if (s.record) room = std::move(s.record->header.ticks);
            room.clear();
            SessionRecord fresh;
            fresh.header = session_header(sim, options);
            fresh.header.ticks = std::move(room);
            fresh.entry_save = entry_save;
            fresh.difficulty = difficulty;
            fresh.level_key = sim.drones.level_id;
            s.record = std::move(fresh);
        }
        SessionRecord& r = *s.record;
        // Set before the cap test so that it keeps moving once the list is full; a step back in
        // the tick number is then still noticed and begins a new session.
        r.last_tick = sim.drones.frame;
        if (r.header.ticks.size() >= cap) {
            r.truncated = true;
            return;
        }
        r.header.ticks.push_back(tick);
    } catch (...) {
        // Half an append may stand in the record: nothing reads it again.
        s.poisoned.store(true);
        throw;
    }
}

SessionSummary session_summary() {
    SessionState& s = session_state();
    SessionSummary out;
    std::unique_lock lock(s.mutex, std::try_to_lock);
    if (!lock.owns_lock() || s.poisoned.load()) {
        out.line = "session: (busy)";
        return out;
    }
    if (!s.record) {
        out.line = "session: none (no level was being played)";
        return out;
    }
    // The lock stays held through the encoding, since this refers into the shared record and an
    // append could change its ticks meanwhile.
    const SessionRecord& r = *s.record;
    out.entries.push_back(ReportEntry{"session.gwr", encode_replay(r.header)});
    if (r.entry_save) out.entries.push_back(ReportEntry{"entry.sav", encode_entry_save(*r.entry_save)});
    out.line = fmt::format("session: {} ticks of {}{}, difficulty {}, entry save {}", r.header.ticks.size(),
                           r.header.level, r.truncated ? " (TRUNCATED at the 1-hour cap)" : "", r.difficulty,
                           r.entry_save ? "yes" : "no (a cold level load)");
    return out;
}

// Takes no lock, so it returns even while an append holds the mutex.
void poison_session_recording() { session_state().poisoned.store(true); }

void reset_session_recording() {
    SessionState& s = session_state();
    const std::lock_guard lock(s.mutex);
    s.record.reset();
    s.poisoned.store(false);
}

void hold_session_recording(const std::function<void()>& while_held) {
    const std::lock_guard lock(session_state().mutex);
    while_held();
}

}  // namespace gw::app
