// The desync report: the archive that names where two peers of an online
// match parted and holds what another machine needs to replay the match
// ("report.txt", "components.txt", "hash-history.txt", "match-settings.bin",
// "match-log.bin"), and the update's filing of it once the checker has a
// result and the session's resync could not repair the match: the archive
// saved, the issue form in the browser, the folder in the file manager and
// the player sent back to the lobby.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/reports/desync.hpp"
#include "app/reports/match_log.hpp"
#include "app/reports/report_archive.hpp"
#include "net/session_config.hpp"

namespace gw::app {

struct App;

inline constexpr auto DESYNC_EXCHANGE_LIMIT = std::chrono::seconds(3);
// How long a told desync keeps the match for a peer still in it: as long as
// the peer's session waits for a repair before it calls the desync
// unrepaired, then the exchange's own limit. A host only learns that its
// diverged joiner is beyond repair from that wait, and a joiner that left
// before it ends would cancel it, leaving the host without a report.
inline constexpr auto DESYNC_PEER_WAIT =
    std::chrono::milliseconds(net::SessionConfig{}.peer_timeout_ms) + DESYNC_EXCHANGE_LIMIT;

// The report's id and its five entries, in archive order.
struct DesyncReport {
    std::string id;
    std::vector<ReportEntry> entries;
};

// "components.txt": a header, then per component its name padded to 12, the
// local and the peer hash, and "  <-- first diverging" on the first line
// whose two differ.
std::string desync_component_table(const ComponentValues& local, const ComponentValues& peer);
// "world items: pickups 0..a, doors a..b, …" and a line feed, from running sums.
std::string world_items_line(const std::array<std::size_t, sim::WORLD_LISTS>& sizes);

// Builds the report of `result`; the settings record's seed is read back
// from it (0 when it does not decode). `now` makes the id.
DesyncReport write_desync_report(const DesyncResult& result, std::uint32_t level_id, std::string history_text,
                                 const MatchLog& match_log, const std::array<std::size_t, sim::WORLD_LISTS>& world_sizes,
                                 std::span<const std::uint8_t> settings_record,
                                 std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// One frame of a desync the resync did not repair: the report once the
// checker has the result of the examined tick, the time-out notice after
// 3 seconds without one; then, once no peer is left in the match or
// `DESYNC_PEER_WAIT` has passed, the lobby return with that notice.
void desync_step(App& app);

// Files the report of `result`; the player's notice tells the outcome and
// waits for the lobby return.
void file_desync_report(App& app, const DesyncResult& result);

}  // namespace gw::app
