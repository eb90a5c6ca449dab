// The real program with --record and --replay on the demo disc: a headless
// run recorded with the walk aid and played back from the file with no aid,
// and a stranger's replay whose level names a path.
#include <gtest/gtest.h>

#include <string>

#include "app/reports/replay.hpp"
#include "platform/file.hpp"
#include "support/app/built_programs.hpp"
#include "support/app/demo_disc.hpp"
#include "support/app/game_run.hpp"
#include "support/render/lavapipe.hpp"
#include "support/temp_dir.hpp"

namespace gw::app {
namespace replay_program_test {

class ReplayProgram : public testing::Test {
protected:
    void SetUp() override { iso_ = test::write_demo_disc(dir_).string(); }
    test::TempDir dir_;
    std::string iso_;
};

// The program itself: a headless run recorded with the walk aid, then
// played back from the file with no aid, ending in the same state.
TEST_F(ReplayProgram, TheProgramRecordsAHeadlessRunAndPlaysItBack) {
    if (auto missing = test::lavapipe_missing()) GTEST_SKIP() << *missing;
    const std::string file = (dir_.path() / "headless.gwr").string();
    const std::string png = (dir_.path() / "shot.png").string();
    const test::GameRun recorded =
        test::run_game(test::GAME_PROGRAM, dir_, {iso_, "07000001", "--record", file, "--frame", "90", "--shot", png},
                       test::GPU_RUN + " GW_FWD=100 GW_TURN=15");
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    EXPECT_TRUE(test::holds(recorded.err, "[replay] recording to " + file + " (Esc-Esc to stop & write)\n")) << recorded.err;
    EXPECT_TRUE(test::holds(recorded.err, "[replay] wrote 07000001.bin (90 ticks) to " + file + "\n")) << recorded.err;

    const test::GameRun replayed =
        test::run_game(test::GAME_PROGRAM, dir_, {iso_, "07000001", "--replay", file, "--shot", png}, test::GPU_RUN);
    ASSERT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_TRUE(test::holds(replayed.err, "[replay] " + file + " (90 ticks, git ")) << replayed.err;
    const auto end_line = [](const std::string& err) {
        const std::size_t at = err.find("[replay] end: ");
        return at == std::string::npos ? std::string() : err.substr(at, err.find('\n', at) - at);
    };
    EXPECT_FALSE(end_line(recorded.err).empty()) << recorded.err;
    EXPECT_EQ(end_line(replayed.err), end_line(recorded.err));
    const auto player_line = [](const std::string& out) {
        const std::size_t at = out.find("player at ");
        return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
    };
    EXPECT_EQ(player_line(replayed.out), player_line(recorded.out)) << replayed.out;
}

// A stranger's replay names its level; the name is only looked up among the
// disc archive's, never joined to a path.
TEST_F(ReplayProgram, AReplayNamingAPathIsRefusedByTheLoader) {
    ReplayHeader h;
    h.level = "../../etc/passwd";
    h.build_id = std::string(40, '0');
    const std::filesystem::path file = dir_.path() / "stranger.gwr";
    ASSERT_TRUE(platform::write_whole_file(file, encode_replay(h)));
    const test::GameRun run = test::run_game(test::GAME_PROGRAM, dir_, {iso_, "07000001", "--replay", file.string()});
    EXPECT_NE(run.status, 0);
    EXPECT_TRUE(test::holds(run.out + run.err, "no ../../etc/passwd.bin in FILES.BIN"))
        << run.out << run.err;
}

}  // namespace replay_program_test
}  // namespace gw::app
