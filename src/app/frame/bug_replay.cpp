/*
 * Replays the recorded input of a report zip and returns the findings as lines of text. The zip is
 * unpacked once and its report.txt picks the path: a session recording is checked in its own
 * level, or a match log is stepped in its arena and hashed after each tick. Both paths decode
 * their entries before they load a level, and both return the complete list of lines or a single
 * error. The helpers hold pointers and views into the unpacked entries, so those must live until
 * the replay returns.
 */
#include "app/frame/bug_replay.hpp"

#include <utility>

#include <fmt/core.h>

#include "app/draw/bench_frame.hpp"
#include "app/frame/net_step.hpp"
#include "app/load/loader.hpp"
#include "app/reports/entry_save.hpp"
#include "app/reports/match_log.hpp"
#include "app/reports/replay.hpp"
#include "core/number_text.hpp"
#include "core/text.hpp"
#include "game/sim/sim.hpp"
#include "net/match_settings.hpp"
#include "platform/file.hpp"

namespace gw::app {
namespace {

using Lines = std::vector<std::string>;

// The first entry of the name: a stranger's archive may hold two.
const ReportEntry* find_entry(std::span<const ReportEntry> entries, std::string_view name) {
    for (const ReportEntry& e : entries)
        if (e.name == name) return &e;
    return nullptr;
}

Error fail(std::string_view text) { return Error(std::string(text)); }

// A missing field becomes empty text, so a line that only informs is still printed.
std::string field_or_empty(std::string_view report, std::string_view key) {
    return report_field(report, key).value_or(std::string());
}

// A bad difficulty does not stop the replay: a missing field and text that parse_u32 rejects both
// give the default, and the value used is printed with the level.
std::uint32_t report_difficulty(std::string_view report) {
    const std::optional<std::string> text = report_field(report, "difficulty");
    if (!text) return REPLAY_DEFAULT_DIFFICULTY;
    const NumberResult<std::uint32_t> n = parse_u32(*text);
    return n ? *n : REPLAY_DEFAULT_DIFFICULTY;
}

// A bare {} prints the shortest decimal that reads back as the same float, so points that differ
// only in the last bit still print differently. A fixed count of decimals would hide that.
std::string exact_position(const std::array<float, 3>& p) { return fmt::format("[{}, {}, {}]", p[0], p[1], p[2]); }

// The start the replay stands at beside the one the recording was made
// from, exactly: both halves of the random generator, the player's point
// and his weapon.
std::string start_state_line(const sim::Sim& sim, const ReplayHeader& header) {
    const ReplayTraceEntry at = replay_trace_entry(sim);
    // The floats are compared without a tolerance, since a small offset at the start can grow over
    // the ticks. A NaN coordinate equals nothing and so counts as a difference.
    if (at.rng_a == header.rng_a && at.rng_b == header.rng_b && at.player_pos == header.player_pos &&
        at.weapon == header.weapon)
        return "start state matches the recording (rng, player, weapon)";
    // A mismatch is only reported, not returned as an error, so the caller goes on to the replay.
    return fmt::format(
        "START STATE DIFFERS \u2014 rng {:x}/{:x} vs {:x}/{:x}, player {} vs {}, weapon {:#x} vs {:#x} (the replay may "
        "diverge)",
        at.rng_a, at.rng_b, header.rng_a, header.rng_b, exact_position(at.player_pos), exact_position(header.player_pos),
        at.weapon, header.weapon);
}

std::expected<Lines, Error> session_replay(const std::filesystem::path& image, std::span<const ReportEntry> entries,
                                           std::string_view report, const std::optional<std::filesystem::path>& shot) {
    const ReportEntry* recording = find_entry(entries, "session.gwr");
    if (!recording) return std::unexpected(fail(NO_SESSION));
    std::expected<ReplayHeader, Error> header = read_replay(recording->data);
    if (!header) return std::unexpected(std::move(header.error()));
    std::optional<EntrySave> save;
    // The entry save is optional, but one that is present and does not read ends the run: going on
    // without it would start from another state than the report's.
    if (const ReportEntry* e = find_entry(entries, "entry.sav")) {
        std::expected<EntrySave, Error> read = read_entry_save(e->data);
        if (!read) return std::unexpected(std::move(read.error()));
        save = std::move(*read);
    }
    const std::uint32_t difficulty = report_difficulty(report);

    Lines lines;
    lines.push_back(fmt::format("report {} \u2014 version {}", field_or_empty(report, "report_id"),
                                field_or_empty(report, "version")));
    lines.push_back(fmt::format("level {} difficulty {}, {} ticks, entry save {}", header->level, difficulty,
                                header->ticks.size(), save.has_value()));
    // The mark is searched for as a substring, so other text may stand around it in the session
    // field.
    if (const std::optional<std::string> session = report_field(report, "session");
        session && session->find(SESSION_TRUNCATED_MARK) != std::string::npos)
        lines.emplace_back("the recording stops at the 1-hour cap; a later crash cannot be reached");

    // The carried state must outlive the load that reads it.
    std::optional<objects::LevelCarry> carry;
    LoadRequest load;
    load.image_path = image;
    load.level_name = header->level;
    load.difficulty = difficulty;
    // Without an entry save the request keeps its own defaults for the carried state and the
    // weapon models.
    if (save) {
        carry = level_carry_of(*save);
        load.carry_over = &*carry;
        load.weapon_models = {save->flag_byte};
    }
    std::expected<LoadedLevel, Error> level = load_level(std::move(load));
    if (!level) return std::unexpected(std::move(level.error()));
    if (!level->scene.sim) return std::unexpected(fail(NO_SIM_IN_LEVEL));
    // Taken before check_replay_start is given the level, so the line describes the state the load
    // produced.
    lines.push_back(start_state_line(*level->scene.sim, *header));

    std::expected<ReplayTrace, Error> trace = check_replay_start(*level, *header);
    if (!trace) return std::unexpected(std::move(trace.error()));
    // The last entry of the trace is the end state; back() relies on a successful check returning
    // at least one entry.
    const ReplayTraceEntry& end = trace->back();
    lines.push_back(fmt::format("after the replay: tick {} player [{:.2f}, {:.2f}, {:.2f}] yaw {:.3f} weapon {:#04x} "
                                "clip {} spare {}",
                                end.tick, end.player_pos[0], end.player_pos[1], end.player_pos[2], end.yaw, end.weapon,
                                end.clip, end.spare));
    // The reporter's end state is printed below the replayed one for the reader to compare; no
    // code here judges whether they agree.
    if (const std::optional<std::string> player = report_field(report, "player"))
        lines.push_back(fmt::format("the report recorded: tick {} player {}", field_or_empty(report, "tick"), *player));
    // Drawn after the replay so that the picture shows the final state. If drawing fails, the
    // lines gathered so far are dropped and only the error is returned.
    if (shot) {
        if (const auto drawn = bench_frame(level->scene, *shot); !drawn) return std::unexpected(Error(drawn.error().message));
        lines.push_back(fmt::format("wrote {}", shot->string()));
    }
    return lines;
}

// Settings, log and history are all required and are taken in that order, so the error names the
// first one that is missing or does not decode.
std::expected<Lines, Error> desync_replay(const std::filesystem::path& image, std::span<const ReportEntry> entries,
                                          std::string_view report) {
    const ReportEntry* settings_entry = find_entry(entries, "match-settings.bin");
    if (!settings_entry) return std::unexpected(fail(NO_MATCH_SETTINGS));
    const std::optional<net::AcceptedSettings> settings = net::read_match_settings_record(settings_entry->data);
    if (!settings) return std::unexpected(fail(BAD_MATCH_SETTINGS));
    // The arena and the starting state follow from the recorded settings and seed, so both must
    // come from the same entry.
    const mp::MatchStart match = net::match_start_from_settings(settings->settings, settings->seed);

    const ReportEntry* log_entry = find_entry(entries, "match-log.bin");
    if (!log_entry) return std::unexpected(fail(NO_MATCH_LOG));
    std::expected<MatchLog, std::string> log = read_match_log(log_entry->data);
    if (!log) return std::unexpected(Error(std::move(log.error())));

    const ReportEntry* history_entry = find_entry(entries, "hash-history.txt");
    if (!history_entry) return std::unexpected(fail(NO_HASH_HISTORY));
    const std::vector<HashRow> history = parse_hash_history(utf8_lossy(history_entry->data));

    Lines lines;
    lines.push_back(fmt::format("desync report {} \u2014 version {}", field_or_empty(report, "report_id"),
                                field_or_empty(report, "version")));
    lines.push_back(fmt::format("level {:08x} seed {:#x} scenario {:#x}, {} match ticks from {}, {} history rows",
                                settings->settings.arena, settings->seed, settings->settings.scenario, log->rows.size(),
                                log->first_tick, history.size()));

    std::expected<LoadedLevel, Error> level = load_match_arena(image, match);
    if (!level) return std::unexpected(std::move(level.error()));
    if (!level->scene.sim) return std::unexpected(fail(NO_SIM_IN_LEVEL));

    const HashComparison compared = replay_match_log(level->scene, log->first_tick, log->rows, history);
    // The count belongs with the verdict below: when no tick was compared, `first` is empty as
    // well.
    lines.push_back(fmt::format("the replay covered {} recorded ticks", compared.compared));
    if (compared.first)
        lines.push_back(fmt::format("FIRST DIFFERENCE: tick {} component {} ({}) \u2014 the replay's honest state leaves "
                                    "the reporter's recorded hashes there",
                                    compared.first->tick, compared.first->component,
                                    sim::COMPONENT_NAMES.at(compared.first->component)));
    else
        lines.emplace_back("the replay matches the recorded hashes at every compared tick (the reporter's divergence "
                           "came from something the transcript does not carry)");
    if (const std::optional<std::string> component = report_field(report, "first_component"))
        lines.push_back(fmt::format("the report recorded: first diverging component {} at tick {}", *component,
                                    field_or_empty(report, "desync_tick")));
    return lines;
}

// The newest history row of the tick, by index.
std::optional<std::size_t> newest_row_of(std::span<const HashRow> history, std::uint32_t tick) {
    // The index is tested before it is lowered, so the unsigned counter never wraps inside the
    // loop: three rows are visited as 2, 1, 0 and an empty history not at all.
    for (std::size_t i = history.size(); i-- > 0;)
        if (history[i].tick == tick) return i;
    return std::nullopt;
}

}  // namespace

// With first_tick 100, three log rows and history ticks 101, 101, 102, row 0 finds nothing, row 1
// takes history index 1 and row 2 takes index 2, so `compared` is 2 and the older row for 101 is
// never read.
HashComparison replay_match_log(scene::Scene& scene, std::uint32_t first_tick, std::span<const net::TickRow> rows,
                                std::span<const HashRow> history) {
    HashComparison out;
    std::vector<bool> used(history.size(), false);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The step comes before the lookup because each tick builds on the one before it. Skipping
        // rows without history would put every later hash out of place.
        const ComponentValues hashes = step_net_remotes(scene, rows[i], 0).values();
        const std::uint32_t tick = first_tick + static_cast<std::uint32_t>(i);
        const std::optional<std::size_t> row = newest_row_of(history, tick);
        if (!row || used[*row]) continue;
        used[*row] = true;
        ++out.compared;
        // Later ticks are still stepped and counted, but a state that has parted once says little
        // by its later hashes.
        if (out.first) continue;
        // Components are tested in index order, so if 3 and 5 both differ at tick 101 the result
        // is tick 101, component 3.
        for (std::size_t c = 0; c < hashes.size(); ++c)
            if (hashes[c] != history[*row].hashes[c]) {
                out.first = HashDifference{tick, c};
                break;
            }
    }
    return out;
}

std::expected<Lines, Error> bug_replay_bytes(const std::filesystem::path& image, std::span<const std::uint8_t> archive,
                                             const std::optional<std::filesystem::path>& shot) {
    std::expected<std::vector<ReportEntry>, std::string> entries = read_report_zip(archive);
    if (!entries) return std::unexpected(Error(std::move(entries.error())));
    const ReportEntry* text = find_entry(*entries, "report.txt");
    if (!text) return std::unexpected(fail(NO_REPORT_TEXT));
    const std::string report = utf8_lossy(text->data);
    // Only the exact text "desync" takes the match path; a missing or other kind is replayed as a
    // session. The picture path is not passed to the desync replay, which draws nothing.
    if (report_field(report, "kind") == "desync") return desync_replay(image, *entries, report);
    return session_replay(image, *entries, report, shot);
}

std::expected<Lines, Error> bug_replay(const std::filesystem::path& image, const std::filesystem::path& archive,
                                       const std::optional<std::filesystem::path>& shot) {
    // The limit, 256 << 20 or 268,435,456 bytes, is given to the read itself. `bytes` owns the
    // archive while the call below works on a view of it.
    std::expected<std::vector<std::uint8_t>, IoError> bytes = platform::read_whole_file(archive, REPORT_ZIP_LIMIT);
    if (!bytes) return std::unexpected(read_error(archive, bytes.error().text));
    return bug_replay_bytes(image, *bytes, shot);
}

}  // namespace gw::app
