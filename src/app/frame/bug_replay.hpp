// --bug-replay: a report archive that a user sent back turned into a
// reproduction, headless. A player or crash report's session recording is
// replayed in its level from the state the report carried in, and the end
// state is set beside what the report recorded; a desync report's match log
// is stepped in its arena and each tick's component hashes are compared with
// the reporter's history, naming the first tick and component where they
// part.
//
// Everything in the archive comes from a stranger: entries are only looked
// up by name, the recording's level only among the disc archive's names, and
// the arena's name is made from the decoded level number. The run reads the
// disc and writes nothing but the picture the user named.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/reports/desync.hpp"
#include "app/reports/report_archive.hpp"
#include "core/error.hpp"
#include "net/input_record.hpp"

namespace gw::scene {
struct Scene;
}

namespace gw::app {

inline constexpr std::string_view NO_REPORT_TEXT = "the zip has no report.txt";
inline constexpr std::string_view NO_SESSION = "the report has no session recording (taken outside a level?)";
inline constexpr std::string_view NO_MATCH_SETTINGS = "the report has no match-settings.bin";
inline constexpr std::string_view BAD_MATCH_SETTINGS = "match-settings.bin does not decode (tag-1 payload expected)";
inline constexpr std::string_view NO_MATCH_LOG = "the report has no match-log.bin";
inline constexpr std::string_view NO_HASH_HISTORY = "the report has no hash-history.txt";
inline constexpr std::string_view NO_SIM_IN_LEVEL = "the level has no Sim";
// What a report's session line says when the recording stopped at its cap.
inline constexpr std::string_view SESSION_TRUNCATED_MARK = "(TRUNCATED at the 1-hour cap)";
// The difficulty of a report that names none, or none that reads.
inline constexpr std::uint32_t REPLAY_DEFAULT_DIFFICULTY = 2;
// The most of a file the replay reads: far above any report the game writes.
inline constexpr std::uint64_t REPORT_ZIP_LIMIT = std::uint64_t{256} << 20;

// The transcript of the archive at `archive` replayed on the disc `image`,
// the final state drawn into `shot` when one is given; on any error no line.
std::expected<std::vector<std::string>, Error> bug_replay(const std::filesystem::path& image,
                                                          const std::filesystem::path& archive,
                                                          const std::optional<std::filesystem::path>& shot);

// The same on the archive's bytes.
std::expected<std::vector<std::string>, Error> bug_replay_bytes(const std::filesystem::path& image,
                                                                std::span<const std::uint8_t> archive,
                                                                const std::optional<std::filesystem::path>& shot);

// Where a desync replay's hashes first leave the reporter's history.
struct HashDifference {
    std::uint32_t tick = 0;
    std::size_t component = 0;
    bool operator==(const HashDifference&) const = default;
};
struct HashComparison {
    std::size_t compared = 0;
    std::optional<HashDifference> first;
};

// Steps every row of the log, tick `first_tick` + i for row i (wrapping),
// through the networked tick as slot 0, and compares the hashes after each
// with the history's row of that tick, searched from the newest; a history
// row counts once however often the log's ticks name it. The whole log is
// stepped; the first difference is kept.
HashComparison replay_match_log(scene::Scene& scene, std::uint32_t first_tick, std::span<const net::TickRow> rows,
                                std::span<const HashRow> history);

}  // namespace gw::app
