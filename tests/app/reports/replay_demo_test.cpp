// Record and replay on the demo level: a scripted run of 600 ticks recorded
// through the recorder, then checked against a fresh load of the same level,
// tick by tick, by the replay's own trace and by the component hashes of the
// desync checks.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "app/load/loader.hpp"
#include "app/reports/replay.hpp"
#include "core/error.hpp"
#include "game/sim/component_hashes.hpp"
#include "game/sim/sim.hpp"
#include "support/app/demo_disc.hpp"
#include "support/temp_dir.hpp"

namespace gw::app {
namespace replay_demo_test {

namespace demo = test::demo;

constexpr std::uint32_t TICKS = 600;
constexpr std::uint32_t LEDGER_SEED = 187;

// The scripted input: seeded random axes, buttons and weapon switches, as a
// player at the keys and the mouse might give them.
std::vector<ReplayTick> ledger(std::uint32_t ticks) {
    std::mt19937 random(LEDGER_SEED);
    const auto chance = [&random](std::uint32_t in) { return random() % in == 0; };
    const auto axis = [&random] { return static_cast<float>(static_cast<int>(random() % 3) - 1); };
    std::vector<ReplayTick> out;
    ReplayTick held;
    for (std::uint32_t i = 0; i < ticks; ++i) {
        // Keys are held for a while, not flipped every tick.
        if (chance(20)) held.forward = axis();
        if (chance(30)) held.strafe = axis();
        if (chance(25)) held.button1 = !held.button1;  // crouch
        if (chance(40)) held.button3 = !held.button3;  // aim
        ReplayTick t = held;
        t.turn = static_cast<float>(static_cast<int>(random() % 41) - 20) / 400.0f;
        t.look = static_cast<float>(static_cast<int>(random() % 21) - 10) / 800.0f;
        t.button0 = chance(50);  // jump
        t.arg_a = chance(6);     // the trigger
        t.arg_b = chance(80);
        t.step_a = chance(60) ? 0xFF : 0;
        t.switch_weapon = chance(100) ? std::uint16_t{2} : NO_WEAPON_SWITCH;
        t.dpad = static_cast<std::uint8_t>(t.forward > 0 ? 1 : t.forward < 0 ? 2 : 0);
        out.push_back(t);
    }
    return out;
}

class ReplayDemo : public testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new test::TempDir;
    }
    static void TearDownTestSuite() { delete dir_; }

    static LoadedLevel load() {
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        std::expected<LoadedLevel, Error> level = load_level_default(test::shared_demo_disc(), demo::LEVEL, false);
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        if (!level) throw std::runtime_error(level.error().message());
        return std::move(*level);
    }

    // The scripted run, recorded: the recorder's header and, before the first
    // tick and after each, the trace entry and the combined component hash.
    struct Recorded {
        Replay replay;
        ReplayTrace trace;
        std::vector<std::uint64_t> hashes;
    };
    static Recorded record() {
        LoadedLevel level = load();
        std::expected<Replay, Error> recorder = Replay::start_recording(
            level, dir_->path() / "run.gwr", demo::LEVEL, std::nullopt, false, replay_options_of(level.options));
        if (!recorder) throw std::runtime_error(recorder.error().message());
        Recorded r{std::move(*recorder), {}, {}};
        const auto keep = [&r](const sim::Sim& sim) {
            r.trace.push_back(replay_trace_entry(sim));
            r.hashes.push_back(sim::net_component_hashes(sim, 0).combined());
        };
        keep(*level.scene.sim);
        for (const ReplayTick& scripted : ledger(TICKS)) {
            // The tick as a player's input reaches the step, then as the recorder keeps it.
            sim::TickInput input = tick_input_from(scripted);
            const bool first = scripted.arg_a, second = scripted.arg_b, third = scripted.use_press;
            r.replay.header.ticks.push_back(replay_tick_from(input, first, second, third));
            level.scene.step(input, first ? 1 : 0, second ? 1 : 0, third ? 1 : 0);
            keep(*level.scene.sim);
        }
        return r;
    }

    static inline test::TempDir* dir_ = nullptr;
};

TEST_F(ReplayDemo, AReplayRunsThroughTheRecordedStates) {
    const Recorded run = record();
    // The run went somewhere: the scripted walk moved the player.
    ASSERT_EQ(run.trace.size(), TICKS + 1);
    EXPECT_NE(run.trace.front().player_pos, run.trace.back().player_pos);
    EXPECT_EQ(run.trace.back().tick - run.trace.front().tick, TICKS);

    // The file carries it all: written and read back, then checked on a fresh load.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(write_replay_file(run.replay));
    testing::internal::GetCapturedStderr();
    const std::expected<Replay, Error> opened = open_replay(run.replay.path);
    ASSERT_TRUE(opened) << opened.error().message();

    LoadedLevel fresh = load();
    std::vector<std::uint64_t> hashes{sim::net_component_hashes(*fresh.scene.sim, 0).combined()};
    const std::expected<ReplayTrace, Error> trace = check_replay_start(
        fresh, opened->header, [&hashes](const sim::Sim& sim) { hashes.push_back(sim::net_component_hashes(sim, 0).combined()); });
    ASSERT_TRUE(trace) << trace.error().message();
    ASSERT_EQ(trace->size(), TICKS + 1);
    for (std::size_t i = 0; i < trace->size(); ++i) {
        ASSERT_EQ((*trace)[i], run.trace[i]) << "tick " << i;
        ASSERT_EQ(hashes[i], run.hashes[i]) << "tick " << i;
    }
}

TEST_F(ReplayDemo, TheStartIsCheckedBeforeAnyTick) {
    LoadedLevel level = load();
    const std::expected<Replay, Error> recorder =
        Replay::start_recording(level, "x.gwr", demo::LEVEL, std::nullopt, false, std::nullopt);
    ASSERT_TRUE(recorder);
    const ReplayHeader start = recorder->header;
    const auto position = [](const std::array<float, 3>& p) { return fmt::format("[{}, {}, {}]", p[0], p[1], p[2]); };

    ReplayHeader near = start;
    near.player_pos[0] += 0.0005f;
    near.ticks.resize(2);
    const std::expected<ReplayTrace, Error> passed = check_replay_start(level, near);
    ASSERT_TRUE(passed) << passed.error().message();
    EXPECT_EQ(passed->size(), 3u);
    EXPECT_EQ(passed->front().player_pos, start.player_pos);

    LoadedLevel again = load();
    ReplayHeader far = start;
    far.player_pos[2] += 0.002f;
    EXPECT_EQ(check_replay_start(again, far).error().message(),
              "replay start mismatch: player " + position(start.player_pos) + " vs header " + position(far.player_pos));

    ReplayHeader other_rng = start;
    other_rng.rng_b ^= 1;
    EXPECT_EQ(check_replay_start(again, other_rng).error().message(),
              fmt::format("replay start mismatch: rng ({:#x},{:#x}) vs header ({:#x},{:#x}) \u2014 non-deterministic load",
                          start.rng_a, start.rng_b, start.rng_a, start.rng_b ^ 1));

    // Options in the header replace the level's; a header without leaves them.
    ReplayHeader with_options = start;
    with_options.options = ReplayOptions{true, true, false, true};
    LevelOptions before = again.options;
    ASSERT_TRUE(check_replay_start(again, start));
    EXPECT_EQ(again.options, before);
    ASSERT_TRUE(check_replay_start(again, with_options));
    EXPECT_EQ(replay_options_of(again.options), *with_options.options);
}

// The end of the scripted run, as every build must reach it. Re-freeze only
// with a commit that names the behaviour that changed.
const ReplayTraceEntry SCRIPTED_RUN_END{{std::bit_cast<float>(0x4132f87au), std::bit_cast<float>(0x3fc80acau),
                                          std::bit_cast<float>(0x410fa5f0u)},
                                         std::bit_cast<float>(0x400e3aceu),
                                         std::bit_cast<float>(0x3d1eb850u),
                                         12,
                                         36,
                                         0x19943e82,
                                         0x4a7ea9d9,
                                         600,
                                         2};
constexpr std::uint64_t SCRIPTED_RUN_END_HASH = 0x9e29e5947d8a4aca;

TEST_F(ReplayDemo, ScriptedRunEndGolden) {
    const Recorded run = record();
    const ReplayTraceEntry& end = run.trace.back();
    EXPECT_EQ(end, SCRIPTED_RUN_END) << fmt::format(
        "{{{{{:#010x}, {:#010x}, {:#010x}}}, {:#010x}, {:#010x}, {}, {}, {:#x}, {:#x}, {}, {}}} hash {:#x}",
        std::bit_cast<std::uint32_t>(end.player_pos[0]), std::bit_cast<std::uint32_t>(end.player_pos[1]),
        std::bit_cast<std::uint32_t>(end.player_pos[2]), std::bit_cast<std::uint32_t>(end.yaw),
        std::bit_cast<std::uint32_t>(end.pitch), end.clip, end.spare, end.rng_a, end.rng_b, end.tick, end.weapon,
        run.hashes.back());
    EXPECT_EQ(run.hashes.back(), SCRIPTED_RUN_END_HASH) << std::hex << run.hashes.back();
}

}  // namespace replay_demo_test
}  // namespace gw::app
