// Channel-driven movers: starting on a channel or a touch, running once,
// waiting or halting at the end, and looping.
#include <gtest/gtest.h>

#include "game/objects/channel_movers.hpp"

namespace gw::script {
namespace {

// A mover along x with `keys` keys one unit apart.
objects::PathObject mover(std::size_t keys, std::uint32_t duration, std::uint16_t state) {
    objects::PathObject m;
    // Key k lies at x = k, so the x of the transform reads directly as the path position it was
    // sampled at.
    for (std::size_t k = 0; k < keys; ++k) m.keys.keys.push_back({Quat{}, Vec3{static_cast<float>(k), 0.0f, 0.0f}});
    m.keys.prepare();
    // The rate is the number of ticks from the first key to the last. Four keys at 60 give a step
    // of 3 / 60 = 0.05 per tick.
    m.rate = duration;
    m.state = state;
    m.stop_time = -1.0f;
    // The start transform lies off the path, so the first sample is easy to tell from an untouched
    // mover.
    m.transform[3] = {5.0f, 6.0f, 7.0f, 1.0f};
    return m;
}

TEST(ChannelMovers, AWaitingMoverStartsOnItsChannelWithItsSoundAndMovesAtOnce) {
    objects::PathMovers ms;
    ms.movers.push_back(mover(4, 60, MOVER_WAITING));
    ms.movers[0].channel = 20;
    ms.movers[0].start_sound = 77;
    ms.movers.push_back(mover(1, 60, MOVER_WAITING));  // too few keys: never stepped
    ms.movers[1].channel = 20;
    Channels ch;
    channel_movers_step(ms, ch, {}, 1);
    EXPECT_EQ(ms.movers[0].state, MOVER_WAITING);
    EXPECT_TRUE(ms.sound_notes.empty());
    ch.set(20, 1, 1);
    // The order within this step matters. The sound note takes the old place (5, 6, 7), then the
    // transform is sampled at position 0, and then the position moves on by 0.05.
    channel_movers_step(ms, ch, {}, 2);
    EXPECT_EQ(ms.movers[0].state, MOVER_ONCE);
    ASSERT_EQ(ms.sound_notes.size(), 1u);
    EXPECT_EQ(ms.sound_notes[0], (objects::PathMoverNote{77, {5.0f, 6.0f, 7.0f}}));
    EXPECT_EQ(ms.movers[0].transform[3][0], 0.0f);  // sampled at key 0
    EXPECT_EQ(ms.movers[0].path_time, 3.0f / 60.0f);
    EXPECT_EQ(ms.movers[1].path_time, 0.0f);
}

TEST(ChannelMovers, TouchesStartMoversAndSetTheirChannelUnlessTheyNeverWriteIt) {
    struct Row {
        std::uint16_t flags;
        std::uint8_t touch;
        bool starts;
        std::uint8_t channel_after;
    };
    // Bit n of the touch byte belongs to flag MOVER_TOUCH_n, so touch 2 does not start a mover
    // that listens for bit 0.
    const Row rows[] = {
        {MOVER_TOUCH_0, 1, true, 1},
        {MOVER_TOUCH_1, 2, true, 1},
        {MOVER_TOUCH_2, 4, true, 1},
        {MOVER_TOUCH_0, 2, false, 0},
        {MOVER_TOUCH_0 | MOVER_NO_CHANNEL_WRITE, 1, true, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.flags * 16 + r.touch);
        objects::PathMovers ms;
        ms.movers.push_back(mover(3, 10, MOVER_WAITING));
        ms.movers.push_back(mover(3, 10, MOVER_WAITING));  // past the touch bytes: untouched
        for (auto& m : ms.movers) {
            m.flags = r.flags;
            m.channel = 9;
        }
        // It needs a channel of its own. Mover 0 may set channel 9 in the same step, and a waiting
        // mover starts when its channel is on.
        ms.movers[1].channel = 10;
        Channels ch;
        const std::uint8_t touch[] = {r.touch};
        channel_movers_step(ms, ch, touch, 3);
        EXPECT_EQ(ms.movers[0].state, r.starts ? MOVER_ONCE : MOVER_WAITING);
        EXPECT_EQ(ch.value(9), r.channel_after);
        EXPECT_EQ(ms.movers[1].state, MOVER_WAITING);
    }
}

TEST(ChannelMovers, AOneWayRunResetsOnceItsKeyIndexPassesTheLastKey) {
    for (const std::uint16_t repeat : {std::uint16_t{0}, std::uint16_t{1}}) {
        objects::PathMovers ms;
        ms.movers.push_back(mover(4, 60, MOVER_ONCE));
        ms.movers[0].tag1 = repeat;
        Channels ch;
        int reset_tick = 0;
        for (int t = 1; t <= 100 && reset_tick == 0; ++t) {
            channel_movers_step(ms, ch, {}, static_cast<std::uint32_t>(t));
            // The first tick already moves the position to 0.05, so a position of 0 can serve as
            // the sign of a reset.
            if (ms.movers[0].path_time == 0.0f) reset_tick = t;
        }
        // Passing position 3 is not enough: the position must reach key 4.
        EXPECT_EQ(reset_tick, 81);
        // A tag1 of 0 sends the mover back to waiting, so it can be started again, and 1 halts it.
        EXPECT_EQ(ms.movers[0].state, repeat == 0 ? MOVER_WAITING : MOVER_HALTED);
        EXPECT_EQ(ms.movers[0].transform[3][0], 3.0f);  // clamped at the last key
    }
}

TEST(ChannelMovers, AOneWayRunStopsJustPastItsStopPosition) {
    objects::PathMovers ms;
    ms.movers.push_back(mover(3, 2, MOVER_ONCE));  // step 1.0
    ms.movers[0].stop_time = 0.9999f;              // 1.0 is above and within 0.0002
    Channels ch;
    channel_movers_step(ms, ch, {}, 1);
    EXPECT_EQ(ms.movers[0].state, MOVER_WAITING);
    // A stop keeps the position, unlike the end of the path, which sets it to 0.
    EXPECT_EQ(ms.movers[0].path_time, 1.0f);
    ms.movers[0].state = MOVER_ONCE;
    ms.movers[0].stop_time = 1.5f;  // below the position: runs on
    // The position goes from 1.0 to 2.0, which is 0.5 past the stop and far outside the 0.0002
    // window, so the jump over the stop goes unnoticed.
    channel_movers_step(ms, ch, {}, 2);
    EXPECT_EQ(ms.movers[0].state, MOVER_ONCE);
}

TEST(ChannelMovers, ALoopWrapsToZeroPastTheLastKey) {
    objects::PathMovers ms;
    ms.movers.push_back(mover(3, 4, MOVER_LOOP));  // step 0.5
    Channels ch;
    std::vector<float> seen;
    for (int t = 0; t < 7; ++t) {
        channel_movers_step(ms, ch, {}, 1);
        seen.push_back(ms.movers[0].path_time);
    }
    // The last key is at 2, but 2.5 is still allowed. The wrap comes when the position would reach
    // 3, the number of keys, and it sets 0 without carrying over a remainder.
    EXPECT_EQ(seen, (std::vector<float>{0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 0.0f, 0.5f}));
    EXPECT_EQ(ms.movers[0].state, MOVER_LOOP);
}

}  // namespace
}  // namespace gw::script
