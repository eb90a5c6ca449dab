#include "game/ai/combat.hpp"

#include <gtest/gtest.h>

#include "support/game/ai/hit_kit.hpp"

namespace gw::ai {
namespace {

using objects::Drone;

struct Bench {
    test::HitLevel lv;
    Rng rng;
    Drone g = test::hit_guard(0x5B);

    explicit Bench(std::uint32_t seed = 3) : rng(Rng::for_level(seed)) {
        lv.anims = test::anim_tables(119, {4, 5, 12, 13, 41, 42, 83, 90, 91, 0x49});
        g.pos = {0.0f, 1.0f, 5.0f};  // feet on the floor
    }
};

std::uint32_t next_b(Rng copy) {
    copy.step();
    return copy.b;
}

TEST(PickFireMove, MakesThreeDrawsForOptionSixAloneAndOneMorePerSideTry) {
    int counted[5] = {};
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(seed);
        Bench b(seed);
        const bool quiet = (next_b(b.rng) & 0xFFFFu) >= 30584;
        const std::uint64_t before = b.rng.draws;
        const DroneState s = drone_pick_fire_move(b.g, b.lv.refs, b.rng);
        ASSERT_EQ(b.rng.draws - before, quiet ? 1u : 3u);
        if (quiet)
            EXPECT_EQ(s, 0);
        else
            EXPECT_EQ(s, (b.rng.b & 0xC000u) != 0 ? 0x67 : 0);

        // Option 4 in the list with both sides shut: one more draw whenever it is the start.
        Bench w(seed);
        test::set_property(w.g, 66);
        w.g.move_flags = 0x18;
        const std::uint64_t w0 = w.rng.draws;
        drone_pick_fire_move(w.g, w.lv.refs, w.rng);
        const std::uint64_t n = w.rng.draws - w0;
        ASSERT_TRUE(n == 1 || n == 3 || n == 4) << n;
        ++counted[n];
    }
    EXPECT_GT(counted[3], 0);
    EXPECT_GT(counted[4], 0);

    Bench stay;
    stay.g.stay = 1;
    EXPECT_EQ(drone_pick_fire_move(stay.g, stay.lv.refs, stay.rng), 0);
    stay.g.move_flags = 0x02;
    EXPECT_EQ(drone_pick_fire_move(stay.g, stay.lv.refs, stay.rng), 0x5E);
    EXPECT_EQ(stay.rng.draws, Rng::for_level(3).draws);
}

TEST(EvadeFire, AnswersNothingAfterOneDrawWithOnlyOptionFourAndKeepsTypeThirtyQuiet) {
    Bench b;
    b.g.under_fire = 1;
    b.g.player_armed = 1;
    test::set_property(b.g, 66);
    const std::uint64_t before = b.rng.draws;
    EXPECT_EQ(drone_evade_fire(b.g, b.lv.refs, b.rng), 0);
    EXPECT_EQ(b.rng.draws - before, 1u);

    for (const std::uint8_t type : {std::uint8_t{30}, std::uint8_t{1}}) {
        Bench r;
        r.g.drone_type = type;
        r.g.under_fire = 1;
        r.g.player_armed = 1;
        test::set_property(r.g, 19);
        const std::uint64_t r0 = r.rng.draws;
        const DroneState s = drone_evade_fire(r.g, r.lv.refs, r.rng);
        EXPECT_TRUE(s == 0x77 || s == 0x78) << int{s};
        EXPECT_EQ(r.rng.draws - r0, 2u);
        EXPECT_EQ(r.g.state_request.has_value(), type != 30);
    }
    Bench calm;
    EXPECT_EQ(drone_evade_fire(calm.g, calm.lv.refs, calm.rng), 0);
    EXPECT_EQ(calm.rng.draws, Rng::for_level(3).draws);
}

TEST(ChooseGrenade, DrawsOnlyWithGrenadesAndThrowsAtTheRangeEnds) {
    Bench none;
    none.g.dist_to_player = 10.0f;
    EXPECT_FALSE(drone_choose_grenade(none.g, none.lv.refs, none.rng));
    EXPECT_EQ(none.rng.draws, Rng::for_level(3).draws);
    for (const float d : {7.99f, 8.0f, 20.0f, 20.01f}) {
        for (std::uint32_t seed = 1; seed <= 8; ++seed) {
            Bench b(seed);
            b.g.grenade_weapon = 0x20;
            b.g.grenades = 2;
            b.g.dist_to_player = d;
            const bool roll = (next_b(b.rng) & 0x8000u) != 0;
            EXPECT_EQ(drone_choose_grenade(b.g, b.lv.refs, b.rng), !roll && d >= 8.0f && d <= 20.0f) << d;
        }
    }
}

TEST(CloseReaction, RequestsByDistanceAndDrawsOncePerBranch) {
    for (const float d : {13.0f, 7.0f, 3.0f}) {
        Bench b;
        b.g.dist_to_player = d;
        drone_close_reaction(b.g, b.lv.refs, b.rng, true);
        EXPECT_EQ(b.g.state_request, std::optional<std::uint8_t>{d > 12.0f ? 0xA8 : d > 6.0f ? 0xA9 : 0xAA});
        EXPECT_EQ(b.rng.draws, Rng::for_level(3).draws);
    }
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        // Open ground: the first clear step ends the routine after the one draw.
        Bench b(seed);
        b.g.dist_to_player = 1.0f;
        const bool side = (next_b(b.rng) & 0xFFFFu) < 6554;
        drone_close_reaction(b.g, b.lv.refs, b.rng, true);
        EXPECT_EQ(b.g.state_request, std::optional<std::uint8_t>{side ? 0xAF : 0xAE});
        EXPECT_EQ(b.rng.draws, Rng::for_level(seed).draws + 1);
        // Later ticks step back first, without a draw.
        Bench later(seed);
        later.g.dist_to_player = 1.0f;
        drone_close_reaction(later.g, later.lv.refs, later.rng, false);
        EXPECT_EQ(later.g.state_request, std::optional<std::uint8_t>{0xAE});
        EXPECT_EQ(later.rng.draws, Rng::for_level(seed).draws);
    }
    // Beyond the close range on a later tick nothing happens.
    Bench far;
    far.g.dist_to_player = 1.0f;
    far.g.close_range = 1.0f;
    drone_close_reaction(far.g, far.lv.refs, far.rng, false);
    EXPECT_FALSE(far.g.state_request.has_value());
}

TEST(StepTest, NeedsGroundNearTheFeet) {
    Bench b;
    EXPECT_TRUE(drone_step_test(b.g, *b.lv.refs.world, 3.0f, 0.0f));
    EXPECT_TRUE(drone_step_test(b.g, *b.lv.refs.world, 0.0f, -5.0f));
    b.g.pos.y = 6.0f;  // the floor lies more than 4 below the feet
    EXPECT_FALSE(drone_step_test(b.g, *b.lv.refs.world, 0.0f, -1.8f));
    b.g.pos = {150.0f, 1.0f, 0.0f};  // off the floor
    EXPECT_FALSE(drone_step_test(b.g, *b.lv.refs.world, 0.0f, 0.0f));
}

}  // namespace
}  // namespace gw::ai
