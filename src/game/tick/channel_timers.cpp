/*
 * Runs four countdowns, each bound to a trigger channel that starts it when set and stops it when
 * cleared. A timer moves from stage 6 down to 2 as its time falls, and each change is reported as
 * an event. Timer 2 has a longer way in: it first releases a channel waiting in entry 1, then sits
 * out a delay in entry 5.
 */
#include "game/tick/channel_timers.hpp"

namespace gw::ai {
namespace {

constexpr float FRAME_SECONDS = 0.016666668f;
constexpr float FULL_TIME = 240.0f;
constexpr float TIMER_2_DELAY = 8.0f;

struct StageRow {
    float below;  // the new time must be below this (the last row: at most 0)
    std::uint8_t next;
};
// Stages 6 to 3; stage 2 ends the timer.
constexpr StageRow STAGES[] = {{180.0f, 5}, {120.0f, 4}, {60.0f, 3}, {6.0f, 2}};

}  // namespace

std::vector<TimerEvent> step_channel_timers(ChannelTimers& timers, Channels& channels, std::uint32_t frame) {
    std::vector<TimerEvent> events;
    for (std::uint64_t i = 1; i <= 4; ++i) {
        ChannelTimer& t = timers[i];
        if (t.channel == ChannelTimer::NO_CHANNEL) continue;
        // A stop is reported once, because the stage is 0 from then on. Entry 5's delay stands
        // still while timer 2's channel is off.
        if (!channels.is_set(t.channel)) {
            if (t.stage != 0) {
                t.stage = 0;
                t.time = -1.0f;
                events.push_back({i, 0});
            }
            continue;
        }
        // A running timer never gets down to -1: stage 2 ends at the first time at or below 0, so
        // this value can only mean that it is not running.
        if (t.time <= -1.0f) {
            if (i == 2) {
                ChannelTimer& delay = timers[5];
                if (delay.time > 0.0f) {
                    delay.time -= FRAME_SECONDS;
                    continue;
                }
                ChannelTimer& waiting = timers[1];
                // The first frame with a waiting channel cancels timer 1 and sets the 8-second
                // delay. About 480 frames later entry 1 is empty, this block is passed over and
                // timer 2 starts.
                if (waiting.channel != ChannelTimer::NO_CHANNEL) {
                    events.push_back({1, 0});
                    waiting.time = -1.0f;
                    // Written straight into the table: no set frame and no logs, only the change list.
                    if (waiting.channel < channels.values.size()) {
                        channels.values[waiting.channel] = 1;
                        if (channels.history)
                            channels.history->push_back(ChannelChange::make(frame, waiting.channel, 1));
                    }
                    waiting.channel = ChannelTimer::NO_CHANNEL;
                    waiting.stage = 0;
                    delay.time = TIMER_2_DELAY;
                    continue;
                }
            }
            t.time = FULL_TIME;
            t.stage = 6;
            events.push_back({i, 6});
            continue;
        }
        t.time -= FRAME_SECONDS;
        if (t.stage >= 3 && t.stage <= 6) {
            // Stage 6 reads row 0 and stage 3 reads row 3. At stage 6, a time falling from 180.01
            // to 179.99 gives stage 5 and one event.
            const StageRow& row = STAGES[6 - t.stage];
            if (t.time < row.below) {
                t.stage = row.next;
                events.push_back({i, row.next});
            }
        } else if (t.stage == 2 && t.time <= 0.0f) {
            // Stage 0 here keeps the next frame, which finds the channel off, from reporting a
            // stop as well.
            t.stage = 0;
            t.time = -1.0f;
            if (t.channel != 0) channels.set(t.channel, 0, frame);
            events.push_back({i, 1});
        }
    }
    return events;
}

}  // namespace gw::ai
