/*
 * Exercises the world effects of a level, from building them out of placements to running them for
 * hundreds of ticks. WorldFx::build gathers definitions and turns placements of the primary part
 * into marks, vents, sprites, timers, emitters and bolts; tick steps them with shared Channels, a
 * ParticleList and an Rng, and burst_at adds short-lived emitters in between. Bursts draw from the
 * Rng while placed emitters hash their own seed, so draw counts are checked along with the state.
 * The golden runs reduce a long mixed run to one hash.
 */
#include "game/objects/world_fx.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/channels.hpp"
#include "core/rng.hpp"
#include "game/objects/impacts.hpp"
#include "support/float_bits.hpp"
#include "support/game/objects/fx_kit.hpp"
#include "support/game/state_hasher.hpp"

namespace gw::objects {
namespace {

// Counts the lines a tick writes to its log.
struct CapturedLog {
    std::FILE* file = std::tmpfile();
    ~CapturedLog() { std::fclose(file); }
    // The stream is flushed first because written text may still sit in its buffer, and C wants a
    // repositioning between writing and reading. The last rewind puts the position back at the
    // start, so a later write goes over the old text instead of after it.
    std::string text() {
        std::fflush(file);
        std::rewind(file);
        std::string out;
        // fgetc returns an int so that EOF stays distinct from a byte of 0xFF; the narrowing comes
        // after the test.
        for (int c; (c = std::fgetc(file)) != EOF;) out.push_back(static_cast<char>(c));
        std::rewind(file);
        return out;
    }
};

// Sets an environment variable for the length of a scope. The variable belongs to the whole
// process, so the end of the scope matters: code after it finds the variable unset.
struct ScopedSwitch {
    explicit ScopedSwitch(const char* name) : name_(name) { ::setenv(name, "1", 1); }
    ~ScopedSwitch() { ::unsetenv(name_); }
    const char* name_;
};

TEST(WorldFxBuild, MakesEachKindFromItsPlacementParameters) {
    const EffectDef def = test::effect_def({.id = 5, .count = 6});
    // Positions in this list matter: seeds and placement fields are indices into it, so inserting
    // an entry shifts the expected values below. The vents sit at 1 and 2, the drift source at 3
    // and the emitter with a blink period at 9.
    std::vector<Placement> placements{
        test::fade_mark_placement({1, 2, 3}, {0, 0, 0}, 12, 0x34),
        test::smoke_vent_placement({0, 0, 0}, 0, 0),
        test::smoke_vent_placement({0, 0, 0}, 0, 10),
        test::drift_source_placement({4, 5, 6}, 0.5f),
        test::fx_sprite_placement({7, 8, 9}, 1.5f, 0x77, 0x0600008C),
        test::uv_scroll_placement(250, 4000000000u, -3, 8, 0x99),
        test::flash_timer_placement(40, 2, 0x55, true, false),
        test::emitter_placement({.def_id = 5, .lifetime = 0}),
        test::emitter_placement({.def_id = 5, .lifetime = 1}),
        test::emitter_placement({.def_id = 5, .lifetime = 120, .blink_period = 2}),
        test::emitter_placement({.def_id = 6}),  // no such definition: no emitter
    };
    // Copies the fade mark and then changes its kind, so index 11 yields nothing but still takes a
    // number, and the sprite after it gets 12.
    placements.push_back(placements[0]);
    placements.back().kind_word = 0x8000 | 0x17;  // another kind: ignored, but counted
    placements.push_back(test::fx_sprite_placement({}, 0, 0, 0x0600008C));
    const WorldFx fx = WorldFx::build(test::fx_level(placements, {def}), 0x07000043);

    ASSERT_EQ(fx.fade_marks.size(), 1u);
    EXPECT_EQ(fx.fade_marks[0].channel, 12);
    EXPECT_EQ(fx.fade_marks[0].word, 0x34);
    const Mat4 m = rotation_from_angles_b({0, 0, 0}, {1, 2, 3});
    EXPECT_EQ(fx.fade_marks[0].axis, (Vec3{m[1][0], m[1][1], m[1][2]}));

    ASSERT_EQ(fx.smoke_vents.size(), 2u);
    // Spread 0 and period 0 together bring the defaults 1 and 30; with period 10 the spread of 0
    // is taken as it stands.
    EXPECT_EQ(fx.smoke_vents[0].spread, 1.0f);
    EXPECT_EQ(fx.smoke_vents[0].period, 30);
    EXPECT_EQ(fx.smoke_vents[0].seed, 1u);
    EXPECT_EQ(fx.smoke_vents[1].spread, 0.0f);
    EXPECT_EQ(fx.smoke_vents[1].period, 10);

    ASSERT_EQ(fx.drift_sources.size(), 1u);
    EXPECT_EQ(fx.drift_sources[0].yaw, 0.5f);
    EXPECT_EQ(fx.drift_sources[0].seed, 3u);

    // The model choice and the phase come from the placement index: 4 and 12.
    ASSERT_EQ(fx.sprites.size(), 2u);
    EXPECT_EQ(fx.sprites[0].model, 0x0600008Du);  // unit_hash(4 ^ 0x5EE) is below 0.5
    EXPECT_EQ(fx.sprites[1].model, 0x0600008Cu);  // unit_hash(12 ^ 0x5EE) is not
    EXPECT_EQ(fx.sprites[0].phase, unit_hash(4 ^ 0x5EF));
    EXPECT_EQ(fx.sprites[0].not_special_level, 0);
    // The second argument of build decides this flag: 0x07000043 gives 0 and its neighbour
    // 0x07000042 gives 1.
    EXPECT_EQ(WorldFx::build(test::fx_level(placements, {def}), 0x07000042).sprites[0].not_special_level, 1);

    ASSERT_EQ(fx.scrolls.size(), 1u);
    EXPECT_EQ(fx.scrolls[0].speed_u, 250.0f * 0.001f);
    EXPECT_EQ(fx.scrolls[0].speed_v, 4000000000.0f * 0.001f);  // read as unsigned
    EXPECT_EQ(fx.scrolls[0].value, -3.0f);
    EXPECT_EQ(fx.scrolls[0].period, 8.0f);

    ASSERT_EQ(fx.flash_timers.size(), 1u);
    // The length parameter 2 becomes 120 ticks, 60 for each unit.
    EXPECT_EQ(fx.flash_timers[0].timer, 120.0f);
    EXPECT_EQ(fx.flash_timers[0].length, 120.0f);
    EXPECT_EQ(fx.flash_timers[0].drives_value, 1);
    EXPECT_EQ(fx.flash_timers[0].drives_flash, 0);

    ASSERT_EQ(fx.emitters.size(), 3u);
    // Lifetime 0 means no limit and is stored as -1. A lifetime of 1 becomes 0 and has expired
    // before the first tick, and 120 becomes 120 / 60 = 2 seconds.
    EXPECT_EQ(fx.emitters[0].lifetime, -1.0f);
    EXPECT_EQ(fx.emitters[0].expired, 0);
    EXPECT_EQ(fx.emitters[1].lifetime, 0.0f);
    EXPECT_EQ(fx.emitters[1].expired, 1);
    EXPECT_EQ(fx.emitters[2].lifetime, 120.0f * 0.016666668f);
    EXPECT_EQ(fx.emitters[2].blink_period, 2.0f);
    EXPECT_EQ(fx.emitters[2].placement, 9);
    EXPECT_EQ(fx.emitters[2].seed, 9u);
    EXPECT_EQ(fx.emitters[2].particles.size(), 6u);
}

TEST(WorldFxBuild, ParsedLevelsCarryNoDefinitionsSoTheirEmittersStayIdle) {
    auto level = Level::parse(test::world_fx_archive());
    ASSERT_TRUE(level.has_value()) << level.error().message();
    WorldFx fx = WorldFx::build(*level, 0);
    EXPECT_TRUE(fx.defs.empty());
    EXPECT_TRUE(fx.emitters.empty());
    EXPECT_EQ(fx.fade_marks.size(), 1u);
    EXPECT_EQ(fx.smoke_vents.size(), 2u);
    EXPECT_EQ(fx.smoke_vents[1].spread, 2.0f);
    EXPECT_EQ(fx.drift_sources.size(), 1u);
    EXPECT_EQ(fx.sprites.size(), 1u);
    EXPECT_EQ(fx.scrolls.size(), 1u);
    EXPECT_EQ(fx.flash_timers.size(), 1u);
    EXPECT_EQ(fx.bolts.size(), 2u);
    // Holds placement indices of bolt ends that found no earlier end with their key.
    EXPECT_EQ(fx.bolt_singles, (std::vector<std::uint64_t>{7}));

    // With a definition added by hand, the same level yields the emitter of placement 10, so the
    // placement had been read and lacked nothing but its definition.
    level->parts[*level->primary_part()].effect_defs.push_back(test::effect_def({.id = 1}));
    fx = WorldFx::build(*level, 0);
    ASSERT_EQ(fx.emitters.size(), 1u);
    EXPECT_EQ(fx.emitters[0].placement, 10);
    EXPECT_EQ(fx.emitters[0].output_channel, 9);
    // A turn of 45 degrees about y: the sine and cosine of 22.5 degrees are 0.3827 and 0.9239.
    EXPECT_EQ(fx.emitters[0].orientation, (Quat{0.0f, 0.38268343f, 0.0f, 0.9238795f}));
}

TEST(WorldFxBuild, TakesTheLaterDefinitionAndNeedsAPrimaryPart) {
    const EffectDef first = test::effect_def({.id = 3, .count = 4});
    const EffectDef later = test::effect_def({.id = 3, .count = 9});
    // Both definitions have id 3; the one read last replaces the other, and the emitter takes its
    // 9 slots from it.
    WorldFx fx = WorldFx::build(test::fx_level({test::emitter_placement({.def_id = 3})}, {first}, {{later}}), 0);
    ASSERT_EQ(fx.defs.size(), 1u);
    EXPECT_EQ(fx.defs.at(3).count, 9);
    ASSERT_EQ(fx.emitters.size(), 1u);
    EXPECT_EQ(fx.emitters[0].particles.size(), 9u);

    Level no_primary =
        test::fx_level({test::emitter_placement({.def_id = 3}), test::smoke_vent_placement({}, 0, 0)}, {first});
    // Kind 0 leaves the level without a primary part. Its definition is still collected, but the
    // placements are not read, so vents and emitters stay empty.
    no_primary.parts[0].kind = 0;
    fx = WorldFx::build(no_primary, 0);
    EXPECT_EQ(fx.defs.size(), 1u);
    EXPECT_TRUE(fx.emitters.empty());
    EXPECT_TRUE(fx.smoke_vents.empty());
}

TEST(BasisFromNormal, KeepsTheNormalsLengthAndGivesZerosForAZeroNormal) {
    // |y| >= |x| crosses with the x axis: (1, 0, 0) x (0, 2, 0) = (0, 0, 2), scaled to (0, 0, 1).
    const auto up = basis_from_normal({0, 2, 0});
    EXPECT_EQ(up[1], (Vec3{0, 2, 0}));
    EXPECT_EQ(up[2], (Vec3{0, 0, 1}));
    EXPECT_EQ(up[0], (Vec3{2, 0, 0}));
    // Otherwise the y axis: (0, 1, 0) x (3, 0, 0) = (0, 0, -3).
    const auto side = basis_from_normal({3, 0, 0});
    EXPECT_EQ(side[2], (Vec3{0, 0, -1}));
    EXPECT_EQ(side[0], (Vec3{0, 3, 0}));
    // A zero normal has no frame; its rows stay zero instead of turning into NaN.
    const auto none = basis_from_normal({0, 0, 0});
    EXPECT_EQ(none[0], Vec3{});
    EXPECT_EQ(none[2], Vec3{});
}

TEST(WorldFxBolts, PairBackwardsIntoChainsAndSubdivideMidpointsFirst) {
    // Drift sources fill the places between the ends, so the expected seeds and singles are
    // indices with gaps: 3, 5 and 9 share key 7, and 4 has key 8 to itself.
    std::vector<Placement> placements(10, test::drift_source_placement({}, 0));
    const auto ends = test::bolt_end_placements(7, 0xB0, {{3, 0, 0}, {5, 0, 0}, {9, 0, 0}});
    placements[3] = ends[0], placements[5] = ends[1], placements[9] = ends[2];
    placements[4] = test::bolt_end_placements(8, 0xB1, {{4, 0, 0}})[0];
    const WorldFx fx = WorldFx::build(test::fx_level(placements, {}), 0);
    ASSERT_EQ(fx.bolts.size(), 2u);
    // An end joins the nearest earlier end with its key: 5 pairs with 3, and 9 with 5. The later
    // one becomes end_a, and its index is the seed. Ends 3 and 4 have no partner before them and
    // become singles.
    EXPECT_EQ(fx.bolts[0].end_a, (Vec3{5, 0, 0}));
    EXPECT_EQ(fx.bolts[0].end_b, (Vec3{3, 0, 0}));
    EXPECT_EQ(fx.bolts[0].seed, 5u);
    EXPECT_EQ(fx.bolts[1].end_a, (Vec3{9, 0, 0}));
    EXPECT_EQ(fx.bolts[1].end_b, (Vec3{5, 0, 0}));
    EXPECT_EQ(fx.bolts[1].points[7], (Vec3{9, 0, 0}));
    EXPECT_EQ(fx.bolt_singles, (std::vector<std::uint64_t>{3, 4}));

    // Each call writes the point it makes; a marker in every point shows the order.
    std::array<Vec3, 8> points{};
    std::uint32_t seed = 0x1234;
    const Vec3 a{0, 0, 0}, b{8, 8, 8};
    std::array<Vec3, 8> before = points;
    bolt_subdivide(points, 0, 8, a, b, seed);
    // The range 0 to 8 has seven inner indices, 1 to 7, and each point made advances the seed by
    // the same step, modulo 2^32.
    EXPECT_EQ(seed, 0x1234u + 7 * 0xDAA66D2Bu);
    // Replay the recursion by hand: midpoint of the whole line first, seed s.
    std::uint32_t s = 0x1234;
    // Replays one midpoint. The old seed is hashed with one, two and three times 0x9E3779B9 added,
    // for x, y and z, and the advance is the threefold step, so the next midpoint continues where
    // this one left off. A hash of 0.5 gives the exact middle; a hash of 0 shifts a coordinate by
    // -d / 2, a quarter of the segment's length.
    auto mid = [&](Vec3 p, Vec3 q) {
        const std::uint32_t t = s;
        s += 0xDAA66D2Bu;
        const float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
        // The grouping of the sum matters: the points are compared for exact equality, and float
        // addition is not associative.
        const float d = std::sqrt((dx * dx + dy * dy) + dz * dz) * 0.5f;
        return Vec3{(p.x + q.x) * 0.5f + unit_hash((t + 0x9E3779B9u) ^ 0x1E) * d - d * 0.5f,
                    (p.y + q.y) * 0.5f + unit_hash((t + 0x3C6EF372u) ^ 0x1E) * d - d * 0.5f,
                    (p.z + q.z) * 0.5f + unit_hash((t + 0xDAA66D2Bu) ^ 0x1E) * d - d * 0.5f};
    };
    std::array<Vec3, 8> want{};
    // Left half before right half, to full depth, so the indices come in the order 4, 2, 1, 3, 6,
    // 5, 7. Another order would give points other seeds and so other offsets.
    want[4] = mid(a, b);
    want[2] = mid(a, want[4]);
    want[1] = mid(a, want[2]);
    want[3] = mid(want[2], want[4]);
    want[6] = mid(want[4], b);
    want[5] = mid(want[4], want[6]);
    want[7] = mid(want[6], b);
    EXPECT_EQ(points, want);
    EXPECT_EQ(points[0], before[0]);

    std::uint32_t kept = 99;
    // Neighbouring indices have nothing between them. The recursion ends there, without writing a
    // point or touching the seed.
    bolt_subdivide(points, 3, 4, a, b, kept);
    EXPECT_EQ(kept, 99u);
    EXPECT_EQ(points, want);
}

TEST(WorldFxTick, FadesMarksAndClearsTheirChannel) {
    WorldFx fx = WorldFx::build(test::fx_level({test::fade_mark_placement({}, {}, 9, 0)}, {}), 0);
    fx.fade_marks[0].fade = {0, 250, 255};
    Channels channels;
    channels.values[9] = 1;
    ParticleList particles;
    Rng rng;
    std::vector<int> seen;
    int ticks_to_full = 0;
    for (int t = 1; t <= 60; ++t) {
        fx.tick(channels, static_cast<std::uint32_t>(t), particles, rng);
        if (t <= 4) seen.push_back(fx.fade_marks[0].fade[0]);
        if (ticks_to_full == 0 && fx.fade_marks[0].fade[0] == 255) ticks_to_full = t;
        if (t == 1) {
            EXPECT_EQ(fx.fade_marks[0].fade[1], 251);  // at least one
        }
    }
    // Steps of 26, 23, 21 and 19, each about a tenth of what is left to 255: after 26 that is 229,
    // which gives 23.
    EXPECT_EQ(seen, (std::vector<int>{26, 49, 70, 89}));
    EXPECT_EQ(ticks_to_full, 41);
    EXPECT_EQ(fx.fade_marks[0].fade[2], 255);
    EXPECT_EQ(channels.values[9], 0);
    EXPECT_EQ(rng.draws, 0u);
}

TEST(WorldFxTick, FlashTimerCountsDownFromTheTickItsChannelIsSeen) {
    WorldFx fx = WorldFx::build(test::fx_level({test::flash_timer_placement(30, 1, 0, true, true)}, {}), 0);
    Channels channels;
    ParticleList particles;
    Rng rng;
    fx.tick(channels, 1, particles, rng);
    EXPECT_EQ(fx.flash_on, 0u);
    EXPECT_EQ(fx.flash_timers[0].started, 0);
    channels.values[30] = 1;
    struct Seen {
        float level, alpha, value;
    };
    std::vector<Seen> seen;
    for (int t = 0; t < 61; ++t) {
        fx.tick(channels, 2, particles, rng);
        if (fx.flash_on == 1) seen.push_back({fx.flash_level, fx.flash_alpha, fx.flash_timers[0].value});
        channels.values[30] = 0;  // started timers run on by themselves
    }
    ASSERT_EQ(seen.size(), 59u);  // levels 59 down to 1; the 60th tick ends it
    EXPECT_EQ(seen[0].level, 59.0f);
    EXPECT_EQ(seen[0].alpha, 1.0f);
    EXPECT_EQ(seen[0].value, 59.0f * 5.0f / 60.0f);
    // Level L is found at index 59 - L, since the tick that sees the channel already counts from
    // 60 down to 59.
    EXPECT_EQ(seen[59 - 41].level, 41.0f);
    EXPECT_EQ(seen[59 - 41].alpha, 1.0f);
    // The alpha is cut to a whole number of 255ths and capped at 1: 382 x 40 / 60 = 254.67 gives
    // 254, while level 41 gives 261 and stays at 1.
    EXPECT_EQ(seen[59 - 40].alpha, 254.0f / 255.0f);
    EXPECT_EQ(seen[58].level, 1.0f);
    EXPECT_EQ(seen[58].alpha, 6.0f / 255.0f);  // 382/60 = 6.37
    EXPECT_EQ(fx.flash_timers[0].timer, 0.0f);
    EXPECT_EQ(fx.flash_timers[0].value, 0.0f);
}

TEST(WorldFxTick, BurstDrawsFourPerParticleAndLogsEachStart) {
    WorldFx fx = WorldFx::build(test::fx_level({}, {test::effect_def({.id = 2, .count = 6, .per_tick = 4})}), 0);
    ASSERT_NE(fx.burst_at(2, {1, 2, 3}, {0, 0, 1}), nullptr);
    // An unknown definition gives a null pointer and adds no emitter, as the count of one below
    // shows.
    EXPECT_EQ(fx.burst_at(3, {}, {0, 1, 0}), nullptr);
    ASSERT_EQ(fx.emitters.size(), 1u);
    EXPECT_EQ(fx.emitters[0].matrix[1], (std::array<float, 4>{0, 0, 1, 0}));
    Channels channels;
    ParticleList particles;
    Rng rng = Rng::for_level(1);
    CapturedLog log;
    std::vector<std::uint64_t> draws;
    std::vector<std::size_t> shown;
    {
        ScopedSwitch on("GW_RNGLOG");
        for (int t = 0; t < 3; ++t) {
            fx.tick(channels, 1, particles, rng, log.file);
            draws.push_back(rng.draws);
            shown.push_back(fx.particle_draws().size());
        }
    }
    // The first tick starts four slots at four draws each, 16 in all; the second starts the
    // remaining two for 8 more. After that no slot is unused, and a burst does not start a slot
    // twice.
    EXPECT_EQ(draws, (std::vector<std::uint64_t>{16, 24, 24}));
    EXPECT_EQ(shown, (std::vector<std::size_t>{4, 4, 4}));  // slots 4 and 5 are never drawn
    EXPECT_EQ(log.text(),
              "[rnglog] emitter_burst +4 (draw #4)\n[rnglog] emitter_burst +4 (draw #8)\n"
              "[rnglog] emitter_burst +4 (draw #12)\n[rnglog] emitter_burst +4 (draw #16)\n"
              "[rnglog] emitter_burst +4 (draw #20)\n[rnglog] emitter_burst +4 (draw #24)\n");
    // The switch is read at each use: off now, so no more lines.
    ASSERT_NE(fx.burst_at(2, {}, {0, 1, 0}), nullptr);
    CapturedLog quiet;
    fx.tick(channels, 1, particles, rng, quiet.file);
    EXPECT_EQ(rng.draws, 40u);
    EXPECT_EQ(quiet.text(), "");

    // Velocity about the normal: with no spreads a particle flies along it.
    WorldFx plain = WorldFx::build(
        test::fx_level({}, {test::effect_def({.id = 2, .count = 1, .per_tick = 1, .speed_base = 2.0f})}), 0);
    plain.burst_at(2, {1, 2, 3}, {0, 0, 1});
    plain.tick(channels, 1, particles, rng, log.file);
    const FxParticle& p = plain.emitters[0].particles[0];
    // The expected speed goes through console_cos as well, so any rounding of that function at 0
    // appears on both sides.
    const float up = console_cos(0.0f) * 2.0f;
    EXPECT_EQ(p.velocity.z, up);
    EXPECT_EQ(p.position, (Vec3{1, 2, 3}));  // slots step before the new ones start
    EXPECT_EQ(p.age, 0.0f);
    EXPECT_EQ(p.life, 30.0f);
    EXPECT_EQ(p.colour, 0xFF4080FFu);  // the first key, red in the low byte
}

TEST(WorldFxTick, FinishedBurstsLeaveThreeTicksAfterTheirLastParticle) {
    // With 1 / 60 s added per tick, the ages run 0, 0.017, 0.033, 0.05, so the life of 0.04 s is
    // passed on the fourth tick.
    const EffectDef def = test::effect_def({.id = 2, .count = 2, .per_tick = 2, .life_base = 0.04f});
    WorldFx fx = WorldFx::build(test::fx_level({}, {def}), 0);
    fx.burst_at(2, {}, {0, 1, 0});
    Channels channels;
    ParticleList particles;
    Rng rng;
    std::vector<std::size_t> counts;
    for (int t = 0; t < 8; ++t) {
        fx.tick(channels, 1, particles, rng);
        counts.push_back(fx.emitters.size());
    }
    // Ages count seconds: the particles of 0.04 s end on the fourth tick, then
    // the emitter counts three ticks and leaves.
    EXPECT_EQ(counts, (std::vector<std::size_t>{1, 1, 1, 1, 1, 0, 0, 0}));
    EXPECT_EQ(rng.draws, 8u);  // each slot used once

    // A placed emitter that never expires starts its finished slots again.
    WorldFx placed = WorldFx::build(test::fx_level({test::emitter_placement({.def_id = 2})}, {def}), 0);
    // Four ticks end right where the first particles run out, and the finished slots are filled
    // again within that same tick.
    for (int t = 0; t < 4; ++t) placed.tick(channels, 1, particles, rng);
    ASSERT_EQ(placed.emitters.size(), 1u);
    EXPECT_EQ(placed.emitters[0].seed, 4 * 0x9E3779B9u);  // two starts on the first tick, two on the fourth
    EXPECT_EQ(placed.emitters[0].particles[1].age, 0.0f);
    EXPECT_EQ(placed.emitters[0].done, 0);
    EXPECT_EQ(rng.draws, 8u);
}

TEST(WorldFxTick, GatesSpawningByChannelsButKeepsStepping) {
    const EffectDef def = test::effect_def({.id = 1, .count = 4, .per_tick = 1, .life_base = 1.0f});
    WorldFx fx = WorldFx::build(
        test::fx_level(
            {test::emitter_placement({.def_id = 1, .enable_channel = 3, .disable_channel = 4, .output_channel = 5})},
            {def}),
        0);
    Channels channels;
    ParticleList particles;
    Rng rng;
    // Counts the slots that have been used. An unused slot is told by an age that is not below
    // FX_NEVER_USED_AGE, and the comparison adds 0 or 1.
    auto started = [&] {
        int n = 0;
        for (const FxParticle& p : fx.emitters[0].particles) n += p.age < FX_NEVER_USED_AGE;
        return n;
    };
    fx.tick(channels, 1, particles, rng);
    EXPECT_EQ(started(), 0);  // enable channel clear
    EXPECT_EQ(channels.values[5], 0);
    channels.values[3] = 1;
    // With one start per tick, two ticks give two particles; at a life of one second neither ends
    // during the test.
    fx.tick(channels, 2, particles, rng);
    fx.tick(channels, 3, particles, rng);
    EXPECT_EQ(started(), 2);
    EXPECT_EQ(channels.values[5], 1);  // live particles raise the output
    // The disable channel wins over the enable channel, which is still set. It holds back new
    // starts while running particles go on ageing.
    channels.values[4] = 1;
    const float age = fx.emitters[0].particles[0].age;
    fx.tick(channels, 4, particles, rng);
    EXPECT_EQ(started(), 2);
    EXPECT_GT(fx.emitters[0].particles[0].age, age);
    EXPECT_EQ(rng.draws, 0u);  // placed emitters hash, never draw
}

TEST(WorldFxTick, SmokeVentsReleaseAboutOneParticleAPeriod) {
    WorldFx fx = WorldFx::build(
        test::fx_level({test::smoke_vent_placement({0, 0, 0}, 0, 0), test::smoke_vent_placement({0, 0, 0}, 0, 10)}, {}),
        0);
    Channels channels;
    Rng rng;
    int released[2] = {0, 0};
    float life[2] = {0, 0};
    // Over 30000 ticks a period of 30 makes about 1000 releases and a period of 10 about 3000.
    // Releases are irregular, so the counts get a margin.
    for (int t = 0; t < 30000; ++t) {
        // With a fresh list each tick, whatever it holds was released on that tick, and nothing is
        // counted twice.
        ParticleList particles;
        fx.tick(channels, 0, particles, rng);
        for (const Particle& p : particles.particles) {
            // The vent is told by the particle's life, which equals the vent's period: 30 for the
            // first and 10 for the second.
            const int vent = p.life == 30.0f ? 0 : 1;
            ++released[vent];
            life[vent] = p.life;
            if (vent == 1) {
                EXPECT_EQ(p.position.x, 0.0f);  // spread 0
            }
        }
    }
    EXPECT_NEAR(released[0], 1000, 120);
    EXPECT_NEAR(released[1], 3000, 250);
    EXPECT_EQ(life[1], 10.0f);
    // Two draws per released particle and none for ticks without a release, so the choice to
    // release does not touch the Rng.
    EXPECT_EQ(rng.draws, 2u * static_cast<std::uint64_t>(released[0] + released[1]));
}

// Feeds the state in a fixed order, field by field, so padding bytes in the structs play no part.
// A label and a length lead the effect lists, which keeps the entries of neighbouring lists apart.
// Order and choice of fields are part of the golden values: adding, removing or moving one changes
// the hashes. The definitions in defs are not included.
void hash_fx(test::StateHasher& h, const WorldFx& fx) {
    h.add_text("marks").add(static_cast<std::uint64_t>(fx.fade_marks.size()));
    for (const FadeMark& m : fx.fade_marks)
        h.add(m.placement).add(m.position).add(m.axis).add(m.channel).add(m.word).add(m.fade);
    h.add_text("vents").add(static_cast<std::uint64_t>(fx.smoke_vents.size()));
    for (const SmokeVent& v : fx.smoke_vents)
        h.add(v.placement).add(v.position).add(v.spread).add(v.period).add(v.seed);
    h.add_text("sources").add(static_cast<std::uint64_t>(fx.drift_sources.size()));
    for (const DriftSource& d : fx.drift_sources)
        h.add(d.placement)
            .add(d.offset_a)
            .add(d.offset_b)
            .add(d.position)
            .add(d.seed)
            .add(d.released)
            .add(d.yaw)
            .add(d.spare);
    h.add_text("pieces").add(static_cast<std::uint64_t>(fx.drift_pieces.size()));
    for (const DriftPiece& d : fx.drift_pieces)
        h.add(d.position)
            .add(d.angles)
            .add(d.velocity)
            .add(d.angular_rates)
            .add(d.seed)
            .add(d.life)
            .add(d.source)
            .add(d.fade)
            .add(d.fade_step);
    h.add_text("sprites").add(static_cast<std::uint64_t>(fx.sprites.size()));
    for (const FxSprite& s : fx.sprites)
        h.add(s.placement).add(s.position).add(s.yaw).add(s.word).add(s.model).add(s.phase).add(s.not_special_level);
    h.add_text("scrolls").add(static_cast<std::uint64_t>(fx.scrolls.size()));
    for (const UvScroll& s : fx.scrolls)
        h.add(s.placement)
            .add(s.speed_u)
            .add(s.speed_v)
            .add(s.offset_u)
            .add(s.offset_v)
            .add(s.word)
            .add(s.value)
            .add(s.period);
    h.add_text("flashes").add(static_cast<std::uint64_t>(fx.flash_timers.size()));
    for (const FlashTimer& t : fx.flash_timers)
        h.add(t.placement)
            .add(t.timer)
            .add(t.length)
            .add(t.value)
            .add(t.channel)
            .add(t.word)
            .add(t.drives_value)
            .add(t.drives_flash)
            .add(t.started);
    h.add_text("emitters").add(static_cast<std::uint64_t>(fx.emitters.size()));
    for (const FxEmitter& e : fx.emitters) {
        h.add(static_cast<std::uint64_t>(e.particles.size()));
        for (const FxParticle& p : e.particles) h.add(p.position).add(p.velocity).add(p.age).add(p.life).add(p.colour);
        h.add(e.placement).add(e.orientation.x).add(e.orientation.y).add(e.orientation.z).add(e.orientation.w);
        h.add(e.matrix_mode);
        for (const auto& row : e.matrix) h.add(row);
        h.add(e.position)
            .add(e.angles)
            .add(e.def_id)
            .add(e.lifetime)
            .add(e.blink_period)
            .add(e.blink_timer)
            .add(e.seed);
        h.add(e.enable_channel)
            .add(e.disable_channel)
            .add(e.output_channel)
            .add(e.on)
            .add(e.expired)
            .add(e.burst)
            .add(e.done);
    }
    h.add_text("bolts").add(static_cast<std::uint64_t>(fx.bolts.size()));
    for (const BoltPair& b : fx.bolts) {
        for (const Vec3& p : b.points) h.add(p);
        h.add(b.word).add(b.end_a).add(b.end_b).add(b.seed).add(b.key).add(b.visible);
    }
    h.add(fx.bolt_singles);
    h.add(fx.flash_on).add(fx.flash_level).add(fx.flash_alpha).add(fx.bolt_refresh).add(fx.bolts_visible).add(fx.spare);
}

// Takes in the list's own seed and tag too, so two lists with equal particles can still hash
// differently.
void hash_particles(test::StateHasher& h, const ParticleList& list) {
    h.add_text("particles").add(static_cast<std::uint64_t>(list.particles.size())).add(list.seed).add(list.tag);
    for (const Particle& p : list.particles) {
        h.add(p.flow_present).add(p.flow_value).add(p.still).add(p.start_size).add(p.end_size).add(p.sprite);
        h.add(p.start_colour).add(p.end_colour).add(p.life).add(p.position).add(p.velocity).add(p.sprite_copy);
        h.add(p.size).add(p.size_rate).add(p.colour).add(p.colour_rate).add(p.spin).add(p.life_left);
        h.add(p.orientation).add(p.tag).add(p.marker).add(p.still_flag).add(p.kind);
    }
}

// Every world effect at once for 600 ticks, with bursts, channel switches and
// bolt refreshes, and with bullet impacts when `impacts` holds; the particle
// list is kept short the way its stepper would. The hash and the draw count.
std::pair<std::uint64_t, std::uint64_t> golden_run(bool impacts) {
    const std::vector<CurveKey> keys{{{255, 200, 100, 255}, 0.0f}, {{100, 50, 25, 128}, 0.5f}, {{0, 0, 0, 0}, 1.0f}};
    std::vector<EffectDef> defs{
        test::effect_def({.id = 1,
                          .count = 16,
                          .per_tick = 3,
                          .life_base = 0.5f,
                          .life_spread = 0.4f,
                          .speed_base = 2.0f,
                          .speed_spread = 1.0f,
                          .polar_base = 0.3f,
                          .polar_spread = 0.6f,
                          .azimuth_base = 0.0f,
                          .azimuth_spread = 6.2831855f,
                          .gravity = 1.0f,
                          .colour_keys = keys}),
        test::effect_def({.id = 2,
                          .count = 6,
                          .per_tick = 4,
                          .life_base = 0.3f,
                          .life_spread = 0.2f,
                          .speed_base = 3.0f,
                          .speed_spread = 2.0f,
                          .polar_spread = 1.2f,
                          .azimuth_spread = 6.2831855f,
                          .gravity = 0.5f,
                          .colour_keys = keys}),
        test::effect_def({.id = 3,
                          .count = 10,
                          .per_tick = 10,
                          .life_base = 0.25f,
                          .speed_base = 1.0f,
                          .polar_base = 1.0f,
                          .azimuth_spread = 3.0f,
                          .colour_keys = {}}),
    };
    // Of these channels the loop sets 10 and 12: the third emitter stays gated until tick 100, and
    // the flash timer runs its 120 ticks from tick 200. The scroll speed 4294967000 tells unsigned
    // from signed reading, as it would be -296 in 32 signed bits.
    std::vector<Placement> placements{
        test::emitter_placement(
            {.def_id = 1, .position = {1, 0, 2}, .orientation = {0.0f, 0.38268343f, 0.0f, 0.9238795f}}),
        test::emitter_placement({.def_id = 3, .position = {-4, 1, 0}, .lifetime = 240, .blink_period = 1}),
        test::emitter_placement({.def_id = 1, .position = {0, 3, 0}, .enable_channel = 10, .output_channel = 13}),
        test::fade_mark_placement({2, 0, 2}, {0.1f, 0.7f, 0.0f}, 11, 5),
        test::smoke_vent_placement({5, 0, 5}, 0, 0),
        test::smoke_vent_placement({-5, 0, 5}, 2, 12),
        test::drift_source_placement({0, 4, 0}, 0.8f),
        test::drift_source_placement({3, 4, 0}, -2.0f),
        test::fx_sprite_placement({1, 1, 1}, 0.3f, 7, 0x0600008C),
        test::uv_scroll_placement(37, 4294967000u, 1, 3, 2),
        test::flash_timer_placement(12, 2, 0, true, true),
    };
    for (const Placement& p : test::bolt_end_placements(4, 0xB0, {{0, 0, 0}, {4, 2, 0}, {8, 0, 1}}))
        placements.push_back(p);
    WorldFx fx = WorldFx::build(test::fx_level(placements, defs), 0x07000001);
    // Impacts start the bursts of definition 2 through the world effects.
    std::vector<EffectInfo> impact_table(3);
    // Entry 0 keeps its defaults, as the shots below use materials 1 and 2.
    for (std::size_t c = 1; c < 3; ++c) {
        EffectInfo& e = impact_table[c];
        e.world_effect = 2;
        e.debris_model = 0x2000111;
        e.debris_enabled = 1;
        e.debris_max_count = static_cast<std::uint8_t>(2 + c);
        e.debris_life_base = 30;
        e.debris_spread = 1.5f;
        e.debris_spin_spread = 0.3f;
        e.ricochet_range = 0x40;
        for (std::uint8_t j = 0; j < 3; ++j)
            e.emitters[j] = {0x80FF8040u + j,
                             0x01020304u,
                             0.1f,
                             0.4f,
                             0x2000200u + j,
                             static_cast<std::uint8_t>(j == 0   ? 4
                                                       : j == 1 ? 7
                                                                : 0),
                             static_cast<std::uint16_t>(20 + 10 * j),
                             static_cast<std::uint8_t>(j == 2 && c == 1),
                             0};
    }
    Effects effects;
    // Leads the bursts of impacts into the same WorldFx that the loop ticks. It holds fx by
    // reference, so fx must stay alive for as long as the sink is used.
    const BurstSink to_world_fx = [&fx](std::uint32_t id, const Vec3& point, const Vec3& normal) {
        fx.burst_at(id, point, normal);
    };
    Channels channels;
    ParticleList particles;
    Rng rng = Rng::for_level(0);
    for (std::uint32_t t = 1; t <= 600; ++t) {
        // Holds on ticks 7, 57 and so on up to 557, twelve times. The normals tilt further from
        // burst to burst and are not of unit length.
        if (t % 50 == 7) {
            const float f = static_cast<float>(t);
            fx.burst_at(2, {f * 0.01f, 1.0f, -f * 0.02f}, {0.3f, 1.0f - f * 0.001f, f * 0.0005f});
        }
        if (t % 97 == 0) fx.burst_at(3, {0, 0, 0}, {1, 0, 0});
        // Channels and flags are changed before the tick of the same step, so that tick already
        // sees them.
        if (t == 100) channels.values[10] = 1;
        if (t == 200) channels.values[12] = 1;
        if (t == 300) fx.bolts_visible = 1;
        if (t % 20 == 0) fx.bolt_refresh = 1;
        // Ticks 5, 28 and so on up to 580 make 26 shots, odd and even in turn. Even ticks pair the
        // upward normal with material 1, odd ones the slanted unit normal with material 2. The
        // impact comes before the tick, so a burst it starts is stepped in the same round.
        if (impacts && t % 23 == 5) {
            const float f = static_cast<float>(t);
            ImpactShot shot;
            shot.point = {f * 0.03f, 0.5f, 2.0f - f * 0.01f};
            shot.normal = t % 2 == 0 ? Vec3{0, 1, 0} : Vec3{0.6f, 0.0f, 0.8f};
            shot.material = static_cast<std::uint8_t>(1 + t % 2);
            shot.direction = {-0.6f, -0.5f, -0.62f};
            shot.flags = IMPACT_EFFECTS | IMPACT_RICOCHET;
            shot.ricochet_mask = 8;
            shot.always_particles = t % 3 == 0;
            (void)bullet_impact({effects, rng, impact_table, particles, to_world_fx}, shot);
        }
        fx.tick(channels, t, particles, rng);
        // Drops the front 50 once there are more than 100, which keeps the list from growing
        // through the whole run.
        if (particles.particles.size() > 100)
            particles.particles.erase(particles.particles.begin(), particles.particles.begin() + 50);
    }
    test::StateHasher h;
    hash_fx(h, fx);
    hash_particles(h, particles);
    // The generator's state and the channels go in too, so a run that ends with equal effects but
    // took another number of draws still gives another hash.
    h.add(rng.a).add(rng.b).add(rng.draws).add(channels.values);
    return {h.value(), rng.draws};
}

TEST(WorldFxGolden, SixHundredTicksWithBurstsHashAlikeInEveryBuild) {
    const auto [hash, draws] = golden_run(false);
    // Twelve bursts of definition 2 and six of definition 3 take 12 x 6 x 4 + 6 x 10 x 4 = 528
    // draws; the other 114 come from the remaining effects. A changed count points to a changed
    // number of random calls, while an equal count with another hash points to values or fields.
    EXPECT_EQ(draws, 642u);
    EXPECT_EQ(hash, 0x0DAA2D9D5E653AB3u);
}

TEST(WorldFxGolden, SixHundredTicksWithBurstsAndImpactsHashAlikeInEveryBuild) {
    const auto [hash, draws] = golden_run(true);
    // The 26 impacts add 2118 - 642 = 1476 draws, their own and those of the bursts they start.
    EXPECT_EQ(draws, 2118u);
    EXPECT_EQ(hash, 0x91E4ADDAA42E236Cu);
}

}  // namespace
}  // namespace gw::objects
