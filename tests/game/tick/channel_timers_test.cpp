/*
 * Drives step_channel_timers one frame at a time and checks the events it returns against the
 * state it leaves in the timers and the channel table. A timer starts when the channel it is bound
 * to is on, counts down from 240 seconds and reports falling stages from 6 to 1. The tests own the
 * timers, the channels and the frame number, and all three carry over from one run to the next, so
 * the order of the runs within a test matters.
 */
#include "game/tick/channel_timers.hpp"

#include <vector>

#include <gtest/gtest.h>

namespace gw::ai {
namespace {

// Writes the table directly, so the switch itself leaves no entry in the history; a value of 0
// switches the channel off.
void on(Channels& c, std::uint8_t channel, std::uint8_t value = 1) { c.values[channel] = value; }

// Steps until `frames` frames have passed, collecting the events with their frame.
struct Events {
    std::vector<std::pair<std::uint32_t, TimerEvent>> events;
};
// Advances the caller's frame, so the next call goes on where this one ended: from frame 100 with
// one frame to run, the step sees 100 and the caller is left with 101.
Events run_timers(ChannelTimers& timers, Channels& channels, std::uint32_t& frame, std::uint32_t frames) {
    Events r;
    for (std::uint32_t k = 0; k < frames; ++k, ++frame)
        for (const TimerEvent& e : step_channel_timers(timers, channels, frame)) r.events.push_back({frame, e});
    return r;
}

TEST(ChannelTimers, AreBuiltIdle) {
    const ChannelTimers timers{};
    for (const ChannelTimer& t : timers) EXPECT_EQ(t, (ChannelTimer{-1.0f, 255, 0}));
    Channels channels;
    ChannelTimers copy = timers;
    EXPECT_TRUE(step_channel_timers(copy, channels, 1).empty());
}

TEST(ChannelTimers, CountDownFourMinutesThroughTheirStagesAndClearTheChannel) {
    ChannelTimers timers{};
    timers[3].channel = 40;
    Channels channels;
    on(channels, 40);
    std::uint32_t frame = 0;
    // The countdown takes 240 * 60 frames; the ten extra leave room for rounding and would show
    // any event after the last stage.
    const Events r = run_timers(timers, channels, frame, 240 * 60 + 10);
    std::vector<std::uint8_t> stages;
    for (const auto& [f, e] : r.events) {
        EXPECT_EQ(e.slot, 3u);
        stages.push_back(e.stage);
    }
    EXPECT_EQ(stages, (std::vector<std::uint8_t>{6, 5, 4, 3, 2, 1}));
    ASSERT_EQ(r.events.size(), 6u);
    // Each stage falls in the frame its threshold is passed, a minute apart
    // give or take the rounding of the per-frame step.
    EXPECT_NEAR(static_cast<double>(r.events[1].first), 3600.0, 2.0);
    // Stage 2 comes with about 6 seconds left (240 - 234) and stage 1 when the time runs out. The
    // tolerance widens because the rounding adds up over the frames.
    EXPECT_NEAR(static_cast<double>(r.events[4].first), 234 * 60.0, 3.0);
    EXPECT_NEAR(static_cast<double>(r.events[5].first), 240 * 60.0, 4.0);
    EXPECT_EQ(channels.value(40), 0);
    EXPECT_EQ(timers[3].time, -1.0f);
    EXPECT_EQ(timers[3].stage, 0);
}

TEST(ChannelTimers, ATimerSwitchedOffStopsOnceAndRestartsInFull) {
    ChannelTimers timers{};
    timers[1].channel = 7;
    Channels channels;
    on(channels, 7);
    std::uint32_t frame = 0;
    run_timers(timers, channels, frame, 140 * 60);  // about 100 seconds left
    EXPECT_EQ(timers[1].stage, 4);
    on(channels, 7, 0);
    const Events stopped = run_timers(timers, channels, frame, 100);
    // One event in 100 frames: the stop is reported once, as stage 0, and not again while the
    // channel stays off.
    ASSERT_EQ(stopped.events.size(), 1u);
    EXPECT_EQ(stopped.events[0].second, (TimerEvent{1, 0}));
    EXPECT_EQ(timers[1].time, -1.0f);
    on(channels, 7);
    const Events again = run_timers(timers, channels, frame, 1);
    ASSERT_EQ(again.events.size(), 1u);
    EXPECT_EQ(again.events[0].second, (TimerEvent{1, 6}));
    // Exactly 240, because the step that starts a timer does not yet take a frame off it.
    EXPECT_EQ(timers[1].time, 240.0f);
}

TEST(ChannelTimers, TimerTwoFirstRaisesThePendingChannelThenWaitsEightSeconds) {
    ChannelTimers timers{};
    timers[1].channel = 50;  // pending for timer 2; off, so timer 1 itself stays quiet
    timers[2].channel = 60;
    Channels channels;
    channels.history.emplace();
    on(channels, 60);
    std::uint32_t frame = 100;
    const Events first = run_timers(timers, channels, frame, 1);
    ASSERT_EQ(first.events.size(), 1u);
    // The event names slot 1, though it is timer 2's channel that is on.
    EXPECT_EQ(first.events[0].second, (TimerEvent{1, 0}));
    EXPECT_EQ(channels.value(50), 1);
    EXPECT_EQ(channels.set_frames[50], 0u);  // written straight into the table
    ASSERT_EQ(channels.history->size(), 1u);
    EXPECT_EQ((*channels.history)[0], ChannelChange::make(100, 50, 1));
    // Unbound again, so channel 50, which is now on, does not start timer 1.
    EXPECT_EQ(timers[1].channel, 255);
    // Slot 5's time serves as the wait before timer 2 starts. Eight seconds are 480 frames, so the
    // 470 below stay short of the end and the 20 after them pass it.
    EXPECT_EQ(timers[5].time, 8.0f);
    EXPECT_EQ(timers[2].stage, 0);

    const Events waiting = run_timers(timers, channels, frame, 470);
    EXPECT_TRUE(waiting.events.empty());
    const Events started = run_timers(timers, channels, frame, 20);
    ASSERT_EQ(started.events.size(), 1u);
    EXPECT_EQ(started.events[0].second, (TimerEvent{2, 6}));
    EXPECT_LE(timers[5].time, 0.0f);
}

}  // namespace
}  // namespace gw::ai
