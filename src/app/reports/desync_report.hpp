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
#include <string_view>
#include <vector>

#include "app/reports/desync.hpp"
#include "app/reports/match_log.hpp"
#include "app/reports/report_archive.hpp"

namespace gw::app {

struct App;

inline constexpr auto DESYNC_EXCHANGE_LIMIT = std::chrono::seconds(3);
// How long a told desync keeps the match for a peer still in it: its last
// answers get through, and the peer, which files once this machine has
// gone, has them. A mismatch this recent also means the desync still stands.
inline constexpr auto DESYNC_PEER_WAIT = DESYNC_EXCHANGE_LIMIT;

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

// The peer of a desync that still stands went (`slot`; the host: 0): no
// resync can repair it now, so the report is filed without waiting for the
// session to say so.
void desync_peer_gone(App& app, std::uint8_t slot);
// The notice of a lobby return for `reason`: a told desync's goes first, and
// a standing desync whose result is in is filed first, as its line names
// the report; the peer going is then only the desync's end on its side.
std::string desync_lobby_notice(App& app, std::string_view reason);

}  // namespace gw::app
