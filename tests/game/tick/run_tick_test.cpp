// `Drones::run_tick`: the tick, then the unit table with its inputs copied in
// and back and its cues played; and the synthetic level's golden run.
#include "game/tick/tick.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "game/tick/script_timer_pass.hpp"
#include "game/objects/searchlights.hpp"
#include "support/game/tick/level_run_kit.hpp"
#include "support/game/objects/searchlight_kit.hpp"
#include "support/game/tick/tick_kit.hpp"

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

// A sweeping searchlight over the floor: every seventh tick a smoke puff at the
// point its beam lights, six draws each and nothing else; each puff rises and
// is gone after its 128 updates.
TEST(DronesRunTick, ASearchlightsBeamSmokesAndItsPuffsRiseAndDie) {
    auto level = test::empty_level_refs();
    level->view.body_pos = {80.0f, 0.0f, 80.0f};  // far from the beam: it keeps sweeping
    const Level lamps = test::searchlight_level(test::searchlight_group({0.0f, 10.0f, 0.0f}));
    Rng build_rng = Rng::for_level(0);
    Drones d;
    d.searchlights = objects::Searchlights::build(lamps.parts[0].placements, build_rng, lamps, 0);
    std::uint32_t puffs = 0, first_gone = 0;
    float first_y = 0.0f, last_y = 0.0f;
    for (std::uint32_t t = 1; t <= 200; ++t) {
        const std::size_t before = d.particles.particles.size();
        d.run_tick(level->refs, level->view, nullptr);
        const std::vector<objects::Particle>& list = d.particles.particles;
        // Puffs come on multiples of seven and leave 128 ticks later, never on
        // such a tick, so a puff tick grows the list by exactly one.
        if (t % 7 == 0) {
            ASSERT_EQ(list.size(), before + 1) << t;
            const objects::Particle& p = list.back();
            EXPECT_EQ(p.sprite_copy, 0x2000039u);
            EXPECT_EQ(p.size_rate, 0.0015625f);
            EXPECT_EQ(p.position, d.searchlights.lights[0].beam_hit);
            EXPECT_NEAR(p.position.y, 0.0f, 0.02f);  // where the beam meets the floor
            if (++puffs == 1) first_y = p.position.y;
        }
        EXPECT_EQ(d.rng.draws, 6u * puffs) << t;
        // The first puff, the oldest, stays at the front until it dies.
        if (puffs == 0 || first_gone != 0 || t == 7) continue;
        if (list.empty() || list.front().life_left != 128.0f - static_cast<float>(t - 7))
            first_gone = t;
        else
            last_y = list.front().position.y;
    }
    EXPECT_EQ(first_gone, 7u + 128u);
    EXPECT_GT(last_y, first_y + 0.4f);  // 127 rises of at least 0.0033
    EXPECT_LE(d.particles.particles.size(), 19u);  // one every seven ticks, 128 ticks each
}

// A wrecked gun case smokes every tenth tick while it burns out: one coarse
// smoke puff at the case, six draws each, through the whole tick; each puff
// lives 128 ticks.
TEST(DronesRunTick, AWreckedGunCaseSmokesThroughTheTick) {
    auto level = test::empty_level_refs();
    Drones d;
    Turret wreck;
    wreck.state = 6;
    wreck.pos = {2.0f, 0.5f, 3.0f};
    d.turrets.push_back(wreck);
    std::uint32_t smokes = 0;
    for (std::uint32_t t = 1; t <= 300; ++t) {
        d.run_tick(level->refs, level->view, nullptr);
        const bool smoked = t % 10 == 0;
        const std::uint32_t alive = t / 10 - (t >= 128 ? (t - 128) / 10 : 0);  // born in (t - 128, t]
        ASSERT_EQ(d.particles.particles.size(), alive) << t;
        if (smoked) {
            ++smokes;
            const objects::Particle& p = d.particles.particles.back();
            EXPECT_EQ(p.position, wreck.pos);
            EXPECT_EQ(p.size_rate, 0.0015625f);
            EXPECT_EQ(p.colour, (std::array<float, 4>{72.0f, 64.0f, 48.0f, 128.0f}));
        }
        EXPECT_EQ(d.rng.draws, 6u * smokes) << t;
    }
    EXPECT_EQ(smokes, 30u);
}

// Run again by CTest with GW_PROFILE and with GW_AILOG set: the switches must
// not move the state.
TEST(LevelRunGolden, SixHundredTicksOfSixteenGuardsThroughRunTick) {
    test::LevelRun run(16);
    // When each of the level's parts first acted.
    std::uint32_t door_a_opened = 0, door_b_opened = 0, timer_final = 0, timer_ended = 0;
    std::uint32_t door_c_opened = 0, door_c_open = 0, door_guard_passed = 0, particles_left = 0;
    float alarm_timer_before = 0.0f;
    for (int i = 0; i < 600; ++i) {
        const std::size_t particles_before = run.d->particles.particles.size();
        run.step();
        const std::uint32_t t = run.d->frame;
        const std::vector<objects::Door>& doors = run.d->doors.doors;
        if (door_a_opened == 0 && doors[0].state != objects::DOOR_CLOSED) door_a_opened = t;
        if (door_b_opened == 0 && doors[1].state != objects::DOOR_CLOSED) door_b_opened = t;
        const ai::Drone& waiting = run.d->guards[run.door_guard];
        if (door_guard_passed == 0 && waiting.door_passed != 0) door_guard_passed = t;
        if (door_c_opened == 0 && doors[2].state != objects::DOOR_CLOSED) door_c_opened = t;
        if (door_c_open == 0 && doors[2].state == objects::DOOR_OPEN) door_c_open = t;
        if (t % 7 != 0 && run.d->particles.particles.size() < particles_before) ++particles_left;
        if (t == 401) alarm_timer_before = run.d->alarm_timer;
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
    // The guard at the third door works it once a second has passed since it
    // last did, waits while it swings, and goes through on the turn after it
    // stands open (the door steps after the guards).
    EXPECT_EQ(door_c_opened, 61u);
    ASSERT_GT(door_c_open, door_c_opened);
    EXPECT_EQ(door_guard_passed, door_c_open + 1);
    EXPECT_EQ(run.d->guards[run.door_guard].door, std::optional<std::uint64_t>(2));
    // The searchlight's beam smokes from its seventh tick; each puff rises and
    // leaves after 128 updates, and the list keeps shrinking as puffs die.
    EXPECT_EQ(run.first_puff, 7u);
    EXPECT_EQ(run.first_puff_gone, 7u + 128u);
    EXPECT_GT(run.first_puff_last_y, run.first_puff_y + 0.4f);
    EXPECT_GT(particles_left, 50u);
    // The scorch mark under guard 2 sends it to the burning reaction that tick.
    const std::vector<objects::StateLogEntry>& log = run.d->guards[2].state_log;
    EXPECT_NE(std::find(log.begin(), log.end(), objects::StateLogEntry{test::LEVEL_RUN_SCORCH_TICK, 0x7B}), log.end());
    EXPECT_TRUE(run.d->scorch_marks.empty());  // burnt out
    // The alarm raised at tick 400 decays.
    EXPECT_LT(run.d->alarm_timer, alarm_timer_before);
    const std::uint64_t hash = run.hash();
    const std::uint64_t draws = run.d->rng.draws;
    test::LevelRun again(16);
    for (int i = 0; i < 600; ++i) again.step();
    EXPECT_EQ(again.hash(), hash);
    EXPECT_EQ(draws, 829u);
    EXPECT_EQ(hash, 0x8B291B3844B56D3Du);
}

}  // namespace
}  // namespace gw::ai
