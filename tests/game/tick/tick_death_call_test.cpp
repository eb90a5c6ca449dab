// Where the guard tick runs the player's death step.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "game/tick/tick.hpp"
#include "support/game/tick/tick_kit.hpp"

namespace gw::ai {
namespace {

// Notes, at each call, how far the tick had come.
struct DeathWatch final : PlayerServices {
    struct Call {
        std::uint32_t tick_frame = 0;  // the state's frame counter
        std::uint32_t frame = 0;       // the frame word given
        Vec3 player;
        std::size_t marks = 0;      // trace marks before the call
        std::uint8_t touched = 0;   // the guard's touched flag, which the prologue clears
        std::size_t positions = 0;  // guard positions the prologue took
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;

    void player_death_step(Drones& d, const TickRefs& refs, Vec3 player, std::uint32_t frame) override {
        calls.push_back(
            {d.frame, frame, player, refs.trace->marks.size(), d.guards[0].touched, d.guard_positions_before.size()});
    }
};

TEST(DronesTick, RunsThePlayerDeathStepOnceRightAfterThePrologue) {
    auto level = test::empty_level_refs();
    TickTrace trace;
    DeathWatch watch;
    level->refs.trace = &trace;
    level->refs.player = &watch;
    level->view.body_pos = {4.0f, 5.0f, 6.0f};
    Drones d;
    d.guards = test::guard_line(1);
    d.frame = 9;
    for (int tick = 0; tick < 2; ++tick) {
        d.guards[0].touched = 1;
        trace.marks.clear();
        d.tick(level->refs, level->view, nullptr);
    }
    // Before the tick's first scope and its frame count, after the prologue.
    const DeathWatch::Call first{9, 9, {4.0f, 5.0f, 6.0f}, 0, 0, 1};
    const DeathWatch::Call second{10, 10, {4.0f, 5.0f, 6.0f}, 0, 0, 1};
    EXPECT_EQ(watch.calls, (std::vector<DeathWatch::Call>{first, second}));
    ASSERT_FALSE(trace.marks.empty());
    EXPECT_EQ(trace.marks[0].scope, "drones.tick (total)");
}

}  // namespace
}  // namespace gw::ai
