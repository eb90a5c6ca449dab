/*
 * Drives helicopters through their states and checks flight, damage, smoke, weapons and sight.
 * Most tests use Sky, which builds the placements, then the environment's paths, then the copter
 * that refers to those paths by index. Each call to step works on the same copter, channels,
 * particles and context, so what one step leaves behind shapes the next. Random draws are counted
 * throughout, since a draw too many or too few would change later results.
 */
#include "game/objects/copter.hpp"

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "game/objects/quiet_channels.hpp"
#include "support/game/objects/copter_kit.hpp"
#include "support/game/objects/use_path_kit.hpp"

namespace gw::objects {
namespace {

using test::flight_block;
using test::flight_placement;
using test::rng_drawing;

// A helicopter of group 1 on a three-key path (placement 0), a second path of
// the group with start key 2 (order 1), and the group's exit path.
struct Sky {
    // Block 0 holds the three keys of the copter's own path. Block 1 holds four keys and serves
    // both the second path and the exit path.
    std::vector<std::vector<std::uint8_t>> blocks{flight_block({{0, 20, 0}, {10, 20, 0}, {10, 20, 10}}),
                                                  flight_block({{10, 20, 10}, {0, 25, 10}, {0, 20, 0}, {-5, 20, 0}})};
    std::vector<Placement> placements;
    EnvObjects env;
    Copter copter;
    Channels channels;
    ParticleList particles;
    CopterContext context;

    // The group, key count and rate of the given spec are overwritten to fit the sky, so a test
    // can set channels and the like but not these three.
    explicit Sky(test::FlightSpec heli = {}) {
        heli.group = 1;
        heli.key_count = 3;
        heli.rate = 60;
        placements = {flight_placement(heli),
                      flight_placement(
                          {.type = 1, .group = 1, .order = 1, .start_key = 2, .key_count = 4, .rate = 60, .block = 1}),
                      flight_placement({.type = 2, .group = 1, .key_count = 4, .rate = 60, .block = 1})};
        env = EnvObjects::build(placements, blocks);
        // The paths must exist before the copter is built, because it looks up its own path in
        // this list. The placements of type 1 and 2 yield paths but no copters.
        copter = Copter::build(placements, env.paths, 1).at(0);
        // Attacks are off unless a test turns them on, which keeps their random draws out of the
        // other tests.
        context.attacks_allowed = false;
    }
    CopterStep step(Rng& rng, std::uint32_t frame = 0, bool crash_now = false) {
        return copter.step(env.paths, channels, particles, frame, crash_now, rng, context);
    }
};

TEST(Copter, IsBuiltFromKind2FPlacementsWithoutType) {
    const std::vector<Placement> placements{
        flight_placement({.type = 1, .key_count = 2, .rate = 30}),
        flight_placement({.script_a = 5,
                          .script_b = 6,
                          .wait_channel = 0x10007,
                          .done_channel = 8,
                          .delay_channel = 9,
                          .delay = 10,
                          .key_count = 2,
                          .rate = 30,
                          .position = {1, 2, 3},
                          .angles = {0.1f, 0.2f, 0.3f}}),
        test::of_kind(0x2F),
    };
    const EnvObjects env = EnvObjects::build(placements, {});
    struct Row {
        std::uint32_t difficulty;
        float health;
    };
    // The base health of 299 is scaled by 1.5, 2 and 4 for difficulties 2, 3 and 4. Values outside
    // that range, such as 5, get the base.
    for (const Row& row :
         {Row{0, 299.0f}, Row{1, 299.0f}, Row{2, 448.5f}, Row{3, 598.0f}, Row{4, 1196.0f}, Row{5, 299.0f}}) {
        const auto copters = Copter::build(placements, env.paths, row.difficulty);
        ASSERT_EQ(copters.size(), 2u);
        EXPECT_EQ(copters[0].health, row.health);
    }
    const auto copters = Copter::build(placements, env.paths, 1);
    const Copter& c = copters[0];
    EXPECT_EQ(c.placement, 1u);
    EXPECT_EQ(c.path, std::optional<std::size_t>{1});
    EXPECT_EQ(c.script_ids, (std::array<std::uint32_t, 2>{5, 6}));
    // The placement's word was 0x10007, and only the low 16 bits are kept as the channel.
    EXPECT_EQ(c.wait_channel, 7);
    EXPECT_EQ(c.done_channel, 8);
    EXPECT_EQ(c.delay_channel, 9);
    EXPECT_EQ(c.delay, 10);
    EXPECT_EQ(c.transform, rotation_from_angles_b({0.1f, 0.2f, 0.3f}, {1, 2, 3}));
    EXPECT_EQ(c.state, CopterState::Start);
    // The bare placement of the same kind becomes a copter too, with its own path at index 2.
    EXPECT_EQ(copters[1].path, std::optional<std::size_t>{2});
    EXPECT_FALSE(copters[1].smoke_point.has_value());
}

TEST(Copter, TakesTheLastPathListedForItsPlacementInAnyOrder) {
    // The first placement is no copter, so copters[0] belongs to placement 1 and copters[1] to
    // placement 2.
    const std::vector<Placement> placements{test::of_kind(0x01), flight_placement({}), flight_placement({})};
    struct Row {
        std::vector<std::uint64_t> path_placements;
        std::optional<std::size_t> first, second;
    };
    // The result is an index into the path list, not a placement number. In the third row
    // placement 1 appears at entries 1 and 3, and entry 3 wins.
    const Row rows[] = {
        {{0, 1, 2}, 1, 2},  // as EnvObjects::build lists them
        {{0, 2}, std::nullopt, 1},
        {{2, 1, 0, 1}, 3, 0},  // out of order, placement 1 twice
        {{}, std::nullopt, std::nullopt},
    };
    for (const Row& row : rows) {
        std::vector<EnvPath> paths(row.path_placements.size());
        for (std::size_t k = 0; k < paths.size(); ++k) paths[k].placement = row.path_placements[k];
        const auto copters = Copter::build(placements, paths, 1);
        ASSERT_EQ(copters.size(), 2u);
        EXPECT_EQ(copters[0].path, row.first) << row.path_placements.size();
        EXPECT_EQ(copters[1].path, row.second) << row.path_placements.size();
    }
}

TEST(Copter, ActorIsHiddenWhileItsChannelIsOff) {
    Channels channels;
    set_quietly(channels, 5, 1);
    struct Row {
        std::uint16_t channel;
        bool hidden;
    };
    NisActors actors;
    Mat4 m{};
    m[3] = {1, 2, 3, 1};
    // Channel 0 means no condition, so the actor shows. Channel 5 is on, 6 is off, and 300 counts
    // as off.
    for (const Row& row : {Row{0, false}, Row{5, false}, Row{6, true}, Row{300, true}}) {
        copter_actor_add(actors, 4, 0x100000007u, m, row.channel, channels);
        EXPECT_EQ(actors.back().hidden, row.hidden) << row.channel;
    }
    EXPECT_EQ(actors[0].flags, 0x00080008u);
    EXPECT_EQ(actors[0].placement_index, 4u);
    // The id passed in was 0x100000007, so the upper 32 bits are dropped.
    EXPECT_EQ(actors[0].model_id, 7u);
    EXPECT_EQ(actors[0].transform, m);
    // A new actor starts with equal transforms, so it shows no movement in its first frame.
    EXPECT_EQ(actors[0].previous_transform, m);
}

TEST(Copter, WaitsForItsChannelWithoutDrawing) {
    Sky sky({.wait_channel = 40});
    const Mat4 start = sky.copter.transform;
    Rng rng = Rng::from_seed(1);
    for (int k = 0; k < 5; ++k) {
        // Hits that arrive during the wait stay queued. None of them counts until the copter is
        // activated.
        sky.copter.hits.push_back({1.0f, 0, 2});
        const CopterStep s = sky.step(rng);
        EXPECT_FALSE(s.activated || s.moved || s.destroyed || !s.shots.empty());
    }
    EXPECT_EQ(rng.draws, 0u);
    EXPECT_EQ(sky.copter.transform, start);
    EXPECT_EQ(sky.copter.damage, 0.0f);
    EXPECT_EQ(sky.copter.state, CopterState::Start);
    set_quietly(sky.channels, 40, 1);
    EXPECT_TRUE(sky.step(rng).activated);
    // Activation clears the wait channel, so switching the channel off later cannot make the
    // copter wait again.
    EXPECT_EQ(sky.copter.wait_channel, 0);
    EXPECT_EQ(sky.copter.state, CopterState::Fly);
    EXPECT_EQ(sky.copter.alternatives, 2);  // itself and the second path
    EXPECT_EQ(sky.copter.exit_path, std::optional<std::size_t>{2});
    // The five queued hits are taken in together on the activating step, 5 · 1.0 for kind 2.
    EXPECT_EQ(sky.copter.damage, 5.0f);
    EXPECT_FALSE(sky.step(rng).activated);
}

TEST(Copter, SumsDamageKindByKind) {
    struct Row {
        const char* name;
        std::vector<CopterHit> hits;
        float damage;
        std::uint8_t hit;
    };
    // Damage and the hit mark are separate. A kind 4 hit with 0x10 marks the copter as hit but
    // costs nothing, while zero, negative and unknown hits do neither.
    const Row rows[] = {
        {"kind 4 weighs 100", {{3.0f, 0, 4}}, 300.0f, 1},
        {"kind 4 with 0x10 weighs nothing", {{3.0f, 0x10, 4}}, 0.0f, 1},
        {"weights", {{1, 0, 0}, {1, 0, 1}, {1, 0, 2}, {1, 0, 3}, {1, 0, 5}, {1, 0, 6}, {1, 0, 8}}, 9.0f, 1},
        {"negative, zero and unknown kinds", {{-5, 0, 0}, {0, 0, 1}, {7, 0, 9}}, 0.0f, 0},
        // In list order 1e8 + 2 + 3 stays 1e8; kind by kind (2 + 3) + 1e8 rounds up.
        {"added kind by kind", {{1e8f, 0, 2}, {1, 0, 0}, {1, 0, 1}}, 100000008.0f, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sky sky;
        // This state keeps flight out of the test, and the large health below keeps the sums from
        // destroying the copter.
        sky.copter.state = CopterState::Unused;
        sky.copter.health = 1e9f;
        sky.copter.hits = row.hits;
        Rng rng;
        sky.step(rng);
        EXPECT_EQ(sky.copter.damage, row.damage);
        EXPECT_EQ(sky.copter.recent_damage, row.damage);
        EXPECT_EQ(sky.copter.hit_this_tick, row.hit);
        // The queue is emptied even when none of its hits counted, so nothing is added a second
        // time on the next step.
        EXPECT_TRUE(sky.copter.hits.empty());
    }
}

TEST(Copter, SmokesPastHalfHealthWithOneOrFiveDraws) {
    struct Row {
        const char* name;
        float damage;
        bool smoke_point;
        std::uint32_t gate;
        std::uint64_t draws;
    };
    // Half of 299 is 149.5, so 100 is below it and 200 above. The gate opens from 0xCCCD = 52429
    // of 65536, about one tick in five.
    const Row rows[] = {
        {"unhurt", 100.0f, true, 0xFFFF, 0},
        {"no smoke point", 200.0f, false, 0xFFFF, 0},
        {"gate below", 200.0f, true, 0xCCCC, 1},
        {"gate open", 200.0f, true, 0xCCCD, 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sky sky;
        sky.copter.state = CopterState::Unused;
        sky.copter.damage = row.damage;
        if (row.smoke_point) sky.copter.smoke_point = Vec3{1, 2, 3};
        // The first draw is set to the gate value. The gate costs one draw even when it stays
        // shut.
        Rng rng = rng_drawing(row.gate);
        sky.step(rng);
        EXPECT_EQ(rng.draws, row.draws);
        ASSERT_EQ(sky.particles.particles.size(), row.draws == 5 ? 1u : 0u);
        if (row.draws == 5) {
            const Particle& p = sky.particles.particles[0];
            EXPECT_EQ(p.position, (Vec3{1, 2, 3}));
            // alpha (1 - 200/299) · 127 = 42.05 as a grey level; size 3 to 5.
            EXPECT_EQ(p.colour[0], 42.0f);
            // A puff grows from 2 to its size over 64 ticks, so sizes 3 and 5 give rates of 1/64
            // and 3/64.
            EXPECT_GE(p.size_rate, (3.0f - 2.0f) * 0.015625f);
            EXPECT_LT(p.size_rate, (5.0f - 2.0f) * 0.015625f);
        }
    }
}

// The first draw sets the amount of spin and the second its sign, through bit 15.
TEST(RisingPuff, TakesTwoDrawsAlsoOnAFullList) {
    ParticleList list;
    Rng rng = Rng::from_seed(12);
    Rng copy = rng;
    list.spawn_rising_puff(rng, {1, 2, 3}, 4.0f, 100);
    EXPECT_EQ(rng.draws, 2u);
    ASSERT_EQ(list.particles.size(), 1u);
    const Particle& p = list.particles[0];
    // The product is rounded toward zero and the result compared bit by bit, so a plain
    // multiplication could miss by the last bit.
    float spin = rtz_mul(copy.next_unit(), 0.026179941f);
    copy.step();
    if ((copy.b & 0x8000u) != 0) spin = flip_sign(spin);
    EXPECT_EQ(float_bits(p.spin), float_bits(spin));
    EXPECT_EQ(p.kind, 3);
    // The id and life sit in the current values; the start values stay 0.
    EXPECT_EQ(p.sprite_copy, 0x200001Fu);
    EXPECT_EQ(p.sprite, 0u);
    EXPECT_EQ(p.life, 0.0f);
    EXPECT_EQ(p.life_left, 64.0f);
    EXPECT_EQ(p.size, 2.0f);
    // Over a life of 64 ticks this adds 64 · 0.03125 = 2, which takes the size from 2 to the
    // requested 4.
    EXPECT_EQ(p.size_rate, 0.03125f);
    EXPECT_EQ(p.velocity, (Vec3{0.0f, 0.016666668f, 0.0f}));
    EXPECT_EQ(p.colour, (std::array<float, 4>{100, 100, 100, 91}));
    EXPECT_EQ(p.colour_rate, (std::array<float, 4>{}));
    list.particles.resize(ParticleList::CAPACITY);
    list.spawn_rising_puff(rng, {}, 4.0f, 0);
    // The full list drops the puff but the two draws are still made, so later random values do not
    // depend on how full the list is.
    EXPECT_EQ(rng.draws, 4u);
    EXPECT_EQ(list.particles.size(), ParticleList::CAPACITY);
}

TEST(Copter, WreckEndsAtOnceWithTheCrashFlagAndLeavesWithout) {
    for (const bool crash : {true, false}) {
        SCOPED_TRACE(crash);
        Sky sky({.done_channel = 50});
        Rng rng;
        // The first step takes the copter from Start to Fly, so the hit below strikes it in
        // flight.
        sky.step(rng);  // state 1
        // Kind 1 weighs 3, so this hit does 450 damage against a health of 299.
        sky.copter.hits.push_back({150.0f, 0, 1});
        sky.step(rng, 0, crash);
        EXPECT_EQ(sky.copter.state, crash ? CopterState::Destroyed : CopterState::Leaving);
        // The done channel is set as soon as the copter is beaten, in both cases, even though a
        // leaving copter still has its way out to fly.
        EXPECT_TRUE(sky.channels.is_set(50));
        if (crash) {
            for (int k = 0; k < 3; ++k) {
                const CopterStep s = sky.step(rng);
                // The destroyed flag is raised on each of these steps, not once, so a caller that
                // wants a single explosion must look out for the first one itself.
                EXPECT_TRUE(s.destroyed);
                EXPECT_EQ(s.position, sky.copter.position());
                EXPECT_EQ(sky.copter.done, 1);
            }
        } else {
            // It flies its path out, then the exit path, then is done.
            for (int k = 0; k < 400 && sky.copter.done == 0; ++k) sky.step(rng);
            EXPECT_EQ(sky.copter.done, 1);
            EXPECT_EQ(sky.copter.state, CopterState::LeavingOnExit);
            // The path index has moved from 0 to the exit path found at activation.
            EXPECT_EQ(sky.copter.path, std::optional<std::size_t>{2});
        }
    }
}

TEST(Copter, WithDelayChannel100NeverAttacksAndEndsWithItsPath) {
    Sky sky({.delay_channel = 100});
    sky.context.attacks_allowed = true;
    sky.context.target = {0, 20, 5};
    sky.context.eye = {0, 21, 5};
    Rng rng;
    for (int k = 0; k < 200 && sky.copter.done == 0; ++k) {
        const CopterStep s = sky.step(rng);
        EXPECT_TRUE(s.shots.empty());
    }
    EXPECT_EQ(sky.copter.done, 1);
    // The timer has not moved, so with this channel the attack countdown does not run at all,
    // although attacks are allowed and a target is set.
    EXPECT_EQ(sky.copter.attack_timer, 0);
    // Reaching the end of the path sets done without a change of state, so the state alone does
    // not tell that the copter is finished.
    EXPECT_EQ(sky.copter.state, CopterState::Fly);
}

TEST(Copter, KeepsItsPathIndexWhenAPathIsRechosen) {
    Sky sky;
    Rng rng;
    sky.step(rng);  // state 1, two alternatives
    // e = 0.3: g = trunc(0.3 · 2 + 0.5) = 1, the second path's order.
    sky.copter.damage = 0.3f * (299.0f - 0.1f * 299.0f);
    // Position 2 is the last key of the three-key path, so the next step has to choose a path
    // again.
    sky.copter.path_position = 2.0f;
    const CopterStep s = sky.step(rng);
    EXPECT_TRUE(s.moved);
    // The choice brings in the second path's start key while the index still names the first path.
    // Code that reads the index afterwards must not take it for the chosen path.
    EXPECT_EQ(sky.copter.path, std::optional<std::size_t>{0});
    EXPECT_EQ(sky.copter.path_position, 2.0f);  // the second path's start key
    EXPECT_EQ(rng.draws, 0u);
}

TEST(Copter, FiresAMissileEverySixthCall) {
    Copter c;
    std::vector<int> fired;
    for (int k = 1; k <= 18; ++k)
        if (const auto s = c.missile_shot(false, {0, 0, 0}, 2.0f, {3, -0.5f, 4}, false)) {
            fired.push_back(k);
            EXPECT_EQ(s->kind, CopterShotKind::Missile);
            EXPECT_EQ(s->code, 0x71);
            EXPECT_EQ(s->word, 1503u);
            // The target's y is left out: (3, 4) has length 5, which gives 0.6 and 0.8. The shot
            // starts 2.0 along that direction, at (1.2, 0, 1.6).
            EXPECT_EQ(s->direction, (Vec3{0.6f, 0.0f, 0.8f}));
            EXPECT_EQ(s->position, (Vec3{1.2f, 0.0f, 1.6f}));
        }
    EXPECT_EQ(fired, (std::vector<int>{6, 12, 18}));
    EXPECT_EQ(c.missile_flag, 0);
    // With the counter at 5 the next call is the sixth and fires. Both switches are on here, which
    // gives the other code and sets the flag to 2.
    c.missile_counter = 5;
    EXPECT_EQ(c.missile_shot(true, {}, 1.0f, {}, true)->code, 0x61);
    EXPECT_EQ(c.missile_flag, 2);
}

TEST(Copter, GunDrawsAsTheLedgerSays) {
    // The same mount is passed for both sides below, so the random choice between them does not
    // affect the expected position.
    CopterMount mount{true, {1, 2, 3}, {0, 0, 1}, 2.0f, 0};
    struct Row {
        const char* name;
        std::uint32_t frame;
        float tf;
        std::uint32_t level;
        bool shot;
        std::uint64_t draws;
    };
    // One draw goes to the choice of mount, whether or not a shot follows. A shot on level 8 takes
    // a second one. A period that truncates to 0 gives no shot.
    const Row rows[] = {
        {"on the period", 120, 1.0f, 1, true, 1},
        {"off the period", 121, 1.0f, 1, false, 1},
        {"period truncating to 0", 0, 0.01f, 1, false, 1},
        {"time factor 0", 0, 0.0f, 1, false, 1},
        {"level 8 with a shot", 60, 1.0f, 0x07000008, true, 2},
        {"level 8 without a shot", 61, 1.0f, 0x07000008, false, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Copter c;
        Rng rng = Rng::from_seed(9);
        const auto s = c.gun_shot(row.frame, row.tf, row.level == 0x07000008, mount, mount, {1, 2, 13}, rng);
        EXPECT_EQ(s.has_value(), row.shot);
        EXPECT_EQ(rng.draws, row.draws);
        if (s) {
            EXPECT_EQ(s->kind, CopterShotKind::Gun);
            EXPECT_EQ(s->code, row.level == 0x07000008 ? 98 : 109);
            EXPECT_EQ(s->position, mount.position);
        }
    }
    // Mount a when bit 16 of r · 34534 is set; no shot from an absent mount.
    const CopterMount absent{};
    for (std::uint32_t y : {0u, 2u, 0xFFFFu}) {
        Rng rng = rng_drawing(y);
        // For y = 2 the product is 69068, just above 65536, so the bit is set and mount a is
        // chosen. For y = 0 it is clear and the absent mount b gives no shot.
        const bool a_chosen = ((y * 34534u) >> 16 & 1u) != 0;
        EXPECT_EQ(Copter{}.gun_shot(0, 1.0f, false, mount, absent, {}, rng).has_value(), a_chosen) << y;
    }
    Rng rng;
    // A shot comes back although mount a is absent, so this draw chose mount b. The direction
    // returned is not of unit length.
    EXPECT_EQ(Copter{}.gun_shot(0, 1.0f, false, absent, mount, {}, rng)->direction, (Vec3{0, 0, 3}));
}

TEST(Copter, SeesThroughItsForwardConeAndClearSegments) {
    const auto world = test::walled_world(5.0f);
    Copter c;
    c.transform = rotation_from_angles_b({0, 1.5707964f, 0}, {0, 0, 0});  // facing +x
    CopterContext context;
    // The context holds a plain pointer, so the world has to stay alive for as long as the context
    // is used.
    context.world = world.get();
    struct Row {
        const char* name;
        Vec3 eye;
        bool seen;
    };
    // The point at x = -0.5 lies slightly behind the copter and is still seen, so the cone has
    // some slack close to it. The wall hides what lies beyond x = 5.
    const Row rows[] = {
        {"ahead, before the wall", {3, 0, 0.5f}, true},
        {"beyond the wall", {8, 0, 0}, false},
        {"behind, outside the cone", {-3, 0, 0.2f}, false},
        {"within the margin", {-0.5f, 0, 0.5f}, true},
        {"out of range", {-1100, 0, 0}, false},
    };
    for (const Row& row : rows) EXPECT_EQ(c.can_see(context, row.eye, row.eye), row.seen) << row.name;
}

TEST(Copter, PathsStayFiniteOverAHundredSteps) {
    const std::vector<std::vector<std::uint8_t>> blocks{flight_block({{0, 0, 0}}),
                                                        flight_block({{0, 0, 0}, {5, 1, 0}, {5, 2, 5}})};
    // A rate of 0 and a path of one key are the cases where a step length of keys - 1 over rate
    // could become a division by zero.
    for (const std::uint16_t rate : {std::uint16_t{0}, std::uint16_t{45}})
        for (const std::uint16_t keys : {std::uint16_t{1}, std::uint16_t{3}}) {
            SCOPED_TRACE(rate * 10 + keys);
            const std::vector<Placement> placements{flight_placement(
                {.group = 2, .key_count = keys, .rate = rate, .block = static_cast<std::uint16_t>(keys == 1 ? 0 : 1)})};
            const EnvObjects env = EnvObjects::build(placements, blocks);
            Copter c = Copter::build(placements, env.paths, 1).at(0);
            Channels channels;
            ParticleList particles;
            CopterContext context;
            Rng rng;
            for (int k = 0; k < 100; ++k) {
                c.step(env.paths, channels, particles, static_cast<std::uint32_t>(k), false, rng, context);
                // Checked after each step, because a NaN or infinity in the position would carry
                // over into the steps that follow.
                ASSERT_TRUE(std::isfinite(c.path_position));
                for (const auto& row : c.transform)
                    for (const float v : row) ASSERT_TRUE(std::isfinite(v));
            }
        }
}

TEST(Copter, AttacksWhenItSeesTheTargetAfter240Ticks) {
    Sky sky;
    sky.context.attacks_allowed = true;
    sky.context.target = {0, 20, 5};
    sky.context.eye = {0, 20.5f, 5};
    sky.copter.path.reset();                                        // hovers where it was placed
    sky.copter.transform = rotation_from_angles_b({}, {0, 20, 0});  // facing +z
    Rng rng;
    sky.step(rng);
    // The step before this loop activates the copter, so 239 more leave it one short of the
    // attack.
    for (int k = 0; k < 239; ++k) sky.step(rng);
    EXPECT_EQ(sky.copter.state, CopterState::Fly);
    EXPECT_EQ(rng.draws, 0u);
    sky.step(rng);
    EXPECT_EQ(sky.copter.state, CopterState::Attack);
    EXPECT_EQ(rng.draws, 1u);
    // The 16-bit draw is scaled to a mode from 0 to 9: 0x8000 gives 327680 >> 16 = 5. After a
    // single draw the generator still holds the value used.
    EXPECT_EQ(sky.context.attack_mode, ((rng.b & 0xFFFFu) * 10) >> 16);
    // Shots come from the step after the change of state, and the attack marker is the first of
    // them.
    const CopterStep s = sky.step(rng);
    ASSERT_FALSE(s.shots.empty());
    EXPECT_EQ(s.shots[0].kind, CopterShotKind::AttackMarker);
}

}  // namespace
}  // namespace gw::objects
