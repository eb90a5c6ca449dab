// The tick's script timers: random scripts on the interval, the final script
// when the duration runs out, the end channel after the end delay, and the
// stop and enable channels.
#include "game/tick/script_timer_pass.hpp"

#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "game/tick/tick.hpp"
#include "game/tick/tick_passes.hpp"
#include "game/script/world_access.hpp"
#include "game/tick/nis_scripts.hpp"
#include "support/game/tick/tick_kit.hpp"
#include "support/script/script_asm.hpp"

namespace gw::ai {
namespace {

constexpr std::uint32_t SCRIPT_A = 0x6000801, SCRIPT_B = 0x6000802, SCRIPT_FINAL = 0x6000803;

struct TimerFixture {
    std::unique_ptr<Drones> d = std::make_unique<Drones>();
    // The key of the script each slot was started with, in slot order.
    std::vector<std::uint32_t> started;
    std::vector<std::uint32_t> started_at;

    explicit TimerFixture(objects::ScriptTimer timer, std::uint16_t script_frames = 30) {
        d->rng = Rng::for_level(0x7000005);
        for (const std::uint32_t key : {SCRIPT_A, SCRIPT_B, SCRIPT_FINAL}) {
            NisScript s;
            s.id = key;
            s.end_time = script_frames;
            // One stream that ends the script after `script_frames`.
            s.streams.resize(1);
            s.streams[0].code = test::ScriptAsm{}.end(script_frames).bytes();
            d->nis_scripts.scripts.entries[key] = std::make_shared<const NisScript>(s);
        }
        d->script_timers.push_back(timer);
    }

    objects::ScriptTimer& timer() { return d->script_timers.at(0); }

    // One frame of the timer, as the tick gives it; the key of a script it started.
    void step() {
        d->frame += 1;
        const std::size_t before = d->script_instances.size();
        step_script_timer(*d, timer(), WorldAccess::neutral());
        if (d->script_instances.size() > before) {
            ASSERT_EQ(d->script_instances.size(), before + 1);
            started_at.push_back(d->frame);
            ASSERT_TRUE(timer().instance);
            EXPECT_EQ(*timer().instance, before);
            EXPECT_EQ(timer().signalled, 1);
            EXPECT_EQ(timer().instance_flag, 1);
            started.push_back(d->script_instances.back().player->script->id);
        }
    }
};

objects::ScriptTimer timer_of(float duration, float end_delay) {
    objects::ScriptTimer t;
    t.script_a = SCRIPT_A;
    t.script_b = SCRIPT_B;
    t.final_script = SCRIPT_FINAL;
    t.duration_init = t.duration = duration;
    t.end_delay = end_delay;
    t.origin = {3.0f, 1.0f, -2.0f};
    t.end_channel = 40;
    return t;
}

TEST(ScriptTimerPass, RandomScriptsOnTheIntervalThenTheFinalScriptThenTheEndChannel) {
    TimerFixture f(timer_of(25.0f, 2.0f));
    std::uint32_t channel_at = 0, gone_at = 0;
    for (std::uint32_t t = 1; t <= 1800 && gone_at == 0; ++t) {
        f.step();
        if (channel_at == 0 && f.d->channels.is_set(40)) channel_at = t;
        if (f.timer().removed != 0) gone_at = t;
    }
    // Ten seconds between the random scripts; the final one when 25 s are
    // gone, one frame late for the sum of single-precision sixtieths.
    ASSERT_EQ(f.started_at, (std::vector<std::uint32_t>{600, 1200, 1501}));
    ASSERT_EQ(f.started.size(), 3u);
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(f.started[i] == SCRIPT_A || f.started[i] == SCRIPT_B);
    EXPECT_EQ(f.started[2], SCRIPT_FINAL);
    EXPECT_EQ(f.d->rng.draws, 2u) << "one choice per random script, none for the final";
    EXPECT_EQ(channel_at, 1622u) << "two seconds (and a frame of rounding) after the final script";
    // The final script (30 frames) ended long before: the timer goes in the frame after the channel.
    EXPECT_EQ(gone_at, 1623u);
    EXPECT_TRUE(f.d->script_instances[2].empty());
}

TEST(ScriptTimerPass, AScriptStillRunningKeepsItsTurnAndTheFinalScriptReplacesIt) {
    // Scripts that last longer than the interval: the second turn finds the
    // first still running and starts nothing, and the final one stops it.
    TimerFixture f(timer_of(25.0f, 0.5f), 1000);
    for (std::uint32_t t = 1; t <= 1560; ++t) f.step();
    EXPECT_EQ(f.started_at, (std::vector<std::uint32_t>{600, 1501}));
    EXPECT_EQ(f.d->rng.draws, 1u);
    EXPECT_TRUE(f.d->script_instances[0].empty()) << "stopped for the final script";
    EXPECT_EQ(f.timer().stage, SCRIPT_TIMER_ENDED);
    EXPECT_EQ(f.timer().removed, 0) << "waits for its final script";
}

TEST(ScriptTimerPass, StopAndEnableChannels) {
    struct Row {
        const char* name;
        std::uint16_t enable;
        bool enable_on;
        bool stop_at_700;
        std::vector<std::uint32_t> started_at;
    };
    const Row rows[] = {
        {"stop channel clear, no enable channel", 0, false, false, {600}},
        {"stop channel on ends it with its script and voice", 0, false, true, {600}},
        {"enable channel off holds the clocks", 6, false, false, {}},
        {"enable channel on", 6, true, false, {600}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        objects::ScriptTimer t = timer_of(100.0f, 1.0f);
        t.stop_channel = 5;
        t.enable_channel = row.enable;
        TimerFixture f(t, 1000);
        f.timer().voice_link = f.d->sound_events.play(7);
        if (row.enable_on) f.d->channels.set(6, 1, 0);
        for (std::uint32_t i = 1; i < 700; ++i) f.step();
        if (row.stop_at_700) f.d->channels.set(5, 1, f.d->frame);
        f.step();
        EXPECT_EQ(f.started_at, row.started_at);
        EXPECT_EQ(f.timer().removed != 0, row.stop_at_700);
        if (row.enable != 0 && !row.enable_on) {
            EXPECT_EQ(f.timer().duration, 100.0f);
        }
        if (row.stop_at_700) {
            EXPECT_FALSE(f.timer().instance);
            EXPECT_TRUE(f.d->script_instances[0].empty());
            EXPECT_EQ(f.timer().voice_link, 0u);
            ASSERT_TRUE(f.d->sound_events.voices[0]);
            EXPECT_EQ(f.d->sound_events.voices[0]->phase, objects::VoicePhase::Stopping);
        } else {
            EXPECT_NE(f.timer().voice_link, 0u);
            if (!row.started_at.empty()) {
                EXPECT_TRUE(f.d->script_instances[0].runs()) << "the script runs on";
            }
        }
    }
}

TEST(ScriptTimerPass, TheTickDropsEndedTimersAndKeepsTheOthersInOrder) {
    Drones d;
    for (const std::uint16_t stop : {std::uint16_t{0}, std::uint16_t{9}, std::uint16_t{0}}) {
        objects::ScriptTimer t = timer_of(5.0f, 1.0f);
        t.stop_channel = stop;
        t.placement = d.script_timers.size();
        d.script_timers.push_back(t);
    }
    // Ended with no script left: it goes even while its enable channel is off.
    objects::ScriptTimer ended = timer_of(5.0f, 1.0f);
    ended.stage = SCRIPT_TIMER_ENDED;
    ended.enable_channel = 6;
    ended.placement = 3;
    d.script_timers.push_back(ended);
    d.channels.set(9, 1, 0);
    auto level = test::empty_level_refs();
    script_timer_pass(d, {level->refs, level->view, nullptr});
    ASSERT_EQ(d.script_timers.size(), 2u);
    EXPECT_EQ(d.script_timers[0].placement, 0u);
    EXPECT_EQ(d.script_timers[1].placement, 2u);
    EXPECT_FLOAT_EQ(d.script_timers[1].duration, 5.0f - SCRIPT_TIMER_STEP);
}

}  // namespace
}  // namespace gw::ai
