/*
 * Checks particles from spawn to death, for the most part by exact or bitwise comparison. The
 * spawn functions take draws from an Rng and append a Particle to a ParticleList; update then
 * steps the particles once per frame, removes the dead without reordering the rest and adds what
 * still emitters release. Expected values are worked out by replaying the draws on a copy of the
 * generator, so both the number and the order of draws are part of what is tested. Emissions use
 * no Rng: they hash a seed kept in the list, which hashed spawns share.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "core/rng.hpp"
#include "game/objects/full_particle_list.hpp"
#include "game/objects/particles.hpp"
#include "support/float_bits.hpp"
#include "support/game/console_sum_model.hpp"

namespace gw::objects {
namespace {

using test::bits;

using Spawn = void (*)(ParticleList&, Rng&, Vec3, const FlowSample&);

// The unit value of the next step of a copy, and the sign that the step after
// it gives.
struct Draws {
    // Held by value, so replaying the draws leaves the caller's generator where it was.
    Rng rng;
    float next() { return rng.next_unit(); }
    bool negative() {
        // The sign costs a whole step of its own and is read from bit 15 of b, so it must be asked
        // for at the exact place where the spawn takes it.
        rng.step();
        return (rng.b & 0x8000u) != 0;
    }
};

TEST(Puffs, TakeTheirDrawsWhetherOrNotTheListHasRoom) {
    struct Row {
        const char* name;
        Spawn spawn;
        std::uint64_t draws;
    };
    // The drift puff draws speed, spin and sign. The smoke puffs draw an extra value first, then
    // spin, sign and three velocity parts; the dust cloud draws three velocity parts, an extra
    // value, spin and sign.
    const Row rows[] = {{"drift", spawn_drift_puff, 3},
                        {"smoke", spawn_smoke_puff, 6},
                        {"smoke b", spawn_smoke_puff_b, 6},
                        {"dust", spawn_dust_cloud, 6}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Rng on_empty = Rng::for_level(7), on_full = on_empty;
        ParticleList empty, full = full_list();
        full.particles.pop_back();  // 127: still room for one
        row.spawn(empty, on_empty, {1, 2, 3}, {});
        row.spawn(full, on_full, {1, 2, 3}, {});
        EXPECT_EQ(on_empty.draws, row.draws);
        // Equal generators after one spawn each, and the same particle in both lists: how full the
        // list is has no effect on the draws.
        EXPECT_EQ(on_full, on_empty);
        ASSERT_EQ(empty.particles.size(), 1u);
        EXPECT_EQ(full.particles.size(), ParticleList::CAPACITY);
        EXPECT_EQ(full.particles.back(), empty.particles.back());
        row.spawn(full, on_full, {1, 2, 3}, {});
        // This spawn finds no room and adds nothing, yet takes its draws. If it skipped them,
        // every later user of the same generator would see other values depending on how many
        // particles were alive.
        EXPECT_EQ(on_full.draws, 2 * row.draws);
        EXPECT_EQ(full.particles.size(), ParticleList::CAPACITY);
    }
}

TEST(Puffs, FillTheRecordFromTheirDraws) {
    const Rng start = Rng::for_level(0x5EED);
    // All three parts of the sample are nonzero, so a spawn that reads or ignores the flow wrongly
    // shows up in the velocity.
    const FlowSample ceiling{1, 4.5f, {0.25f, -0.5f, 1.0f}};
    const Vec3 at{1.0f, 2.0f, 3.0f};
    constexpr float SPIN = test::from_bits(0x3CD67751u);

    {
        SCOPED_TRACE("drift");
        // The calls on d below must stay in this order. Each one advances the copy, so swapping
        // two lines would compare against the wrong draws.
        Draws d{start};
        const float s = rtz_mul(d.next(), 6.25f);
        float a = rtz_mul(d.next(), SPIN);
        // The sign is applied after the product, which was cut toward zero, so both signs have the
        // same magnitude.
        if (d.negative()) a = -a;
        ParticleList list;
        Rng rng = start;
        spawn_drift_puff(list, rng, at, ceiling);
        const Particle& p = list.particles.at(0);
        EXPECT_EQ(p.flow_present, 1u);
        EXPECT_EQ(p.flow_value, 4.5f);
        EXPECT_EQ(p.position, at);
        // A plain product, and no flow: the drift puff takes only the ceiling.
        EXPECT_EQ(p.velocity, (Vec3{0.0f, 0.0f, s * 0.016666668f}));
        EXPECT_EQ(bits(p.spin), bits(a));
        EXPECT_EQ(p.sprite_copy, 0x2000039u);
        EXPECT_EQ(p.sprite, 0u);
        EXPECT_EQ(p.life, 0.0f);
        // The rates fit this life: 64 x 1.984375 = 127 takes alpha to zero, and 64 x 0.0046875 =
        // 0.3 grows the size from 0.1 to 0.4.
        EXPECT_EQ(p.life_left, 64.0f);
        EXPECT_EQ(p.size, 0.1f);
        EXPECT_EQ(p.size_rate, 0.0046875f);
        EXPECT_EQ(p.colour, (std::array<float, 4>{127, 127, 127, 127}));
        EXPECT_EQ(p.colour_rate, (std::array<float, 4>{0.015625f, 0.015625f, 0.015625f, -1.984375f}));
        EXPECT_EQ(p.kind, 0);
        EXPECT_EQ(p.still, 0u);
        EXPECT_EQ(p.tag, 0u);
    }
    struct Smoke {
        const char* name;
        Spawn spawn;
        float step;
    };
    // The two smoke puffs differ here only in how fast they grow: over 128 updates one gains 0.05
    // and the other 0.2.
    for (const auto& [name, spawn, step] :
         {Smoke{"smoke", spawn_smoke_puff, 0.000390625f}, Smoke{"smoke b", spawn_smoke_puff_b, 0.0015625f}}) {
        SCOPED_TRACE(name);
        Draws d{start};
        // The first draw shows in none of the fields checked here, but it has to be taken to bring
        // the copy to the spin draw.
        d.next();
        float a = rtz_mul(d.next(), SPIN);
        if (d.negative()) a = -a;
        const float p = rtz_mul(d.next(), 0.2f), q = rtz_mul(d.next(), 0.2f), r = rtz_mul(d.next(), 0.2f);
        ParticleList list;
        Rng rng = start;
        spawn(list, rng, at, ceiling);
        const Particle& puff = list.particles.at(0);
        // x and z are centred by taking off 0.1, giving -0.1 to 0.1 before the flow. y is not
        // centred, so its own part is never downward; only the flow can push the puff down.
        EXPECT_EQ(puff.velocity, (Vec3{rtz_mul((p - 0.1f) + 0.25f, 0.016666668f), rtz_mul(q + -0.5f, 0.016666668f),
                                       rtz_mul((r - 0.1f) + 1.0f, 0.016666668f)}));
        EXPECT_EQ(bits(puff.spin), bits(a));
        EXPECT_EQ(puff.size, 0.05f);
        EXPECT_EQ(puff.size_rate, step);
        EXPECT_EQ(puff.colour, (std::array<float, 4>{72, 64, 48, 128}));
        // Each rate is the start value over the life of 128, for example 72 / 128 = 0.5625, so all
        // four channels reach zero together at the end.
        EXPECT_EQ(puff.colour_rate, (std::array<float, 4>{-0.5625f, -0.5f, -0.375f, -1.0f}));
        EXPECT_EQ(puff.life_left, 128.0f);
        EXPECT_EQ(puff.kind, PARTICLE_DRIFTING);
        EXPECT_EQ(puff.flow_present, 1u);
    }
    {
        SCOPED_TRACE("dust");
        Draws d{start};
        const float p = rtz_mul(d.next(), 0.3f), q = rtz_mul(d.next(), 0.3f), r = rtz_mul(d.next(), 0.1f);
        // Taken between the velocity and the spin and not used in the checks below; without it the
        // spin and the sign would come from the wrong draws.
        d.next();
        // The cut happens in the first product; the factor 0.25 is a power of two and changes only
        // the exponent, so a plain multiplication is exact here.
        float a = rtz_mul(d.next(), SPIN) * 0.25f;
        if (d.negative()) a = -a;
        ParticleList list;
        Rng rng = start;
        spawn_dust_cloud(list, rng, at, ceiling);
        const Particle& dust = list.particles.at(0);
        // The third draw goes up, the second sideways; the flow is not read.
        EXPECT_EQ(dust.velocity,
                  (Vec3{rtz_mul((p - 0.15f) + 0.6f, 0.016666668f), rtz_mul((r - 0.05f) + 0.5f, 0.016666668f),
                        rtz_mul((q - 0.15f) + 0.3f, 0.016666668f)}));
        EXPECT_EQ(bits(dust.spin), bits(a));
        EXPECT_EQ(dust.sprite_copy, 0x200001Fu);
        EXPECT_EQ(dust.size_rate, 0.0188235305f);
        EXPECT_EQ(dust.colour, (std::array<float, 4>{64, 64, 64, 255}));
        // The colour does not change at all, alpha included, so the cloud does not fade through
        // its rates during its 255 updates.
        EXPECT_EQ(dust.colour_rate, (std::array<float, 4>{}));
        EXPECT_EQ(dust.life_left, 255.0f);
        EXPECT_EQ(dust.kind, PARTICLE_SLOW_SPIN);
    }
}

TEST(Puffs, SpinBoundIsOneUnitAboveTheOtherSpawnsBound) {
    // The puffs scale by 0x3CD67751, `spawn_particle` by 0x3CD67750: draws
    // where the two products differ tell them apart.
    Rng rng = Rng::for_level(3);
    ParticleList list;
    int told_apart = 0;
    for (int i = 0; i < 200; ++i) {
        // A copy of the live generator on every pass. The spawn below moves the real one on by its
        // three draws, so the next pass tests new values.
        Draws d{rng};
        d.next();  // the drift's speed
        const float u = d.next();
        const float puff = rtz_mul(u, test::from_bits(0x3CD67751u));
        // Counts the draws for which the two bounds give different bits. If there were none, the
        // comparison below would pass with either bound and prove nothing.
        told_apart += bits(puff) != bits(rtz_mul(u, test::from_bits(0x3CD67750u)));
        spawn_drift_puff(list, rng, {}, {});
        ASSERT_EQ(bits(list.particles.back().spin), bits(d.negative() ? -puff : puff));
        // Needed because 200 passes are more than the list can hold: once it is full, a spawn adds
        // nothing and back() would be an old puff.
        list.particles.clear();
    }
    EXPECT_GT(told_apart, 0);
}

TEST(ParticleStep, MovesOnlyTheDriftFallAndRiseMotions) {
    struct Row {
        std::uint8_t kind;
        Vec3 position, velocity;
    };
    // The lift per step is added to the position only; the expected velocities do not contain it.
    // The fall in the row for kind 4 is half as large and points down.
    const float up = 0.0032666668f;
    const Row rows[] = {
        // Drift scales first, then moves by the scaled velocity.
        {0, {0.95f, 0.95f + up, 0.95f}, {0.95f, 0.95f, 0.95f}},
        // Fall moves by the old velocity, then scales it.
        {4, {1.0f, 1.0f - 0.0016333334f, 1.0f}, {0.93333334f, 0.93333334f, 0.93333334f}},
        {7, {1.0f, 1.0f + up, 1.0f}, {1.0f, 1.0f, 1.0f}},
        {11, {1.0f, 1.0f + up, 1.0f}, {1.0f, 1.0f, 1.0f}},
        // Kinds 1 and 3 (the helicopters' rising puff among them) stay put.
        {1, {}, {1.0f, 1.0f, 1.0f}},
        {3, {}, {1.0f, 1.0f, 1.0f}},
        {8, {}, {1.0f, 1.0f, 1.0f}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(int{row.kind});
        Particle p;
        p.kind = row.kind;
        p.velocity = {1.0f, 1.0f, 1.0f};
        p.life_left = 2.0f;
        p.size = 1.0f;
        p.size_rate = 0.5f;
        // Chosen so that one step meets both bounds: 250 + 10 is cut to 255, 3 - 5 to 0, 100 + 1
        // stays 101, and 1 - 1 lands exactly on 0.
        p.colour = {250.0f, 3.0f, 100.0f, 1.0f};
        p.colour_rate = {10.0f, -5.0f, 1.0f, -1.0f};
        std::vector<ParticleEmission> emissions;
        EXPECT_TRUE(particle_step(0, emissions, p));
        EXPECT_EQ(p.position, row.position);
        EXPECT_EQ(p.velocity, row.velocity);
        EXPECT_EQ(p.size, 1.5f);
        EXPECT_EQ(p.colour, (std::array<float, 4>{255.0f, 0.0f, 101.0f, 0.0f}));
        EXPECT_EQ(p.life_left, 1.0f);
        // The return value tells whether the particle lives on: 2 becomes 1 and gives true, and
        // this second step reaches 0 and gives false.
        EXPECT_FALSE(particle_step(0, emissions, p));
        EXPECT_TRUE(emissions.empty());
    }
}

// The colour clamp keeps what max-then-min keeps: a NaN with its payload, -0,
// and each bound exactly; every kind clamps alike.
TEST(ParticleStep, ColourClampKeepsNaNAndNegativeZero) {
    const float nan = test::from_bits(0x7FC01234u);
    // With the rates below, the lanes give -0, 255.5 cut to 255, -0.75 cut to 0, and the NaN.
    const std::array<float, 4> colour{-0.0f, 254.5f, 0.25f, nan};
    const std::array<float, 4> rate{-0.0f, 1.0f, -1.0f, 0.0f};
    for (const std::uint8_t kind :
         {std::uint8_t{0}, std::uint8_t{3}, std::uint8_t{4}, std::uint8_t{9}, std::uint8_t{11}, std::uint8_t{200}}) {
        ParticleList list;
        Particle p;
        p.kind = kind;
        p.life_left = 5.0f;
        p.colour = colour;
        p.colour_rate = rate;
        list.particles.push_back(p);
        list.update(1);
        const std::array<float, 4>& out = list.particles.at(0).colour;
        for (std::size_t i = 0; i < 4; ++i) {
            // The argument order matters. std::max and std::min return their first argument when
            // the comparison is false, as it is for a NaN and for -0 against 0; with the bounds
            // first, the bound would come out instead.
            const float expected = std::min(std::max(colour[i] + rate[i], 0.0f), 255.0f);
            // Compared as bits because a NaN never equals itself and -0 equals 0, so a float
            // comparison could not check either case.
            EXPECT_EQ(bits(out[i]), bits(expected)) << int{kind} << " lane " << i;
        }
        EXPECT_EQ(bits(out[0]), 0x80000000u);
        EXPECT_EQ(bits(out[3]), 0x7FC01234u);
    }
}

TEST(ParticleStep, RisingParticlesNeverEndAFrameAboveTheirCeiling) {
    std::mt19937 gen(46);
    std::uniform_real_distribution<float> v(-0.5f, 0.5f), y(-2.0f, 2.0f);
    std::vector<ParticleEmission> emissions;
    for (int i = 0; i < 20000; ++i) {
        Particle p;
        p.kind = std::array<std::uint8_t, 3>{0, 7, 11}[static_cast<std::size_t>(i % 3)];
        p.flow_present = i % 2 == 0 ? 1u : 0x101u;  // only the low byte is read
        // Start height and ceiling are drawn independently, so many particles begin above their
        // ceiling and the very first step has to bring them down to it.
        p.flow_value = y(gen);
        p.position = {0.0f, y(gen), 0.0f};
        p.velocity = {v(gen), v(gen), v(gen)};
        p.life_left = 50.0f;
        while (particle_step(0, emissions, p)) ASSERT_LE(p.position.y, p.flow_value);
        // The loop ends on the step that returns false without testing it, so the last position is
        // checked here.
        ASSERT_LE(p.position.y, p.flow_value);
    }
    Particle open;
    open.kind = 7;
    open.flow_present = 0x100;  // low byte clear: no ceiling
    open.velocity = {0.0f, 1.0f, 0.0f};
    open.life_left = 5.0f;
    particle_step(0, emissions, open);
    EXPECT_GT(open.position.y, open.flow_value);
}

TEST(ParticleUpdate, DriftPuffFadesToNothingAndDiesOnItsSixtyFourthUpdate) {
    ParticleList list;
    Rng rng = Rng::for_level(1);
    spawn_drift_puff(list, rng, {}, {});
    for (std::uint32_t f = 1; f <= 63; ++f) {
        list.update(f);
        ASSERT_EQ(list.particles.size(), 1u);
        // Exact equality works because 1.984375 is 127 / 64 and every value on the way is
        // representable. After 63 updates 127 - 125.015625 leaves 1.984375, and the 64th removes
        // the puff.
        EXPECT_EQ(list.particles[0].colour[3], 127.0f - 1.984375f * static_cast<float>(f));
    }
    EXPECT_EQ(list.particles[0].colour[3], 1.984375f);
    list.update(64);
    EXPECT_TRUE(list.particles.empty());
}

TEST(ParticleUpdate, KeepsTheOrderOfTheLivingAndSetsTheFrame) {
    ParticleList list;
    for (int i = 0; i < 6; ++i) {
        Particle p;
        p.kind = 1;
        p.life_left = i % 2 == 0 ? 1.0f : 5.0f;
        // The size serves as a label for the original place. The even ones have one update left
        // and die, so 1, 3 and 5 must remain in that order.
        p.size = static_cast<float>(i);
        list.particles.push_back(p);
    }
    list.update(77);
    EXPECT_EQ(list.tag, 77u);
    ASSERT_EQ(list.particles.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(list.particles[i].size, static_cast<float>(2 * i + 1));
}

// A still particle as `spawn_particle` makes it after the update of frame 100.
// Every pattern of deaths over six particles, on a frame that emits and one
// that does not: the living keep their order whatever comes first, a run of
// survivors, a death or the end.
TEST(ParticleUpdate, EveryPatternOfDeathsKeepsTheLivingInOrder) {
    // Frame 79 leaves 7 when divided by 8, like the frames 7, 15 and 23 on which the short still
    // emitter releases; 77 does not. The particles here release nothing, so the result must be the
    // same on both.
    for (const std::uint32_t frame : {77u, 79u}) {
        for (unsigned living = 0; living < 64; ++living) {
            SCOPED_TRACE(testing::Message() << "frame " << frame << " living " << living);
            ParticleList list;
            std::vector<float> want;
            for (unsigned i = 0; i < 6; ++i) {
                Particle p;
                p.kind = 1;
                // Bit i of living decides the fate of particle i: living = 5 keeps the particles 0
                // and 2, and 0 and 63 are the cases where all die or all live.
                const bool lives = ((living >> i) & 1u) != 0;
                p.life_left = lives ? 5.0f : 1.0f;
                p.size = static_cast<float>(i);
                if (lives) want.push_back(p.size);
                list.particles.push_back(p);
            }
            list.update(frame);
            std::vector<float> got;
            for (const Particle& p : list.particles) got.push_back(p.size);
            EXPECT_EQ(got, want);
        }
    }
}

TEST(ParticleUpdate, StillEmitterMadeAfterFrameHundredFirstEmitsAt123) {
    ParticleList list;
    list.update(100);
    Rng rng = Rng::for_level(9);
    const ParticleSpec spec{0x2000123, {1, 2, 3}, {}, 0.5f, 1.5f, PARTICLE_STILL, 0x00302010u, 0x40506070u, 40.0f};
    ASSERT_NE(spawn_particle(list, rng, spec, {}), nullptr);
    // A spawned particle takes over the frame of the last update as its tag, which is why the list
    // is updated to 100 before the spawn.
    ASSERT_EQ(list.particles[0].tag, 100u);
    list.particles[0].colour[3] = 400.0f;  // 255 after the first step, then a quarter less each
    list.particles[0].colour_rate[3] = -0.25f;
    list.particles[0].life_left = 1000.0f;
    std::uint32_t first = 0;
    // Stops at the first emission, so that the new particle is looked at in the very update that
    // made it.
    for (std::uint32_t f = 101; f <= 130 && first == 0; ++f) {
        list.update(f);
        if (list.particles.size() > 1) first = f;
    }
    EXPECT_EQ(first, 123u);
    ASSERT_EQ(list.particles.size(), 2u);
    const Particle& e = list.particles[1];
    EXPECT_EQ(e.kind, 8);
    EXPECT_EQ(e.tag, 123u);
    EXPECT_EQ(e.velocity, (Vec3{0.0f, 0.016666668f, 0.0f}));
    EXPECT_EQ(e.position, (Vec3{1, 2, 3}));
    EXPECT_EQ(e.sprite_copy, 0x2000123u);
    EXPECT_EQ(e.sprite, 0u);
    EXPECT_EQ(e.flow_present, 0u);
    EXPECT_EQ(e.still, 0u);
    EXPECT_EQ(e.size, 0.5f);
    // The size runs from 0.5 to 1.5 over the life of 40, hence 1 / 40 per update.
    EXPECT_EQ(e.size_rate, 1.0f / 40.0f);
    // Still the full 40: a released particle is not stepped in the update that adds it, so its
    // start values can be compared unchanged.
    EXPECT_EQ(e.life_left, 40.0f);
    // Start colour from its low bytes; alpha from the emitter's alpha before
    // its own step (255 - 21 x 0.25, cut to 249); end colour from the high
    // byte down.
    EXPECT_EQ(e.colour, (std::array<float, 4>{16, 32, 48, 249}));
    EXPECT_EQ(e.colour_rate,
              (std::array<float, 4>{(64.0f - 16) / 40, (80.0f - 32) / 40, (96.0f - 48) / 40, (112.0f - 249) / 40}));
    // One release moves the list's seed from 0 to this constant. The spawn above drew from the Rng
    // and left the seed alone; had it moved the seed too, the spin would not match.
    const std::uint32_t seed = 0x9E3779B9u;
    const float spin = unit_hash(seed ^ 1u) * test::from_bits(0x3CD67751u);
    // Magnitude and sign come from two separate hashes of the same seed, told apart by the xor
    // with 1 and with 2.
    EXPECT_EQ(bits(e.spin), bits(unit_hash(seed ^ 2u) > 0.5f ? spin : -spin));
}

TEST(ParticleUpdate, ShortStillEmitterReleasesEveryEighthFrameAndDeadAlphaIsZero) {
    ParticleList list;
    Particle p;
    p.kind = PARTICLE_STILL_SHORT;
    p.still = 1;
    p.life = 10.0f;
    p.life_left = 100.0f;
    p.colour[3] = -5.0f;
    list.particles.push_back(p);
    std::vector<std::uint32_t> frames;
    for (std::uint32_t f = 0; f < 24; ++f) {
        const std::size_t before = list.particles.size();
        list.update(f);
        // A release is seen as growth of the list, so it would be missed in an update that also
        // lost a particle. The emitter itself has 100 updates left and outlasts the 24 frames.
        if (list.particles.size() > before) frames.push_back(f);
    }
    EXPECT_EQ(frames, (std::vector<std::uint32_t>{7, 15, 23}));
    EXPECT_EQ(list.particles[1].colour[3], 0.0f);
    EXPECT_EQ(list.particles[1].kind, PARTICLE_DRIFTING);
    EXPECT_EQ(list.particles[1].velocity, (Vec3{0.0f, 1.0f / 1800.0f, 0.0f}));
    // `still` with a clear low byte does not emit.
    list.particles.assign(1, p);
    list.particles[0].still = 0x100;
    // Frame 7 is one on which the same emitter released above, so only the changed flag can
    // explain that nothing is added.
    list.update(7);
    EXPECT_EQ(list.particles.size(), 1u);
}

TEST(ParticleUpdate, EmissionsShareTheHashedSpawnsSeedAndStopAtAFullList) {
    ParticleList list;
    const ParticleSpec spec{0x2000039, {}, {}, 0.1f, 0.2f, 1, 0, 0, 30.0f};
    ASSERT_NE(list.spawn_hashed(spec), nullptr);
    Particle emitter;
    emitter.kind = PARTICLE_STILL_SHORT;
    emitter.still = 1;
    emitter.life = 10.0f;
    emitter.life_left = 100.0f;
    list.particles.push_back(emitter);
    // Adds one emission and so moves the seed a second time, between the two hashed spawns; the
    // second spawn makes it three steps, with unsigned wraparound.
    list.update(7);
    ASSERT_EQ(list.particles.size(), 3u);
    ASSERT_NE(list.spawn_hashed(spec), nullptr);
    EXPECT_EQ(list.seed, 3u * 0x9E3779B9u);

    ParticleList full;
    Particle lasting;
    lasting.kind = 1;
    lasting.life_left = 100.0f;
    full.particles.assign(ParticleList::CAPACITY - 1, lasting);
    // The emitter takes the last free place and nothing dies in this update, so its release finds
    // no room.
    full.particles.push_back(emitter);
    full.update(7);
    EXPECT_EQ(full.particles.size(), ParticleList::CAPACITY);
    // Unlike the puffs, which take their draws even when the list is full, a refused emission
    // leaves the seed untouched.
    EXPECT_EQ(full.seed, 0u);
}

TEST(Puffs, PerSecondToPerFrameMatchesTheExactProductCutTowardZero) {
#if !defined(GW_HAVE_MPFR)
    // The reference model needs MPFR, so without it the test reports itself as skipped instead of
    // passing unseen.
    GTEST_SKIP() << "MPFR is not installed";
#else
    test::ConsoleSumModel model;
    std::mt19937 gen(0x46);
    // Normal inputs whose products stay normal: exponents 2^-100 .. 2^100.
    std::uniform_int_distribution<std::uint32_t> mantissa(0, 0x7FFFFF), exponent(27, 227), sign(0, 1);
    ParticleList list;
    Rng rng = Rng::for_level(11);
    for (int i = 0; i < 1'000'000; ++i) {
        // Puts a float together from sign, biased exponent and mantissa: a biased 127 means 2^0,
        // so 27 to 227 gives the range stated above.
        const float base = test::from_bits(sign(gen) << 31 | exponent(gen) << 23 | mantissa(gen));
        Rng copy = rng;
        // Four steps pass over the extra draw, the spin, the sign and the x part; the fifth draw
        // is the y part q. If the smoke puff's draws change, this count must change with them.
        copy.step();
        copy.step();
        copy.step();
        copy.step();
        const float q = copy.below(0.2f);
        // Keeps the newest puff at index 0 and the list from filling up over a million passes.
        list.particles.clear();
        // The flow is added to the velocity although the sample's first member is 0, so that
        // member does not switch the flow off. The y part is used because it is not centred, which
        // leaves q + base as the only sum before the product.
        spawn_smoke_puff(list, rng, {}, {0, 0.0f, {0.0f, base, 0.0f}});
        ASSERT_EQ(bits(list.particles[0].velocity.y), bits(model.mul(q + base, 0.016666668f))) << base;
    }
#endif
}

}  // namespace
}  // namespace gw::objects
