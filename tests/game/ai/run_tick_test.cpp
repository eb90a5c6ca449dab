// `Drones::run_tick`: the tick, then the unit table with its inputs copied in
// and back and its cues played; and the synthetic level's golden run.
#include "game/ai/tick.hpp"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "game/ai/script_timer_pass.hpp"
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
    // When each of the level's parts first acted.
    std::uint32_t door_a_opened = 0, door_b_opened = 0, timer_final = 0, timer_ended = 0;
    for (int i = 0; i < 600; ++i) {
        run.step();
        const std::uint32_t t = run.d->frame;
        const std::vector<objects::Door>& doors = run.d->doors.doors;
        if (door_a_opened == 0 && doors[0].state != objects::DOOR_CLOSED) door_a_opened = t;
        if (door_b_opened == 0 && doors[1].state != objects::DOOR_CLOSED) door_b_opened = t;
        ASSERT_EQ(run.d->script_timers.size(), 1u);
        const std::uint16_t stage = run.d->script_timers[0].stage;
        if (timer_final == 0 && stage == SCRIPT_TIMER_FINAL) timer_final = t;
        if (timer_ended == 0 && stage == SCRIPT_TIMER_ENDED) timer_ended = t;
    }
    // The script object's channel (first raised at tick 150, and toggled by
    // its script) opens the first door and runs the timer's clocks: two
    // seconds to its final script, one more to its end channel, which opens
    // the second door (the door then holds its channel clear until it is
    // open). The final script loops, so the timer stays, waiting for it.
    EXPECT_EQ(door_a_opened, 150u);
    EXPECT_GT(timer_final, 150u + 119u);
    EXPECT_GT(timer_ended, timer_final + 59u);
    EXPECT_EQ(door_b_opened, timer_ended);
    EXPECT_EQ(run.d->doors.doors[1].state, objects::DOOR_OPEN);
    EXPECT_TRUE(run.d->channels.is_set(test::LEVEL_RUN_TIMER_END));
    EXPECT_EQ(run.casings_landed, 15u) << "five bursts of three, each landed";
    // The music started calm and the alarm turned it to action.
    ASSERT_FALSE(run.audio.seen.empty());
    EXPECT_EQ(run.audio.seen.front(), ai::MusicCommand::start(3, test::LEVEL_RUN_TRACK_CALM));
    EXPECT_EQ(run.d->music_reported_track, test::LEVEL_RUN_TRACK_ACTION);
    EXPECT_EQ(run.d->frame, 600u);
    ASSERT_EQ(run.d->script_instances.size(), 2u);
    EXPECT_TRUE(run.d->script_instances[0].empty());  // stopped at tick 300
    EXPECT_TRUE(run.d->script_instances[1].runs());   // the timer's final script
    EXPECT_EQ(run.d->nis_scripts.started, 1u);
    const std::uint64_t hash = run.hash();
    const std::uint64_t draws = run.d->rng.draws;
    test::LevelRun again(16);
    for (int i = 0; i < 600; ++i) again.step();
    EXPECT_EQ(again.hash(), hash);
    EXPECT_EQ(draws, 288u);
    EXPECT_EQ(hash, 0x4C2311500F794AF0u);
}

}  // namespace
}  // namespace gw::ai
