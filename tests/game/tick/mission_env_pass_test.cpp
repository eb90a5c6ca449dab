/*
 * Runs the mission and environment pass on hand-built Drones state, and calls its helpers directly
 * for light flicker, announcement sounds, switch panels and the first-tick setup. The helper tests
 * pass in their own vectors, channels and frame numbers. The pass tests go through Tick::env,
 * whose calls work on one shared Drones, so what one call leaves behind (a started mission, a
 * cleared request, a running fade) is input to the next. The number and order of calls are
 * therefore part of what those tests check. Floats are compared exactly, so a mere change of
 * rounding fails.
 */
#include "game/tick/mission_env_pass.hpp"

#include <gtest/gtest.h>

#include <bit>

#include "core/state_hash.hpp"
#include "game/tick/tick.hpp"
#include "game/tick/tick_passes.hpp"

namespace gw::ai {
namespace {

using script::MissionEvent;

// The refs and view must outlive the env call, which puts them into the pass's context together
// with a null third member. Fill in refs, such as the announcer, before calling env.
struct Tick {
    TickRefs refs;
    PlayerView view;
    void env(Drones& d) const { missions_and_environment(d, {refs, view, nullptr}); }
};

TEST(WeatherLights, FlickerStaysBelowItsBoundForEveryDraw) {
    float last = -1.0f;
    for (std::uint32_t r = 0; r < 65536; ++r) {
        const float f = flicker_of(r);
        ASSERT_GE(f, 0.0f) << r;
        // The largest value is 19999 / 60 / 65000, about 0.005128, so the bound leaves very little
        // room above it.
        ASSERT_LT(f, 0.00513f) << r;
        // Greater or equal, because neighbouring draws may give the same flicker.
        ASSERT_GE(f, last) << r;
        last = f;
    }
    // Both ends are compared without a tolerance. The product for the largest draw keeps its
    // grouping, since each multiplication rounds and another order could change the last bit.
    EXPECT_EQ(flicker_of(0), 0.0f);
    // q = 19999 for the largest r: (19999 * f32(1/60)) * f32(1/65000).
    EXPECT_EQ(flicker_of(0xFFFF), (19999.0f * (1.0f / 60.0f)) * (1.0f / 65000.0f));
    Rng rng{0, 1, 2};
    Rng next = rng;
    next.step();
    EXPECT_EQ(weather_flicker(rng), flicker_of(next.b & 0xFFFF));
    // Comparing the whole generator shows that one flicker costs exactly one step, with the value
    // read from the low 16 bits of b after that step.
    EXPECT_EQ(rng, next);
}

TEST(WeatherLights, RiseAndFallBetweenAQuarterAndTheMaximum) {
    std::vector<EnvLight> lights{
        {1.0f, 4.0f, 0.0f, 1}, {4.5f, 4.0f, 0.5f, 0}, {0.9f, 4.0f, 0.999f, 0}, {2.0f, 0.0f, 0.0f, 1}};
    // The first light rises from 1.0 to 2.5 and on the next step to 5.5. That is past its maximum
    // of 4.0, so it turns to falling without being clamped. The second falls from 4.5 to 2.25,
    // still above the quarter mark of 1.0, and keeps falling.
    step_env_lights(lights, 0.5f);
    EXPECT_EQ(lights[0], (EnvLight{2.5f, 4.0f, 0.5f * (1.0f / 60.0f), 1}));
    EXPECT_EQ(lights[1], (EnvLight{2.25f, 4.0f, 0.5f + 0.5f * (1.0f / 60.0f), 0}));
    // 0.45 is below a quarter of the maximum 4.0, so the light turns round. Its phase would be
    // 0.999 + 0.5 / 60, about 1.007, and passing 1.0 sends it to -1.0.
    EXPECT_EQ(lights[2].level, 0.45f);
    EXPECT_EQ(lights[2].rising, 1);
    EXPECT_EQ(lights[2].phase, -1.0f);                      // passed 1.0
    EXPECT_EQ(lights[3], (EnvLight{2.0f, 0.0f, 0.0f, 1}));  // maximum 0: never moves
    step_env_lights(lights, 0.5f);
    EXPECT_EQ(lights[0].level, 5.5f);
    EXPECT_EQ(lights[0].rising, 0);

    // A thousand ticks of real flicker: the bits are frozen.
    std::vector<EnvLight> many;
    // The mix starts some lights below their quarter mark and some above their maximum: light 0
    // has level 0 of 0.5, light 15 has 1.5 of 0.5.
    for (int i = 0; i < 16; ++i)
        many.push_back({0.1f * static_cast<float>(i), 0.5f + 0.25f * static_cast<float>(i % 5),
                        0.0625f * static_cast<float>(i), static_cast<std::uint8_t>(i & 1)});
    Rng rng = Rng::for_level(9);
    // One flicker per tick is shared by all sixteen lights, so the number of lights does not
    // change how far the generator moves.
    for (int t = 0; t < 1000; ++t) step_env_lights(many, weather_flicker(rng));
    StateHash h;
    for (const EnvLight& l : many) {
        // The order of the fields and of the lights is part of the frozen value; reordering either
        // changes the hash even when the simulation is the same.
        h.f32(l.level);
        h.f32(l.maximum);
        h.f32(l.phase);
        h.u8(l.rising);
    }
    EXPECT_EQ(h.value(), 0xdf2ebb0748adf695u) << std::hex << h.value();
}

TEST(Announcements, TakeTheirSoundFromTheTableUnlessDropped) {
    // A row is kind - 1 and a column is the step. Kinds 3 and 4 have equal rows, so they differ
    // only by the drop rules checked below.
    const std::array<std::array<std::uint32_t, 7>, 4> table{{
        {0x2A4, 0x2A3, 0x298, 0x297, 0x296, 0x295, 0x2A2},
        {0x431, 0x43D, 0x298, 0x297, 0x296, 0x295, 0x438},
        {0x2A1, 0x2A0, 0x298, 0x297, 0x296, 0x295, 0x29B},
        {0x2A1, 0x2A0, 0x298, 0x297, 0x296, 0x295, 0x29B},
    }};
    Channels ch;
    // Kinds 0, 5 and 6 and steps 7 and 8 lie outside the table and must answer nothing instead of
    // indexing past it.
    for (std::uint8_t kind = 0; kind < 7; ++kind)
        for (std::uint8_t step = 0; step < 9; ++step) {
            const auto id = announcement_sound({kind, step}, 0x7000009, ch);
            if (kind >= 1 && kind <= 4 && step < 7)
                EXPECT_EQ(id, table[kind - 1u][step]);
            else
                EXPECT_EQ(id, std::nullopt);
        }
    // Kind 3 is dropped on this level while kind 4, with the same sound, still plays: the kind
    // decides, not the sound.
    EXPECT_EQ(announcement_sound({3, 0}, 0x700000A, ch), std::nullopt);
    EXPECT_EQ(announcement_sound({4, 0}, 0x700000A, ch), 0x2A1u);
    EXPECT_EQ(announcement_sound({1, 0}, 0x700000B, ch), std::nullopt);
    // The same announcement is silent before channel 118 is set and sounds after it, so the
    // channel alone lifts the drop.
    ch.set(118, 1, 0, {}, nullptr);
    EXPECT_EQ(announcement_sound({1, 0}, 0x700000B, ch), 0x2A4u);
}

// Answers the same list on each step and counts the steps, which tells an announcer that was not
// stepped from one whose output was dropped.
class CountingAnnouncer : public TimedAnnouncer {
public:
    std::vector<TimedAnnouncement> out;
    int calls = 0;
    std::vector<TimedAnnouncement> step(Channels&, std::uint32_t) override {
        ++calls;
        return out;
    }
};

TEST(Announcements, WaitWhileACutSceneCameraRuns) {
    CountingAnnouncer announcer;
    // Two of the four have a sound. Kind 9 has no row and step 7 no column, so they add no
    // request.
    announcer.out = {{1, 0}, {2, 6}, {9, 0}, {1, 7}};
    Tick t;
    t.refs.announcer = &announcer;
    Drones d;
    // One camera in state 2 is enough to hold the announcements back, whatever the others are;
    // states 1 and 3 below do not.
    d.camera_states = {1, 2, 0};
    t.env(d);
    EXPECT_EQ(announcer.calls, 0);
    EXPECT_TRUE(d.sound_events.requests.empty());
    d.camera_states = {1, 3};
    t.env(d);
    EXPECT_EQ(announcer.calls, 1);
    ASSERT_EQ(d.sound_events.requests.size(), 2u);
}

TEST(SwitchPanels, LightFromTheirFlagsButNotFromSlotZeroNorTheOpenCurrentPanel) {
    struct Case {
        const char* name;
        SwitchPanel panel;
        // Holds for a finished code sequence only; in the other state no panel of the table may
        // light.
        bool lights;
    };
    auto panel = [](std::uint16_t slot, std::uint16_t mode) {
        SwitchPanel p;
        p.flag_slot = slot;
        p.mode = mode;
        p.channel = 40;
        return p;
    };
    SwitchPanel locked = panel(3, 0);
    locked.locked = 1;
    SwitchPanel used = panel(3, 0);
    used.used = 1;
    // Modes 0 and 2 follow their flag, modes 1 and 3 do not. Slot 9 lies beyond the four flags and
    // must be ignored, not read.
    const Case cases[] = {
        {"plain", panel(3, 0), true},   {"mode 2", panel(3, 2), true},       {"mode 1", panel(3, 1), false},
        {"mode 3", panel(3, 3), false}, {"slot 0", panel(0, 0), false},      {"locked", locked, false},
        {"used", used, false},          {"slot beyond", panel(9, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::uint8_t state : {std::uint8_t{0}, CodeSequence::FINISHED}) {
            // The tested panel sits at index 1, which is also the sequence's current panel, so an
            // unfinished sequence has to keep it dark.
            std::vector<SwitchPanel> panels{SwitchPanel{}, c.panel};
            // Slot 0 is raised too, so the panel on slot 0 stays dark because of its slot and not
            // for want of a flag.
            std::vector<std::uint8_t> flags{1, 1, 1, 1};
            CodeSequence seq;
            seq.current_panel = 1;
            seq.state = state;
            Channels ch;
            panels_follow_flags(panels, flags, seq, ch, 5);
            const bool lit = c.lights && state == CodeSequence::FINISHED;
            EXPECT_EQ(panels[1].lit, lit ? 1 : c.panel.lit);
            EXPECT_EQ(panels[1].fire_pending, lit ? 1 : 0);
            EXPECT_FALSE(ch.is_set(40));  // the channel fires on the next tick
            if (lit) {
                // The second walk finds fire_pending, sets channel 40 in frame 6 and marks the
                // panel used. Frame 7 then leaves the set frame at 6.
                panels_follow_flags(panels, flags, seq, ch, 6);
                EXPECT_TRUE(ch.is_set(40));
                EXPECT_EQ(panels[1].used, 1);
                panels_light_channels(panels, ch, 7);  // used: no more sets
                EXPECT_EQ(ch.set_frames[40], 6u);
            }
        }
    }
}

TEST(SwitchPanels, CodeSequenceFinishesOnce) {
    objects::SoundEvents sounds;
    std::vector<SwitchPanel> panels(2);
    // Here 44 is the channel and the last 2 the flag slot, which the checks below read back.
    panels[1] = {{1, 2, 3}, 0x123, 44, 0, 2};
    Channels ch;
    // Never armed: finished at once, nothing else.
    CodeSequence idle;
    idle.current_panel = 1;
    objects::KeypadLock pad;
    step_code_sequence(idle, pad, panels, ch, 1, sounds);
    EXPECT_EQ(idle.state, CodeSequence::FINISHED);
    EXPECT_EQ(panels[1].lit, 0);

    CodeSequence seq;
    seq.current_panel = 1;
    seq.armed = 1;
    seq.target = {1, 2, 3, 4};
    // All four digits already match, so the step with count 3 shows that the count holds the
    // sequence back and not the digits.
    pad.digits = {1, 2, 3, 4};
    seq.required = 4;
    pad.count = 3;
    step_code_sequence(seq, pad, panels, ch, 2, sounds);
    EXPECT_EQ(seq.state, 0);  // too few digits yet
    pad.count = 4;
    step_code_sequence(seq, pad, panels, ch, 3, sounds);
    EXPECT_EQ(seq.state, CodeSequence::FINISHED);
    EXPECT_EQ(seq.armed, 0);
    EXPECT_EQ(seq.consumed, 1);
    EXPECT_EQ(panels[1].lit, 1);
    // The panel is used and its channel set within the same step, unlike a panel lit by its flag,
    // which fires a walk later.
    EXPECT_EQ(panels[1].used, 1);
    // The sequence step is not given the flag array, so it leaves a mark that the next
    // panels_follow_flags turns into flag slot 2.
    EXPECT_EQ(panels[1].flag_pending, 1);
    EXPECT_EQ(ch.value(44), 1);
    ASSERT_EQ(sounds.requests.size(), 1u);
    // The flag lands in the panel flag array on the next walk.
    std::vector<std::uint8_t> flags(4);
    panels_follow_flags(panels, flags, seq, ch, 4);
    EXPECT_EQ(flags[2], 1);
    EXPECT_EQ(panels[1].flag_pending, 0);
}

TEST(SwitchPanels, BrightenAndComeBackWhenTheirChannelClears) {
    std::vector<SwitchPanel> panels(3);
    panels[0].mode = 1;
    panels[0].brightness_delay = 1;
    panels[0].brightness = {254, 255};
    panels[1].used = 1;
    panels[1].channel = 12;
    panels[1].flag_slot = 1;
    panels[1].brightness = {255, 253};
    panels[2].used = 1;
    panels[2].mode = 2;
    panels[2].channel = 12;
    std::vector<std::uint8_t> flags{0, 1};
    Channels ch;
    ch.set(12, 1, 0, {}, nullptr);
    panels_brightness(panels, flags, ch);
    // The first call spends the delay of 1 and leaves the brightness alone; the second raises 254
    // to 255. A value at 255 stays there and does not wrap to 0.
    EXPECT_EQ(panels[0].brightness, (std::array<std::uint8_t, 2>{254, 255}));
    EXPECT_EQ(panels[0].brightness_delay, 0);
    EXPECT_EQ(panels[1].brightness, (std::array<std::uint8_t, 2>{255, 255}));
    EXPECT_EQ(panels[1].used, 1);
    panels_brightness(panels, flags, ch);
    EXPECT_EQ(panels[0].brightness, (std::array<std::uint8_t, 2>{255, 255}));
    EXPECT_EQ(panels[1].brightness, (std::array<std::uint8_t, 2>{255, 255}));
    ch.set(12, 0, 1, {}, nullptr);
    panels_brightness(panels, flags, ch);
    EXPECT_EQ(panels[1].used, 0);
    // The flag has to fall with the used mark: a raised flag on an unused mode 0 panel would light
    // it again on the next flag walk.
    EXPECT_EQ(flags[1], 0);
    EXPECT_EQ(panels[2].used, 1);  // mode 2 stays used
}

TEST(MissionEnvPass, FirstTickStartsTheMissionAndItsStatistics) {
    struct Case {
        const char* name;
        std::uint32_t level;
        bool saved_stats;
        std::uint32_t stats_mode;
        std::uint32_t guards_in_level;  // after the first tick
        std::uint32_t shots_fired;
    };
    // Each case starts with 7 guards and 5 shots on the books and 3 guards present. The first
    // stage zeroes before counting, giving 3; a later stage adds, giving 10; mode 2 skips the
    // count and keeps 7. Saved statistics replace the result with 10 and 8.
    const Case cases[] = {
        {"first stage, zeroed", 0x7000009, false, 0, 3, 0},
        {"first stage, restored", 0x7000009, true, 1, 10, 8},  // counted, then overwritten
        {"second stage keeps", 0x700000A, false, 0, 7 + 3, 5},
        {"second stage restored", 0x700000A, true, 0, 10, 8},
        {"not counted in mode 2", 0x700000A, false, 2, 7, 5},
        {"no mission", 0x7000041, false, 0, 7 + 3, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drones d;
        d.level_id = c.level;
        d.frame = 123;
        d.guards.resize(3);
        d.stats_mode = c.stats_mode;
        d.statistics.guards_in_level = 7;
        d.statistics.shots_fired = 5;
        d.bonus.counters[0] = 9;
        if (c.saved_stats) {
            d.saved_statistics.flag = 0x101;
            d.saved_statistics.head.guards_in_level = 10;
            d.saved_statistics.head.shots_fired = 8;
            d.saved_statistics.head.after_start_time = 77;
            d.saved_statistics.bonus.counters[0] = 4;
        }
        mission_first_tick(d);
        EXPECT_EQ(d.mission_started, 1);
        EXPECT_EQ(d.statistics.guards_in_level, c.guards_in_level);
        EXPECT_EQ(d.statistics.shots_fired, c.shots_fired);
        // Clearing the flag makes the restore a one-time event.
        EXPECT_EQ(d.saved_statistics.flag, 0u);
        if (c.saved_stats) {
            // Frames at 60 a second become hundredths of a second in whole numbers: 123 * 100 / 60
            // = 205. The saved 77 is not carried over.
            EXPECT_EQ(d.statistics.start_time, 123u * 100 / 60);
            EXPECT_EQ(d.statistics.after_start_time, 0u);
            EXPECT_EQ(d.bonus.counters[0], 4u);
        }
    }
}

TEST(MissionEnvPass, RestoresSavedObjectiveStatesInOrderThenZero) {
    Drones d;
    d.level_id = 0x700000A;
    d.saved_objective_states = std::vector<std::uint32_t>{1, 2, 3, 4, 5};
    // Leftover values far behind the saved words, to show that the tail is overwritten with zeros.
    d.missions.mission.objective_states[23] = {9, 9};
    mission_first_tick(d);
    EXPECT_FALSE(d.saved_objective_states.has_value());
    const auto& s = d.missions.mission.objective_states;
    EXPECT_EQ(s[0], (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(s[1], (std::vector<std::uint32_t>{2}));
    EXPECT_EQ(s[2], (std::vector<std::uint32_t>{3, 4}));
    // The five words are dealt out by each objective's own length of 1, 1, 2 and 2, so the last
    // saved word fills half of objective 3 and a zero the rest.
    EXPECT_EQ(s[3], (std::vector<std::uint32_t>{5, 0}));
    EXPECT_EQ(s[9], (std::vector<std::uint32_t>{0, 0, 0}));  // no start-stage marking
    EXPECT_EQ(s[23], (std::vector<std::uint32_t>{0, 0}));
    // The second stage's level still belongs to the mission named by the first stage's id.
    EXPECT_EQ(d.missions.mission.mission, 0x7000009);
}

TEST(MissionEnvPass, RunsTheMissionUnlessSwitchedOffAndStartsOneFade) {
    Tick t;
    Drones d;
    d.level_id = 0x7000009;
    t.env(d);
    EXPECT_EQ(d.missions.mission_events.size(), 2u);  // revealed objectives
    d.missions.mission_events.clear();
    d.missions.mission_events_off = 1;
    d.channels.set(98, 1, 0, {}, nullptr);
    t.env(d);
    EXPECT_TRUE(d.missions.mission_events.empty());
    // The mission is still switched off here, yet an event already in the list is acted on.
    d.missions.mission_events = {{MissionEvent::NEXT_LEVEL, 0, 0, 0x7000010, 0}};
    t.env(d);
    EXPECT_EQ(d.level_fade.running, 1u);
    EXPECT_EQ(d.level_fade.level_id, 0x7000010u);
    EXPECT_EQ(d.level_fade.fade_ticks, 60u);
    EXPECT_EQ(d.level_fade.hold_ticks, 60u);
    // Starting the fade does not raise the level change in the same tick.
    EXPECT_EQ(d.level_change.raised, 0u);
    d.missions.mission_events = {{MissionEvent::NEXT_LEVEL, 0, 0, 0x7000011, 0}};
    t.env(d);
    EXPECT_EQ(d.level_fade.level_id, 0x7000010u);  // once
}

TEST(MissionEnvPass, CuesTheMusicOnceWhenTheMissionFailsOrCompletes) {
    struct Row {
        const char* name;
        std::uint8_t channel;  // the mission's failed or complete channel
        std::size_t cue;
    };
    for (const Row& row : {Row{"failed", 99, 7}, Row{"complete", 100, 8}}) {
        SCOPED_TRACE(row.name);
        Tick t;
        Drones d;
        d.level_id = 0x7000009;
        t.env(d);
        // The channel stays set through all four steps, so a cue raised from its level instead of
        // once would be counted several times.
        d.channels.set(row.channel, 1, 0, {}, nullptr);
        std::vector<int> cued;  // the steps that raised the cue; the music step clears it in between
        for (int i = 0; i < 4; ++i) {
            d.music_director.music_cues.fill(0);
            t.env(d);
            if (d.music_director.music_cues[row.cue] != 0) cued.push_back(i);
        }
        EXPECT_EQ(cued.size(), 1u);
        EXPECT_EQ(d.music_director.music_cues[row.cue == 7 ? 8 : 7], 0);
    }
}

TEST(MissionEnvPass, WeatherDrawsOnceFromTheLevelGeneratorPerTick) {
    Tick t;
    Drones d;
    d.level_id = 0x7000041;
    d.weather_rng = {5, 6, 7};
    t.env(d);
    EXPECT_FALSE(d.weather.has_value());
    d.env_request = EnvRequest{1, {{{-10, -10, -10}, {10, 10, 10}}}};
    d.env_lights = {{1.0f, 2.0f, 0.0f, 1}};
    // Taken after the start tick, so the differences below cover just the ticks with weather.
    const std::uint64_t before = d.rng.draws;
    t.env(d);
    ASSERT_TRUE(d.weather.has_value());
    EXPECT_FALSE(d.env_request.has_value());
    EXPECT_EQ(d.rng.draws, before + 1);
    EXPECT_GT(d.weather_rng.draws, 0u);
    // Weather made from a fresh start state has the same velocities, so the leftover {5, 6, 7} in
    // weather_rng was replaced before the weather drew from it.
    Rng fresh = WEATHER_RNG_START;
    objects::Weather expected = objects::Weather::create(1, 0x7000041, {{{-10, -10, -10}, {10, 10, 10}}}, fresh);
    EXPECT_EQ(d.weather->base_velocities, expected.base_velocities);
    for (int i = 0; i < 10; ++i) t.env(d);
    // One draw for the first weather tick and ten more: the weather's own draws never reach the
    // level generator.
    EXPECT_EQ(d.rng.draws, before + 11);
}

TEST(MissionEnvPass, HandsOverTheFlashAndTakesTheTimerRequest) {
    Tick t;
    Drones d;
    objects::FlashTimer flash;
    flash.timer = 11.0f;
    flash.length = 20.0f;
    flash.started = 1;
    flash.drives_flash = 1;
    d.world_fx.flash_timers.push_back(flash);
    d.timer_request = {3, 2.0f, 4.0f};
    t.env(d);
    // The timer has already been stepped from 11 to 10 when it is handed over, and the pass takes
    // flash_on down.
    EXPECT_EQ(d.player_flash, (ScreenFlash{10.0f, static_cast<float>(191) / 255.0f}));
    EXPECT_EQ(d.world_fx.flash_on, 0u);
    EXPECT_EQ(d.timer, 2.0f);
    EXPECT_EQ(d.timer_values, (std::array<float, 2>{2.0f, 4.0f}));
    EXPECT_EQ(d.timer_request.flags, 0u);
    // With flags 3 the timer was taken; with 2 the lowest bit is clear and the timer keeps 2.0
    // instead of 7.0.
    d.timer_request = {2, 7.0f, 8.0f};
    t.env(d);
    EXPECT_EQ(d.timer, 2.0f);
}

}  // namespace
}  // namespace gw::ai
