// `Drones::run_tick`: the tick, then the unit table with its inputs copied in
// and back and its cues played; and the synthetic level's golden run.
#include "game/ai/tick.hpp"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "support/game/level_run_kit.hpp"
#include "support/game/tick_kit.hpp"

namespace gw::ai {
namespace {

std::vector<std::uint32_t> sound_ids(const Drones& d) {
    std::vector<std::uint32_t> ids;
    for (const objects::SoundRequest& r : d.sound_events.requests) ids.push_back(r.id);
    return ids;
}

TEST(DronesRunTick, StepsTheUnitTableWithItsInputsAfterTheTickPausedOrNot) {
    struct Row {
        const char* name;
        std::uint8_t paused;
        std::uint8_t flag;
        std::vector<std::uint32_t> sounds;
    };
    const Row rows[] = {
        {"cue flag set", 0, 1, {94, 94}},
        {"cue flag clear", 0, 0, {93, 93}},
        {"paused", 1, 1, {94, 94}},
    };
    auto level = test::empty_level_refs();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Drones d;
        d.paused = row.paused;
        // Two slots whose pulses end this frame: each asks for cue 93 + (third input byte == 1).
        d.slot_table.slots[0].first = 1;
        d.slot_table.slots[0].key = 1;
        d.slot_table.slots[0].pulse = 1;
        d.slot_table.slots[1].first = 2;
        d.slot_table.slots[1].pulse = 1;
        d.unit_input = 0x0305;
        d.unit_input_flag = row.flag;
        const std::uint64_t draws = d.rng.draws;
        d.run_tick(level->refs, level->view, nullptr);
        EXPECT_EQ(sound_ids(d), row.sounds);
        // The step clears the second input byte each pass and leaves the others.
        EXPECT_EQ(d.unit_input, 0x0005u);
        EXPECT_EQ(d.unit_input_flag, row.flag);
        EXPECT_EQ(d.slot_table.states, (std::array<std::uint8_t, 3>{5, 0, row.flag}));
        EXPECT_EQ(d.rng.draws, draws);  // unarmed slots draw nothing
        EXPECT_EQ(d.frame, 1u);
    }
}

TEST(DronesRunTick, TheTickCountsTheFrameFadeDown) {
    auto level = test::empty_level_refs();
    Drones d;
    d.fade = FrameFade{2, 60};
    d.run_tick(level->refs, level->view, nullptr);
    EXPECT_EQ(d.fade, (FrameFade{1, 60}));
    d.run_tick(level->refs, level->view, nullptr);
    EXPECT_FALSE(d.fade);
}

// Run again by CTest with GW_PROFILE and with GW_AILOG set: the switches must
// not move the state.
TEST(LevelRunGolden, SixHundredTicksOfSixteenGuardsThroughRunTick) {
    test::LevelRun run(16);
    for (int i = 0; i < 600; ++i) run.step();
    EXPECT_EQ(run.d->frame, 600u);
    EXPECT_EQ(run.d->script_instances.size(), 1u);
    EXPECT_TRUE(run.d->script_instances[0].empty());  // stopped at tick 300
    EXPECT_EQ(run.d->nis_scripts.started, 1u);
    const std::uint64_t hash = run.hash();
    const std::uint64_t draws = run.d->rng.draws;
    test::LevelRun again(16);
    for (int i = 0; i < 600; ++i) again.step();
    EXPECT_EQ(again.hash(), hash);
    EXPECT_EQ(draws, 288u);
    EXPECT_EQ(hash, 0x6FB19E641AF97042u);
}

}  // namespace
}  // namespace gw::ai
