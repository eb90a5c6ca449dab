/*
 * Checks how particles are made and what each way of making them costs in random draws. One route
 * takes its variation from an Rng passed in; the other hashes the list's own seed and needs no
 * generator. Where the exact value of a draw matters, the test copies the Rng before the spawn and
 * steps the copy in the same order, so the expected numbers come from the very draws the spawn
 * used. Draw counts are checked beside the fields because they decide what the generator gives
 * afterwards.
 */
#include "game/objects/particles.hpp"

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "core/rng.hpp"
#include "game/objects/full_particle_list.hpp"
#include "support/float_bits.hpp"

namespace gw::objects {
namespace {

// The braces fill the spec in order: sprite, position, velocity, start size 0.5, end size 1.5,
// kind, start colour, end colour, life. The tests below rest on these numbers, such as a growth of
// 1.0 over the life, so a change here moves their expected values.
ParticleSpec smoke(std::uint8_t kind, float life = 30.0f) {
    return {0x2000129, {1.0f, 2.0f, 3.0f}, {6.0f, -3.0f, 12.0f}, 0.5f, 1.5f, kind, 0x11223344u, 0x55667788u, life};
}

// Values worked from the hash's definition by hand, one multiply and shift at a time.
TEST(UnitHash, GivesTheWorkedValuesAndAnEvenSpread) {
    // The second number is the 16-bit result before scaling: input 1 gives 0xCFE3 = 53219, and
    // 53219 / 65536 is about 0.81206.
    const std::pair<std::uint32_t, std::uint32_t> rows[] = {
        {0, 0},
        {1, 0xCFE3},
        {2, 0x70AE},
        {0x9E3779B9, 0x3DB3},
        {0xDEADBEEF, 0x2CA3},
        {0xFFFFFFFF, 0x7662},
        {0x5EE, 0x4BF2},
        {0x12345678, 0x48D2},
    };
    for (const auto& [v, low] : rows) {
        SCOPED_TRACE(v);
        // Exact comparison works because a 16-bit whole number fits a float and dividing by a
        // power of two loses nothing.
        EXPECT_EQ(unit_hash(v), static_cast<float>(low) / 65536.0f);
    }
    // Summed in double: a float near 500000 moves in steps of 1/32 and would lose much of each
    // value added.
    double sum = 0;
    float lowest = 1, highest = 0;
    for (std::uint32_t v = 0; v < 1'000'000; ++v) {
        const float h = unit_hash(v);
        sum += h;
        lowest = std::min(lowest, h);
        highest = std::max(highest, h);
    }
    EXPECT_NEAR(sum / 1e6, 0.5, 0.002);
    // The loop includes v = 0, which hashes to 0, so the minimum is exact and not a matter of
    // chance.
    EXPECT_EQ(lowest, 0.0f);
    EXPECT_LT(highest, 1.0f);
}

// The draws a particle takes, by kind, on an open and on a full list.
TEST(SpawnParticle, TakesTwoFourOrFiveDrawsEvenWhenTheListIsFull) {
    struct Row {
        std::uint8_t kind;
        float life;
        std::uint64_t draws;
    };
    // Kind 4 takes two draws beyond the common two and kind 7 takes three. A life of zero or below
    // ends the call before the first draw.
    const Row rows[] = {{0, 30, 2},  {1, 30, 2},  {4, 30, 4}, {7, 30, 5}, {9, 30, 2},
                        {10, 30, 2}, {11, 30, 2}, {7, 0, 0},  {4, -1, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "kind " << int{row.kind} << " life " << row.life);
        // Both lists must give the same draw count. If a full list skipped the draws, everything
        // taken later from the same generator would shift.
        for (bool full : {false, true}) {
            ParticleList list = full ? full_list() : ParticleList{};
            const std::size_t before = list.particles.size();
            Rng rng = Rng::for_level(5);
            Particle* p = spawn_particle(list, rng, smoke(row.kind, row.life), FlowSample{});
            EXPECT_EQ(rng.draws, row.draws);
            const bool made = !full && row.life > 0;
            EXPECT_EQ(p != nullptr, made);
            EXPECT_EQ(list.particles.size(), before + (made ? 1 : 0));
        }
    }
}

TEST(SpawnParticle, FillsTheRecordFromTheDraws) {
    ParticleList list;
    list.tag = 0xABCD;
    Rng rng = Rng::for_level(77);
    // Copied before the spawn, so it yields the same draws again. The calls on it below must keep
    // the spawn's order: spin size, spin sign, then x, y and z.
    Rng replay = rng;
    const FlowSample flow{1, 2.5f, {0.5f, 0.25f, -1.0f}};
    // Held by value, because two more particles go into the same list further down.
    const Particle p = *spawn_particle(list, rng, smoke(PARTICLE_DRIFTING), flow);
    const float u = replay.next_unit();
    replay.step();
    const bool negative = (replay.b & 0xFFFF) >= 0x8000;
    // One declaration initialises its variables from left to right, so a, b and c take the third,
    // fourth and fifth draws in that order.
    const float a = replay.below(0.2f), b = replay.below(0.2f), c = replay.below(0.2f);
    EXPECT_EQ(test::bits(p.spin), test::bits(negative ? -rtz_mul(u, 0.02617994f) : rtz_mul(u, 0.02617994f)));
    // Each division by 60 is rounded toward zero.
    auto by_60 = [](float x) { return narrow_toward_zero(static_cast<double>(x) / 60.0); };
    // This kind ignores the spec's own velocity. The sideways draws lie between 0 and 0.2 and lose
    // 0.1 to centre them, the upward one stays as drawn, and the flow's vector is added before the
    // division. With a = 0.15, x is (0.15 - 0.1 + 0.5) / 60, about 0.00917.
    EXPECT_EQ(p.velocity, (Vec3{by_60(a - 0.1f + 0.5f), by_60(b + 0.25f), by_60(c - 0.1f - 1.0f)}));
    EXPECT_EQ(p.flow_present, 1u);
    EXPECT_EQ(p.flow_value, 2.5f);
    EXPECT_EQ(p.tag, 0xABCDu);
    EXPECT_EQ(p.still, 0u);
    EXPECT_EQ(p.sprite_copy, 0x2000129u);
    EXPECT_EQ(p.size, 0.5f);
    EXPECT_EQ(p.size_rate, 1.0f / 30.0f);
    EXPECT_EQ(p.life_left, 30.0f);
    // Start colour from the lowest byte up, end colour from the highest byte down.
    EXPECT_EQ(p.colour, (std::array<float, 4>{0x44, 0x33, 0x22, 0x11}));
    // Each rate is end minus start over the life. The second channel goes from 0x33 = 51 to 0x66 =
    // 102, so its rate is 51 / 30 = 1.7.
    EXPECT_EQ(p.colour_rate, (std::array<float, 4>{(0x55 - 0x44) / 30.0f, (0x66 - 0x33) / 30.0f, (0x77 - 0x22) / 30.0f,
                                                   (0x88 - 0x11) / 30.0f}));
    // The rising kinds: 1/60 toward zero is 0x3c888888, not the nearest 0x3c888889.
    const Particle& rising = *spawn_particle(list, rng, smoke(0), flow);
    EXPECT_EQ(test::bits(rising.velocity.y), 0x3C888888u);
    const Particle& moving = *spawn_particle(list, rng, smoke(PARTICLE_MOVING), flow);
    // The height follows the spec alone, -3 / 60, while x and its 6 / 60 get a one-sided spread: x
    // lies from 0.1 to just under 0.15.
    EXPECT_EQ(moving.velocity.y, by_60(-3.0f));
    EXPECT_GE(moving.velocity.x, by_60(6.0f));
    EXPECT_LT(moving.velocity.x, by_60(6.0f) + 0.05f);
}

TEST(SpawnParticle, TakesTheSpinSignFromTheSecondDraw) {
    int negatives = 0;
    for (std::uint32_t seed = 1; seed <= 64; ++seed) {
        ParticleList list;
        Rng rng = Rng::for_level(seed);
        Rng replay = rng;
        // The first step stands for the draw that sizes the spin. The second leaves the state
        // whose bit 15 decides the sign.
        replay.step();
        replay.step();
        const Particle& p = *spawn_particle(list, rng, smoke(PARTICLE_SLOW_SPIN), FlowSample{});
        const bool negative = (replay.b & 0xFFFF) >= 0x8000;
        negatives += negative;
        // signbit also tells -0 from +0, so a spin of size zero would still show which sign was
        // chosen.
        EXPECT_EQ(std::signbit(p.spin), negative);
        EXPECT_LE(std::fabs(p.spin), 0.02617994f * 0.25f);  // kind 11 spins slowly
    }
    // About 32 of the 64 seeds would come out negative by chance. The wide bounds catch a sign
    // that is stuck or nearly so.
    EXPECT_GT(negatives, 10);
    EXPECT_LT(negatives, 54);
}

TEST(SpawnParticle, ShortStillKindHalvesItsLifeBeforeTheRates) {
    ParticleList list;
    Rng rng = Rng::for_level(3);
    ParticleSpec spec = smoke(PARTICLE_STILL_SHORT, 30.0f);
    spec.end_colour = 0x44332211u;  // the start colour's bytes reversed: no colour change
    const Particle& p = *spawn_particle(list, rng, spec, FlowSample{});
    EXPECT_EQ(p.life, 15.0f);
    EXPECT_EQ(p.life_left, 15.0f);
    // The growth of 1.0 is spread over the halved life of 15, not 30, so the end size is still
    // reached as the life runs out.
    EXPECT_EQ(p.size_rate, 1.0f / 15.0f);
    EXPECT_EQ(p.still, 1u);
    EXPECT_EQ(p.still_flag, 1);
    EXPECT_EQ(p.velocity, Vec3{});
    EXPECT_EQ(p.colour_rate, (std::array<float, 4>{}));
}

TEST(SpawnHashed, DrawsNothingAndAdvancesTheListSeed) {
    ParticleList list;
    const Particle& p = *list.spawn_hashed(smoke(PARTICLE_MOVING));
    EXPECT_EQ(list.seed, 0x9E3779B9u);  // the first spawn on a fresh list
    // The hashes use the seed after its advance. Each quantity mixes in its own small number (1
    // spin size, 2 sign, 3 x, 4 z, 5 drift height), so a single seed gives separate values for
    // them.
    const std::uint32_t s = list.seed;
    const float spin = unit_hash(s ^ 1) * 0.02617994f;
    EXPECT_EQ(p.spin, unit_hash(s ^ 2) > 0.5f ? spin : -spin);
    auto by_60 = [](float x) { return narrow_toward_zero(static_cast<double>(x) / 60.0); };
    // The spread is centred here, from -0.025 up to 0.025, while the drawn route only adds to the
    // spec's velocity.
    EXPECT_EQ(p.velocity.x, unit_hash(s ^ 3) * 0.05f - 0.025f + by_60(6.0f));
    EXPECT_EQ(p.velocity.z, unit_hash(s ^ 4) * 0.05f - 0.025f + by_60(12.0f));
    EXPECT_EQ(p.tag, 0u);
    EXPECT_EQ(p.flow_present, 0u);

    const Particle& drift = *list.spawn_hashed(smoke(PARTICLE_DRIFTING));
    // Each spawn adds the same constant: twice 0x9E3779B9 is 0x13C6EF372, and 32-bit wrapping
    // drops the leading 1.
    EXPECT_EQ(list.seed, 0x3C6EF372u);
    EXPECT_EQ(drift.velocity.y, by_60(unit_hash(list.seed ^ 5) * 0.2f));
    // Still kinds rise here and keep their life; no still fields.
    const Particle& still = *list.spawn_hashed(smoke(PARTICLE_STILL_SHORT));
    EXPECT_EQ(still.life, 30.0f);
    EXPECT_EQ(still.still_flag, 0);
    EXPECT_EQ(test::bits(still.velocity.y), 0x3C888888u);

    // Two refusals: a full list with a good life, and an empty list with life 0. Neither moves the
    // seed, so a refused spawn does not change what the next one looks like.
    for (ParticleList other : {full_list(), ParticleList{}}) {
        const bool open = other.particles.empty();
        EXPECT_EQ(other.spawn_hashed(smoke(0, open ? 0.0f : 30.0f)), nullptr);
        EXPECT_EQ(other.seed, 0u);
    }
}

TEST(ParticleSchedules, PuffAndSmokeOnTheirFramesWithTheirDraws) {
    // Smoke only on frames 13 and 14 of every 64.
    ParticleList smoke_list;
    Rng rng = Rng::for_level(9);
    std::vector<int> frames;
    // 256 frames pass through each value of the 8-bit frame argument once, which makes four rounds
    // of 64.
    for (int frame = 0; frame < 256; ++frame) {
        const std::size_t before = smoke_list.particles.size();
        smoke_list.periodic_smoke(rng, static_cast<std::uint8_t>(frame), {});
        if (smoke_list.particles.size() != before) frames.push_back(frame);
    }
    EXPECT_EQ(frames, (std::vector<int>{13, 14, 77, 78, 141, 142, 205, 206}));
    EXPECT_EQ(rng.draws, 16u);

    struct Row {
        std::uint32_t since;
        bool enabled, quiet, muted;
        std::uint16_t mode;
        std::uint64_t draws;
        bool marked;
    };
    // With quiet or muted set, mode 2 still gives a puff, but a marked one that costs a third
    // draw. Mode 1 with quiet set gives none.
    const Row rows[] = {
        {0, true, false, false, 0, 2, false},  {36, true, false, false, 0, 2, false},
        {42, true, false, false, 0, 0, false}, {126, true, false, false, 0, 2, false},
        {7, true, false, false, 0, 0, false},  {6, false, false, false, 0, 0, false},
        {6, true, true, false, 2, 3, true},    {6, true, false, true, 2, 3, true},
        {6, true, true, false, 1, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.since);
        ParticleList list;
        Rng r = Rng::for_level(4);
        // For since = 36 the sum wraps to 20, and 20 - 0xFFFFFFF0 in unsigned 32-bit arithmetic is
        // 36 again. Only the difference is meaningful, not which of the two is larger.
        const std::uint32_t start = 0xFFFFFFF0u;  // the tick count wraps between start and now
        list.cycle_puffs(r, start + row.since, start, {1, 1, 1}, {0, 0, 6}, row.enabled, row.quiet, row.mode, row.muted,
                         FlowSample{});
        EXPECT_EQ(r.draws, row.draws);
        ASSERT_EQ(list.particles.size(), row.draws ? 1u : 0u);
        if (row.draws == 0) continue;
        const Particle& p = list.particles[0];
        EXPECT_EQ(p.marker, row.marked ? 0x100 : 0);
        EXPECT_EQ(p.end_size, row.marked ? 0.2f : 0.1f);
        // The puff starts a tenth of its velocity ahead of the given point: z is 1 + 0.1 * 6 =
        // 1.6.
        EXPECT_EQ(p.position, (Vec3{1, 1, 1.0f + 0.1f * 6.0f}));
        // The float nearest to 0.1 is 0x3DCCCCCD, so the exact compare tells the two roundings
        // apart.
        EXPECT_EQ(p.velocity, (Vec3{0, 0, test::from_bits(0x3DCCCCCCu)}));  // 6/60 toward zero
    }
}

TEST(FootstepSplash, RisesOnlyFromTheTwoSoftGroundsByTheLowSixBits) {
    struct Row {
        std::uint8_t material;
        bool splash;
    };
    // 0x40 | 13 is 77, and 77 & 63 is 13 again, so it splashes. 0x40 | 5 comes down to 5 and does
    // not.
    const Row rows[] = {{13, true},  {14, true},  {0x40 | 13, true}, {0x80 | 14, true},
                        {12, false}, {15, false}, {0, false},        {0x40 | 5, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.material));
        ParticleList list;
        Rng rng = Rng::for_level(3);
        footstep_splash(list, rng, row.material, {1.0f, -2.0f, 3.0f});
        ASSERT_EQ(list.particles.size(), row.splash ? 1u : 0u);
        EXPECT_EQ(rng.draws, row.splash ? 2u : 0u);
        if (!row.splash) continue;
        EXPECT_EQ(list.particles[0].sprite, 0x2000129u);
        EXPECT_EQ(list.particles[0].position, (Vec3{1.0f, -2.0f, 3.0f}));
    }
    // A full list still takes the draws, so the generator does not depend on the list.
    ParticleList full = full_list();
    Rng rng = Rng::for_level(3);
    footstep_splash(full, rng, 13, {});
    EXPECT_EQ(full.particles.size(), ParticleList::CAPACITY);
    EXPECT_EQ(rng.draws, 2u);
}

TEST(StillPuff, SpendsOneDrawThenTakesItsSpinAndSignFromTheNextTwo) {
    // Both must be true at the end, which shows that the eight seeds went through both signs.
    bool saw_negative = false, saw_positive = false;
    for (std::uint32_t seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        ParticleList list;
        Rng rng = Rng::from_seed(seed);
        Rng copy = rng;
        list.spawn_still_puff(rng, {1, 2, 3}, 0xABCD, 2.5f);
        EXPECT_EQ(rng.draws, 3u);
        ASSERT_EQ(list.particles.size(), 1u);
        copy.step();
        copy.step();
        // unit() reads the state left by the second step and takes no draw of its own. The third
        // step then supplies the sign.
        const float magnitude = rtz_mul(copy.unit(), 0.026179941f);
        copy.step();
        const bool negative = (copy.b & 0x8000u) != 0;
        (negative ? saw_negative : saw_positive) = true;
        const Particle& p = list.particles[0];
        EXPECT_EQ(float_bits(p.spin), float_bits(negative ? flip_sign(magnitude) : magnitude));

        Particle want;
        want.flow_present = 0xABCD;
        want.flow_value = 2.5f;
        want.position = {1, 2, 3};
        want.sprite_copy = 0x200001F;
        want.size = 0.1f;
        // Over the life of 120 this adds 0.4 to the size, from 0.1 to 0.5, and the fourth colour
        // value falls by 254, from 255 to 1.
        want.size_rate = 0.0033333334f;
        want.colour = {64, 64, 64, 255};
        want.colour_rate = {0, 0, 0, -2.1166666f};
        // Copied from p because the spin was compared bit for bit above. The record compare then
        // covers the other fields.
        want.spin = p.spin;
        want.life_left = 120.0f;
        want.kind = 7;
        EXPECT_EQ(p, want);  // every other word 0: no velocity, no start values

        // The same generator goes on, so three more draws bring its count to 6 although the full
        // list takes nothing.
        ParticleList full = full_list();
        full.spawn_still_puff(rng, {}, 0, 0.0f);
        EXPECT_EQ(rng.draws, 6u);
        EXPECT_EQ(full.particles.size(), ParticleList::CAPACITY);
    }
    EXPECT_TRUE(saw_negative && saw_positive);
}

}  // namespace
}  // namespace gw::objects
