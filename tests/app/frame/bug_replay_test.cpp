// The bug-report replay on archives made here: the refusals of archives that
// are not whole reports, a player report's session replayed in the demo
// level, and a desync report's match log stepped in the demo arena against
// the reporter's hash history.
#include "app/frame/bug_replay.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/frame/net_step.hpp"
#include "app/load/loader.hpp"
#include "app/reports/desync_report.hpp"
#include "app/reports/entry_save.hpp"
#include "app/reports/match_log.hpp"
#include "app/reports/player_report.hpp"
#include "app/reports/replay.hpp"
#include "app/reports/session_recording.hpp"
#include "core/zip.hpp"
#include "game/sim/component_hashes.hpp"
#include "game/sim/sim.hpp"
#include "net/match_settings.hpp"
#include "support/app/demo_disc.hpp"
#include "support/app/match_rows.hpp"
#include "support/app/report_kit.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_tools.hpp"

namespace gw::app {
namespace bug_replay_test {
namespace bug_replay_kit {

namespace demo = test::demo;

using Lines = std::vector<std::string>;

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// Gives the error's whole chain as text, or a "(ran: …)" text that matches none of the expected
// errors. The disc path does not exist, so an error about the report shows that the report was
// refused before the disc was needed.
std::string replay_error(std::span<const std::uint8_t> zip) {
    const std::expected<Lines, Error> out = bug_replay_bytes("/nonexistent/disc.iso", zip, std::nullopt);
    if (out) return "(ran: " + std::to_string(out->size()) + " lines)";
    return error_chain_text(out.error());
}

// A settings record of the demo arena.
mp::MatchStart arena_match() {
    // Fields not set here keep the defaults of MatchStart. The settings record and the arena
    // loaded directly by fresh_arena both start from this value, so they describe the same match.
    mp::MatchStart s;
    s.arena = demo::ARENA_ID;
    s.humans = 2;
    return s;
}
// Goes into the settings record and into fresh_arena alike. With different seeds, the recorded
// hashes and the replay would not belong to the same match. The desync report prints it as "seed
// 0x7".
constexpr std::uint32_t MATCH_SEED = 7;
// Returned as a vector so that a test can damage single bytes or pack it as an archive entry.
std::vector<std::uint8_t> settings_record(const mp::MatchStart& match = arena_match()) {
    const auto record = net::write_match_settings_record(net::match_settings_from_start(match), MATCH_SEED);
    return {record.begin(), record.end()};
}

TEST(BugReplay, ArchivesThatAreNoWholeReportAreRefusedBeforeAnyLoad) {
    const app::ReportEntry desync = test::report_text({"kind: desync"});
    const app::ReportEntry player = test::report_text({"kind: player report (F10)"});
    // A log without ticks is still a readable log, so the case that uses it gets as far as the
    // missing hash history.
    const std::vector<std::uint8_t> log = encode_match_log(5, {});
    std::vector<std::uint8_t> bad_tag = settings_record();
    // Only the first byte changes and the length stays right, so this case is about the tag and
    // not about the size.
    bad_tag[0] = 2;
    std::vector<std::uint8_t> cut = test::report_zip({player, test::bytes_entry("session.gwr", bytes_of("GWREPLAY"))});
    // A zip local header has 30 fixed bytes, so 40 bytes still begin like an archive but lack the
    // central directory at the end. That separates "truncated" from "not ours".
    cut.resize(40);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> zip;
        std::string error;
    };
    // The desync cases follow the order in which the replay asks for its entries: settings, match
    // log, hash history. Each later case supplies what the one before lacked, so the expected
    // error moves on by one step.
    const std::vector<Case> cases{
        {"no local header", bytes_of("a plain text file, not an archive"), std::string(ZIP_NOT_OURS)},
        {"an empty file", {}, std::string(ZIP_NOT_OURS)},
        {"a cut archive", cut, std::string(ZIP_TRUNCATED)},
        {"no report.txt", test::report_zip({test::bytes_entry("session.gwr", {})}), std::string(NO_REPORT_TEXT)},
        {"no recording", test::report_zip({player}), std::string(NO_SESSION)},
        // A report without a kind is a session report.
        {"no kind, no recording", test::report_zip({test::report_text({"report_id: 1"})}), std::string(NO_SESSION)},
        // The reader's own error, unchanged.
        {"a recording that does not read", test::report_zip({player, test::bytes_entry("session.gwr", bytes_of("GWREPLAX"))}),
         error_chain_text(read_replay(bytes_of("GWREPLAX")).error())},
        {"no settings", test::report_zip({desync}), std::string(NO_MATCH_SETTINGS)},
        {"a bad tag", test::report_zip({desync, test::bytes_entry("match-settings.bin", bad_tag)}),
         std::string(BAD_MATCH_SETTINGS)},
        {"a short record",
         test::report_zip({desync, test::bytes_entry("match-settings.bin", std::vector<std::uint8_t>(631, 1))}),
         std::string(BAD_MATCH_SETTINGS)},
        {"no match log", test::report_zip({desync, test::bytes_entry("match-settings.bin", settings_record())}),
         std::string(NO_MATCH_LOG)},
        {"a cut match log",
         test::report_zip({desync, test::bytes_entry("match-settings.bin", settings_record()),
                           test::bytes_entry("match-log.bin", {1, 0, 0, 0, 1, 0, 0, 0})}),
         std::string(MATCH_LOG_TRUNCATED)},
        {"no history",
         test::report_zip({desync, test::bytes_entry("match-settings.bin", settings_record()),
                           test::bytes_entry("match-log.bin", log)}),
         std::string(NO_HASH_HISTORY)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(replay_error(c.zip), c.error) << c.name;
    }

    // The archive file itself: a missing one names the path it read.
    const test::TempDir dir;
    const std::filesystem::path missing = dir.path() / "gone.zip";
    // Only the start of the message is compared, because the reason for the failed read follows
    // the path.
    const std::expected<Lines, Error> read = bug_replay("/nonexistent/disc.iso", missing, std::nullopt);
    ASSERT_FALSE(read);
    EXPECT_TRUE(error_chain_text(read.error()).starts_with("read " + missing.string())) << error_chain_text(read.error());
}

// Python's zipfile re-packs a report with compression, as an archive tool
// might: refused before any entry is used.
TEST(BugReplay, AReportRepackedWithCompressionIsRefused) {
    if (!test::have_python_zipfile()) GTEST_SKIP() << "/usr/bin/python3 with zipfile is not installed";
    const test::TempDir dir;
    const std::vector<ZipEntry> entries{test::report_text({"kind: desync", std::string(400, 'x')})};
    // Both archives hold the same entry and differ only in the storage method, so the different
    // errors come from the compression alone.
    EXPECT_EQ(replay_error(test::python_write_zip(dir, "deflated", entries)), ZIP_RECOMPRESSED);
    // The same entries stored by Python read as far as the missing settings.
    EXPECT_EQ(replay_error(test::python_write_zip(dir, "stored", entries)), NO_MATCH_SETTINGS);
}

// A player's run on the demo level as the session recording keeps it, and
// the report's lines about where it ended.
struct RecordedRun {
    // The start state and the input of each tick, as they are encoded into session.gwr.
    ReplayHeader header;
    std::optional<EntrySave> entry_save;
    // The first two are lines of the report as the game writes them; `after_line` is what the
    // replay should print once it has run the same ticks.
    std::string tick_line, player_line, after_line;
};

// The health of 73 reappears in the player line, where the carried-state test looks for it. Both
// tables need their full length of ENTRY_SAVE_TABLE, even when all their values are zero.
EntrySave carried_state() {
    EntrySave s;
    s.pair = {73.0f, 20.0f};
    s.flag_byte = 2;
    s.table_bytes.assign(ENTRY_SAVE_TABLE, 0);
    s.table_words.assign(ENTRY_SAVE_TABLE, 0);
    return s;
}

// Plays the level directly, not through bug_replay_bytes, and notes where the player ends. The
// expected lines thus come from a separate run of the same inputs. A failed load throws, which
// fails the calling test.
RecordedRun record_run(std::uint32_t ticks, const std::optional<EntrySave>& save = std::nullopt) {
    // Declared outside the branch because the request holds only a pointer to it, and it must live
    // until load_level has returned.
    std::optional<objects::LevelCarry> carry;
    LoadRequest load;
    load.image_path = test::shared_demo_disc();
    load.level_name = demo::LEVEL;
    if (save) {
        carry = level_carry_of(*save);
        load.carry_over = &*carry;
        // The weapon named by flag_byte is put on the list of weapon models for this load.
        load.weapon_models = {save->flag_byte};
    }
    std::expected<LoadedLevel, Error> level = load_level(std::move(load));
    if (!level) throw std::runtime_error(error_chain_text(level.error()));
    // The header is taken before the first step, since it holds the start state that the replay
    // compares with its own freshly loaded level.
    RecordedRun run{session_header(*level->scene.sim, replay_options_of(level->options)), save, {}, {}, {}};
    for (std::uint32_t t = 0; t < ticks; ++t) {
        ReplayTick k;
        k.forward = 1.0f;
        // The turn changes sign every 30 ticks, by unequal amounts: 30 × 0.02 − 30 × 0.01 leaves
        // 0.3 per 60 ticks. The path therefore bends, and the end position depends on the ticks
        // being replayed in order.
        k.turn = t % 60 < 30 ? 0.02f : -0.01f;
        // Set on ticks 0, 25, 50 and so on, which makes six times in a run of 150 ticks.
        k.arg_a = t % 25 == 0;
        run.header.ticks.push_back(k);
        // The step is fed from the very tick that was recorded, through replay_record_of, so that
        // the recording and the run cannot drift apart. The use press is passed separately, taken
        // from the tick itself.
        ReplayRecord r = replay_record_of(k);
        level->scene.step(r.input, r.e_press, r.r_press, k.use_press ? 1 : 0);
    }
    const sim::Sim& sim = *level->scene.sim;
    run.tick_line = fmt::format("tick: {}", sim.drones.frame);
    run.player_line = player_state_line(sim);
    const ReplayTraceEntry end = replay_trace_entry(sim);
    // The formats must match the replay's own output to the character. For example, {:#04x} counts
    // the "0x" in its width of four, so weapon 5 prints as 0x05.
    run.after_line = fmt::format("after the replay: tick {} player [{:.2f}, {:.2f}, {:.2f}] yaw {:.3f} weapon {:#04x} "
                                 "clip {} spare {}",
                                 end.tick, end.player_pos[0], end.player_pos[1], end.player_pos[2], end.yaw, end.weapon,
                                 end.clip, end.spare);
    return run;
}

// The header is passed separately from the run, so a test can change the recorded start or level
// while the report's tick and player lines stay those of the real run.
std::vector<std::uint8_t> session_zip(const RecordedRun& run, std::initializer_list<std::string_view> extra_lines,
                                      const ReplayHeader& header) {
    std::vector<std::string_view> lines{"kind: player report (F10)", "report_id: 20261229-193000", "version: v-test"};
    lines.insert(lines.end(), extra_lines);
    lines.push_back(run.tick_line);
    lines.push_back(run.player_line);
    std::string text;
    for (const std::string_view l : lines) text += std::string(l) + "\n";
    std::vector<ReportEntry> entries{text_entry("report.txt", text), test::bytes_entry("session.gwr", encode_replay(header))};
    // Added last, and only for a run that had one. The carried-state test shortens the last entry
    // and relies on this order.
    if (run.entry_save) entries.push_back(test::bytes_entry("entry.sav", encode_entry_save(*run.entry_save)));
    return test::report_zip(entries);
}

// An error becomes a single line starting with "error: ", so a test can compare success and
// failure in the same way and print lines[0] when the count is wrong.
Lines replay_lines(std::span<const std::uint8_t> zip, const std::optional<std::filesystem::path>& shot = std::nullopt) {
    const std::expected<Lines, Error> out = bug_replay_bytes(test::shared_demo_disc(), zip, shot);
    if (!out) return {"error: " + error_chain_text(out.error())};
    return *out;
}

TEST(BugReplay, APlayerReportReplaysToTheTickAndPlaceItRecorded) {
    constexpr std::uint32_t TICKS = 150;
    const RecordedRun run = record_run(TICKS);
    // The report's "tick: …" and "player: …" lines, without their keys.
    const std::string recorded = "the report recorded: tick " + run.tick_line.substr(6) + " player " +
                                 run.player_line.substr(8);
    // All five lines are compared in order. No picture is asked for, so no line about a written
    // file follows.
    EXPECT_EQ(replay_lines(session_zip(run, {"difficulty: 1", "session: 150 ticks of 07000001.bin, difficulty 1"},
                                       run.header)),
              (Lines{"report 20261229-193000 \u2014 version v-test", "level 07000001.bin difficulty 1, 150 ticks, entry save false",
                     "start state matches the recording (rng, player, weapon)", run.after_line, recorded}));

    // Without a difficulty line the level is replayed at difficulty 2; a
    // truncated session says that the end cannot be reached.
    const Lines truncated =
        replay_lines(session_zip(run, {"session: 216000 ticks of 07000001.bin (TRUNCATED at the 1-hour cap), difficulty 1"},
                                 run.header));
    ASSERT_GE(truncated.size(), 3u) << truncated[0];
    // The "difficulty 1" at the end of the session line does not count, only a line of its own
    // does. The 150 is the number of ticks in the recording, not the 216000 that the session line
    // claims.
    EXPECT_EQ(truncated[1], "level 07000001.bin difficulty 2, 150 ticks, entry save false");
    EXPECT_EQ(truncated[2], "the recording stops at the 1-hour cap; a later crash cannot be reached");
}

TEST(BugReplay, AStartThatDiffersInTheWeaponStillReplaysButOneInTheRngStops) {
    const RecordedRun run = record_run(30);
    ReplayHeader weapon = run.header;
    // Adding 3 gives a different weapon for every start value, also when the sum wraps past 255.
    weapon.weapon = static_cast<std::uint8_t>(run.header.weapon + 3);
    const Lines lines = replay_lines(session_zip(run, {"difficulty: 1"}, weapon));
    ASSERT_EQ(lines.size(), 5u) << lines[0];
    const auto at = [](const std::array<float, 3>& p) { return fmt::format("[{}, {}, {}]", p[0], p[1], p[2]); };
    // The replayed level's value stands before "vs" and the recorded one after it, as the weapon
    // shows. The rng and the position are equal on both sides, because only the weapon was
    // changed.
    EXPECT_EQ(lines[2], fmt::format("START STATE DIFFERS \u2014 rng {:x}/{:x} vs {:x}/{:x}, player {} vs {}, weapon {:#x} "
                                    "vs {:#x} (the replay may diverge)",
                                    run.header.rng_a, run.header.rng_b, run.header.rng_a, run.header.rng_b,
                                    at(run.header.player_pos), at(run.header.player_pos), run.header.weapon, weapon.weapon));
    // The changed weapon is only reported and not put into the level, so the same inputs still end
    // at the same place.
    EXPECT_EQ(lines[3], run.after_line);

    ReplayHeader rng = run.header;
    // One flipped bit in one of the two rng words is enough to stop the replay, and only the error
    // line is left of the output.
    rng.rng_b ^= 1;
    const Lines stopped = replay_lines(session_zip(run, {"difficulty: 1"}, rng));
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_TRUE(stopped[0].starts_with("error: replay start mismatch: rng")) << stopped[0];
}

TEST(BugReplay, ARunEnteredWithCarriedStateReplaysFromThatState) {
    const RecordedRun run = record_run(60, carried_state());
    const Lines lines = replay_lines(session_zip(run, {"difficulty: 1"}, run.header));
    // Five lines again: the entry save changes the start and the level line but adds no line of
    // its own.
    ASSERT_EQ(lines.size(), 5u) << lines[0];
    EXPECT_EQ(lines[1], "level 07000001.bin difficulty 1, 60 ticks, entry save true");
    EXPECT_EQ(lines[2], "start state matches the recording (rng, player, weapon)");
    EXPECT_EQ(lines[3], run.after_line);
    // Without this check the test would also pass if the recorded run and the replay both ignored
    // the carried state, since their lines would still agree.
    EXPECT_NE(run.player_line.find(" health 73.0 "), std::string::npos) << run.player_line;

    // An entry save that does not read ends the run with its own error.
    std::vector<ReportEntry> entries = *read_report_zip(session_zip(run, {}, run.header));
    // The last entry is entry.sav, as session_zip adds it after the others. Six bytes are too few
    // for a whole save.
    entries.back().data.resize(6);
    EXPECT_EQ(replay_lines(test::report_zip(entries)), (Lines{"error: " + std::string(ENTRY_SAVE_TRUNCATED)}));
}

// A stranger's recording names its level; the name is only looked up among
// the disc archive's names, never made a path.
TEST(BugReplay, ARecordingNamingAPathIsRefusedByTheLoader) {
    // One tick is enough, since the replay fails while loading the level and never steps it.
    const RecordedRun run = record_run(1);
    ReplayHeader stranger = run.header;
    stranger.level = "../../etc/passwd";
    const Lines lines = replay_lines(session_zip(run, {}, stranger));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("no ../../etc/passwd in FILES.BIN"), std::string::npos) << lines[0];
}

// Ticks do not start at 0, so a row's index and its tick differ: row 50 is tick 4050. Confusing
// the two would show in the expected results.
constexpr std::uint32_t FIRST_TICK = 4000;
constexpr std::uint32_t ROWS = 90;

// The two lists run in parallel: rows[i] and history[i] both belong to tick FIRST_TICK + i.
struct Match {
    std::vector<net::TickRow> rows;
    std::vector<HashRow> history;  // the honest hashes of every logged tick
};

// Loads the arena in its start state. The settings go to their record form and back, so that any
// change this conversion makes is in this level just as in one built from a report's record.
LoadedLevel fresh_arena() {
    // GoogleTest allows one capture of this stream at a time, so the capture is ended before a
    // failed load can throw.
    testing::internal::CaptureStderr();
    std::expected<LoadedLevel, Error> level =
        load_match_arena(test::shared_demo_arena_disc(), net::match_start_from_settings(
                                                             net::match_settings_from_start(arena_match()), MATCH_SEED));
    (void)testing::internal::GetCapturedStderr();
    if (!level) throw std::runtime_error(error_chain_text(level.error()));
    return std::move(*level);
}

// Stepped once, on the first call, and then shared by the tests. It is const, so a test that needs
// a damaged history changes its own copy.
const Match& honest_match() {
    static const Match match = [] {
        Match m;
        LoadedLevel level = fresh_arena();
        for (std::uint32_t i = 0; i < ROWS; ++i) {
            m.rows.push_back(test::duel_walk_row(i));
            // The hashes are those returned by the step that has just consumed this row. The row
            // is stored first, and the stored row is the one stepped.
            m.history.push_back({FIRST_TICK + i, step_net_remotes(level.scene, m.rows.back(), 0).values()});
        }
        return m;
    }();
    return match;
}

TEST(BugReplay, TheMatchLogIsComparedWithTheHistoryRowsItHas) {
    const Match& m = honest_match();
    // The reporter's state went its own way at two ticks; the first counts.
    std::vector<HashRow> perturbed = m.history;
    // Rows 50 and 70 are ticks 4050 and 4070. The expected result is tick 4050 with component 3,
    // and still 90 compared rows, so the comparison goes on after the first difference.
    perturbed[50].hashes[3] ^= 1;
    perturbed[70].hashes[1] ^= 1;
    // A history of every third tick, with rows before and after the log.
    std::vector<HashRow> sparse{{FIRST_TICK - 5, {}}};
    // Takes rows 0, 3, … 87, which are 30 rows, the (90 + 2) / 3 of the table below. The added
    // ticks 3995 and 4092 lie outside the log's 4000 to 4089 and must be neither counted nor
    // compared.
    for (std::size_t i = 0; i < m.history.size(); i += 3) sparse.push_back(m.history[i]);
    sparse.push_back({FIRST_TICK + ROWS + 2, {}});
    // A tick the history names twice: the newer row is the one compared.
    std::vector<HashRow> twice = m.history;
    // The altered copy goes in at index 5, and the true row for tick 4010 moves to index 11. The
    // later row in the list must win, or this case would report a difference.
    HashRow stale = twice[10];
    stale.hashes[0] ^= 1;
    twice.insert(twice.begin() + 5, stale);

    // A log whose ticks wrap past 2^32 - 1 to 0, perturbed just after.
    constexpr std::uint32_t NEAR_END = 0xFFFFFFFEu;
    std::vector<HashRow> wrapped = m.history;
    // Unsigned arithmetic wraps: rows 0 to 3 become ticks 0xFFFFFFFE, 0xFFFFFFFF, 0 and 1. The
    // change in row 3 is therefore expected at tick 1, although that number is smaller than the
    // first tick.
    for (HashRow& row : wrapped) row.tick = row.tick - FIRST_TICK + NEAR_END;
    wrapped[3].hashes[6] ^= 1;

    struct Case {
        const char* name;
        std::vector<HashRow> history;
        std::size_t compared;
        std::optional<HashDifference> first;
        // Only the wrapping case sets its own first tick; it must match the numbering of that
        // case's history.
        std::uint32_t first_tick = FIRST_TICK;
    };
    const std::vector<Case> cases{
        {"honest", m.history, ROWS, std::nullopt},
        {"perturbed", perturbed, ROWS, HashDifference{FIRST_TICK + 50, 3}},
        {"sparse", sparse, (ROWS + 2) / 3, std::nullopt},
        {"a tick twice", twice, ROWS, std::nullopt},
        {"empty", {}, 0, std::nullopt},
        {"wrapping", wrapped, ROWS, HashDifference{1, 6}, NEAR_END},
    };
    for (const Case& c : cases) {
        // The replay steps the level it is given, so each case needs one in its start state.
        LoadedLevel level = fresh_arena();
        const HashComparison got = replay_match_log(level.scene, c.first_tick, m.rows, c.history);
        EXPECT_EQ(got.compared, c.compared) << c.name;
        EXPECT_EQ(got.first, c.first) << c.name;
    }
}

TEST(BugReplay, ADesyncReportNamesTheFirstTickAndComponentThatLeaveItsHistory) {
    const Match& m = honest_match();
    // A deque, as append_hash_history takes its rows in that form.
    std::deque<HashRow> rows(m.history.begin(), m.history.end());
    // One bit in component 4 of row 40, which is tick 4040, now differs from what an honest replay
    // computes.
    rows[40].hashes[4] ^= 0x10;
    // The result names the same tick and component as the damaged row. The replay finds its own
    // line by comparing hashes, while "the report recorded" repeats what this result says.
    DesyncResult result;
    result.tick = FIRST_TICK + 40;
    result.component = 4;
    const MatchLog log{FIRST_TICK, m.rows};
    const std::vector<std::uint8_t> record = settings_record();
    const DesyncReport report =
        write_desync_report(result, demo::ARENA_ID, append_hash_history(rows), log, {}, record);
    // The report goes through the real writer and back through the archive reader, so this also
    // covers the agreement between the names and formats of their entries.
    const Lines lines = replay_lines(test::report_zip(report.entries));
    const std::string id = report.id;
    ASSERT_EQ(lines.size(), 5u) << lines[0];
    EXPECT_TRUE(lines[0].starts_with("desync report " + id + " \u2014 version ")) << lines[0];
    EXPECT_EQ(lines[1], fmt::format("level {:08x} seed 0x7 scenario 0x1, {} match ticks from {}, {} history rows",
                                    demo::ARENA_ID, ROWS, FIRST_TICK, ROWS));
    EXPECT_EQ(lines[2], fmt::format("the replay covered {} recorded ticks", ROWS));
    EXPECT_EQ(lines[3], fmt::format("FIRST DIFFERENCE: tick {} component 4 (match) \u2014 the replay's honest state leaves "
                                    "the reporter's recorded hashes there",
                                    FIRST_TICK + 40));
    EXPECT_EQ(lines[4], fmt::format("the report recorded: first diverging component match at tick {}", FIRST_TICK + 40));

    // The honest history: the replay matches, and says the divergence is not in the transcript.
    const DesyncReport honest = write_desync_report(
        result, demo::ARENA_ID, append_hash_history(std::deque<HashRow>(m.history.begin(), m.history.end())), log, {}, record);
    const Lines matched = replay_lines(test::report_zip(honest.entries));
    ASSERT_EQ(matched.size(), 5u) << matched[0];
    // The result still claims a divergence at tick 4040, yet the comparison line reports a match.
    // That line therefore depends on the hashes and not on the claim.
    EXPECT_EQ(matched[3], "the replay matches the recorded hashes at every compared tick (the reporter's divergence "
                          "came from something the transcript does not carry)");
}

}  // namespace bug_replay_kit
}  // namespace bug_replay_test
}  // namespace gw::app
