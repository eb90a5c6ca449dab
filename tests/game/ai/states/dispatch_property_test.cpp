#include <gtest/gtest.h>

#include "core/switches.hpp"
#include "game/ai/states/dispatch.hpp"
#include "game/tick/tick.hpp"
#include "support/game/ai/states/fake_brain.hpp"
#include "support/game/state_hasher.hpp"

namespace gw::ai {
namespace {

using test::BrainCall;
using test::BrainRow;
using test::FakeBrain;

// States with every property the machine treats apart: watchful, muting,
// unmuting, group-owned, stunned, the waiting state and plain ones.
constexpr DroneState STATES[] = {0x00, 0x10, 0x04, 0x31, 0x12, 0x63, 0x83, 0x86,
                                 0x44, 0x4B, 0x51, 0x55, 0x2E, 0x9C, 0xC0, 0x08};
// Messages from outside; 1 and 2 come only from the machine here, so every
// exit and enter that the brain sees belongs to a change.
constexpr std::uint8_t OUTSIDE[] = {0, 3, 3, 3, 4, 5, 6, 9, 12, 13, 17, 20, 23, 26, 30, 33, 40};

struct Draws {
    Rng rng;
    std::uint32_t below(std::uint32_t n) {
        rng.step();
        return (rng.a ^ rng.b) % n;
    }
    bool chance(std::uint32_t percent) { return below(100) < percent; }
    template <std::size_t N, typename T>
    T pick(const T (&list)[N]) {
        return list[below(N)];
    }
};

FakeBrain random_brain(Draws& d) {
    std::vector<BrainRow> rows;
    const std::uint32_t count = 4 + d.below(24);
    for (std::uint32_t i = 0; i < count; ++i) {
        BrainRow row;
        row.state = d.pick(STATES);
        const std::uint32_t kind = d.below(4);
        row.msg = kind == 0 ? DroneMsg::Enter : kind == 1 ? DroneMsg::Exit : static_cast<DroneMsg>(d.pick(OUTSIDE));
        row.answer = d.chance(70);
        if (d.chance(60)) row.request = d.pick(STATES);
        if (d.chance(25)) row.post = static_cast<DroneMsg>(d.pick(OUTSIDE));
        if (d.chance(20)) row.arm_timer = d.below(40);
        row.set_sight = d.chance(20);
        if (row.msg == DroneMsg::Exit && d.chance(15)) row.write_state = d.pick(STATES);
        rows.push_back(row);
    }
    return FakeBrain(std::move(rows));
}

void hash_guard(test::StateHasher& h, const objects::Drone& g) {
    h.u8(g.state);
    h.u8(g.last_state);
    h.u8(g.entering_state);
    h.u32(g.state_since);
    h.u8(g.state_request.has_value() ? 1 : 0);
    h.u8(g.state_request.value_or(0));
    h.u8(g.posted_msg.has_value() ? 1 : 0);
    h.u8(g.posted_msg.value_or(0));
    h.count(g.state_log.size());
    for (const auto& rec : g.state_log) {
        h.u32(rec.tick);
        h.u8(rec.state);
    }
    h.u8(g.sight_enabled);
    h.u8(g.watchful);
    h.u8(g.reaction_muted);
    for (const auto* t : {&g.state_timer, &g.second_timer, &g.random_timer}) {
        h.u8(t->has_value() ? 1 : 0);
        h.u32(t->value_or(0));
    }
    h.f32(g.damage_factor);
}

// Seeded random brains, each driving one guard through a run of messages.
// Returns the hash of every guard's machine fields after its run.
std::uint64_t run_brains(int brains, int messages) {
    test::StateHasher hash;
    Draws d{Rng::from_seed(0x5EED)};
    const TickRefs refs = test::brain_refs();
    for (int n = 0; n < brains; ++n) {
        SCOPED_TRACE(n);
        const FakeBrain brain = random_brain(d);
        objects::Drone guard = test::brain_guard(d.pick(STATES));
        guard.hit_immune = d.chance(10) ? 1 : 0;
        guard.state_timer = 5u;
        guard.second_timer = 6u;
        guard.random_timer = 7u;
        Rng level = Rng::for_level(static_cast<std::uint32_t>(n));
        const Rng level_before = level;
        for (int i = 0; i < messages; ++i) {
            brain.clear_calls();
            const std::size_t log_before = guard.state_log.size();
            const auto now = static_cast<std::uint32_t>(1000 + i);
            dispatch_message(guard, brain, refs, level, now, static_cast<DroneMsg>(d.pick(OUTSIDE)));
            // One exit delivery per change. A group hook that answers "not mine"
            // hands the same exit on to the state code: both see the same log.
            std::size_t exits = 0;
            std::optional<std::size_t> last_exit_log;
            for (const BrainCall& c : brain.calls()) {
                if (c.msg == DroneMsg::Exit && last_exit_log != c.log_size) {
                    ++exits;
                    last_exit_log = c.log_size;
                }
                if (c.msg != DroneMsg::Enter) continue;
                // Every enter sees the change's resets (one row acts per delivery,
                // and the routing hands a message on only when no row acted).
                EXPECT_EQ(c.sight, 0);
                EXPECT_EQ(c.watchful, state_row(c.state).watchful ? 1 : 0);
                EXPECT_FALSE(c.state_timer || c.second_timer || c.random_timer);
                EXPECT_EQ(c.damage_factor, 1.0f);
                if (state_row(c.state).mutes) {
                    EXPECT_EQ(c.muted, 1);
                }
                EXPECT_EQ(c.current, c.state);
            }
            EXPECT_EQ(guard.state_log.size() - log_before, exits);
            for (std::size_t k = log_before; k < guard.state_log.size(); ++k) EXPECT_EQ(guard.state_log[k].tick, now);
            if (testing::Test::HasFailure()) return 0;
        }
        EXPECT_LE(brain.max_depth(), MAX_POSTED_DEPTH);
        EXPECT_LE(brain.max_changes_per_level(), static_cast<std::size_t>(MAX_CHANGES_PER_DISPATCH));
        EXPECT_EQ(level, level_before);
        hash_guard(hash, guard);
    }
    return hash.value();
}

// The first 2000 brains of the seeded sweep; the hash is the guards' after their runs.
TEST(DispatchProperty, RandomBrainsKeepTheMachinesBoundsAndResets) {
    const std::uint64_t hash = run_brains(2000, 100);
    EXPECT_EQ(hash, 0x3766676c586ec2adu) << std::hex << hash;
}

// The whole sweep, 10^4 brains of 100 messages, takes several seconds with
// the sanitizers: it runs when GW_AI_FULL_SWEEP is set.
TEST(DispatchProperty, TheFullSweepOfRandomBrains) {
    if (!switch_present("GW_AI_FULL_SWEEP")) GTEST_SKIP() << "GW_AI_FULL_SWEEP is not set";
    const std::uint64_t hash = run_brains(10000, 100);
    EXPECT_EQ(hash, 0xdc7b48929c4b4a8du) << std::hex << hash;
}

}  // namespace
}  // namespace gw::ai
