// The tail's bullet trace pass: surfaces passed and stopped at, decals,
// ricochets, queued guard hits in bullet order, trails and the compaction.
#include "game/shots/bullet_traces.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "game/shots/bullets.hpp"
#include "game/ai/states/states.hpp"
#include "game/tick/tick.hpp"
#include "support/game/shots/bullet_kit.hpp"
#include "support/game/world/geometry_kit.hpp"
#include "support/game/tick/tick_kit.hpp"
#include "support/game/world/world_fixture.hpp"
#include "game/world/world_objects.hpp"

namespace gw::ai {
namespace {

constexpr std::uint16_t PLAIN_GUN = 1, EXPLOSIVE_GUN = 2, SPARK_GUN = 3, TRAIL_GUN = 4, FAST_GUN = 5;
constexpr std::uint8_t STONE = test::material::STONE;
constexpr std::uint8_t SOFT = test::material::PASS_THROUGH | test::material::STONE;

// Upright walls across the line x = 0, y = 1, each at its own z and of its own
// material; a bullet along +z meets them in order.
std::unique_ptr<world::World> walls_world(const std::vector<std::pair<float, std::uint8_t>>& walls) {
    test::LevelFixture f;
    f.add_part(1, "main");
    std::int32_t id = 1;
    for (const auto& [z, m] : walls) {
        const test::Triangles t = test::thin_wall({-2, 0, z}, 4, 3, 0, m);
        f.add_placed(0, f.add_object(0, test::MapObject{"WALL", id++, 0, t}), 0x8001, test::identity_transform());
    }
    auto built = world::World::build(f.level(), f.instances(), std::nullopt);
    if (!built) throw std::runtime_error(built.error().message());
    return std::move(*built);
}

// Guards that take a bullet without any state code running.
class NoReaction : public StateHandlers {
public:
    bool reaction(Guard&, const TickRefs&, Rng&, std::uint32_t, DroneState, DroneMsg) const override { return true; }
};

struct TraceBench {
    std::unique_ptr<test::TickLevel> level = test::empty_level_refs(0x7000002);
    std::unique_ptr<world::World> world;
    WeaponTable weapons =
        test::weapon_table(8, {{PLAIN_GUN, {.damage = 1.0f}},
                               {EXPLOSIVE_GUN, {.param_a = 2.0f, .damage = 1.0f, .effect_flags = 0x4}},
                               {SPARK_GUN, {.damage = 1.0f, .flags_6d = 0x01, .effect_flags = 0x12}},
                               {TRAIL_GUN, {.damage = 1.0f, .trail_interval = 3, .trail_kind = 7}},
                               {FAST_GUN, {.damage = 1.0f, .top_speed = 10.0f, .flags_6d = 0x02}}});
    NoReaction handlers;
    Drones d;

    explicit TraceBench(const std::vector<std::pair<float, std::uint8_t>>& walls = {}) {
        world = walls_world(walls);
        level->refs.world = world.get();
        level->refs.weapons = &weapons;
        level->refs.state_handlers = &handlers;
    }
    // A bullet at (x, 1, 0) flying +z with a queued segment 10 long.
    std::uint64_t shoot(float x, std::uint16_t weapon = PLAIN_GUN) {
        d.player_bullets.push_back(test::bullet({x, 1, 0}, {0, 0, 1}, 10.0f, 100.0f, weapon));
        const std::uint64_t i = d.player_bullets.size() - 1;
        d.bullet_world_hits.push_back({i, {x, 1, 0}, {0, 0, 10}});
        return i;
    }
};

TEST(BulletTrace, StopsAtTheFirstSolidSurfaceOrFliesOnAfterEightPassThroughs) {
    struct Row {
        const char* name;
        int soft_walls;    // pass-through walls at z = 1, 1.5, ...
        bool solid_after;  // then a stone wall
        bool flies_on;
        std::optional<float> decal_z;
    };
    const Row rows[] = {
        {"nothing there: the bullet is done", 0, false, false, std::nullopt},
        {"a stone wall", 0, true, false, 1.0f},
        {"seven soft walls, then stone", 7, true, false, 4.5f},
        {"eight soft walls: the ninth surface is never tested", 8, true, true, std::nullopt},
        {"ten soft walls", 10, false, true, std::nullopt},
        {"three soft walls, then open space", 3, false, true, std::nullopt},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<std::pair<float, std::uint8_t>> walls;
        for (int i = 0; i < r.soft_walls; ++i) walls.emplace_back(1.0f + 0.5f * static_cast<float>(i), SOFT);
        if (r.solid_after) walls.emplace_back(1.0f + 0.5f * static_cast<float>(r.soft_walls), STONE);
        TraceBench b(walls);
        b.d.statistics.shots_fired = 5;
        b.shoot(0);
        trace_bullets(b.d, b.level->refs);
        ASSERT_EQ(b.d.player_bullets.size(), r.flies_on ? 1u : 0u);
        if (r.flies_on) {
            EXPECT_EQ(b.d.player_bullets[0].pos, (Vec3{0, 1, 10}));
            EXPECT_EQ(b.d.player_bullets[0].done, 0);
        }
        ASSERT_EQ(b.d.decals.size(), r.decal_z ? 1u : 0u);
        if (r.decal_z) {
            EXPECT_NEAR(b.d.decals[0].position.z, *r.decal_z, 1e-5f);
            EXPECT_EQ(b.d.decals[0].kind, 1);
        }
        // Every decal takes one shot back off the statistics.
        EXPECT_EQ(b.d.statistics.shots_fired, r.decal_z ? 4u : 5u);
        EXPECT_TRUE(b.d.bullet_world_hits.empty());
    }
}

TEST(BulletTrace, ExplosiveRoundsQueueOneExplosionWhereTheyStopAndNoneWhenTheyPass) {
    TraceBench b({{2.0f, SOFT}, {3.0f, STONE}, {4.0f, STONE}});
    b.d.statistics.shots_fired = 0;  // the counter never goes below 0
    b.shoot(0, EXPLOSIVE_GUN);
    trace_bullets(b.d, b.level->refs);
    ASSERT_EQ(b.d.impact_effects.size(), 1u);
    const ImpactEffect& e = b.d.impact_effects[0];
    EXPECT_EQ(e.source, -1);
    EXPECT_EQ(e.centre.x, 0.0f);
    EXPECT_NEAR(e.centre.z, 3.0f, 1e-5f);
    EXPECT_EQ(e.radius, 2.0f);
    EXPECT_EQ(e.effect, EFFECT_EXPLOSION);
    EXPECT_EQ(e.scale, 2.0f);
    EXPECT_EQ(e.weapon, EXPLOSIVE_GUN);
    EXPECT_EQ(e.extra, STONE);
    EXPECT_EQ(b.d.statistics.shots_fired, 0u);
    // A bullet that ricocheted before queues none.
    TraceBench again({{3.0f, STONE}});
    again.shoot(0, EXPLOSIVE_GUN);
    again.d.player_bullets[0].ricochets = 1;
    trace_bullets(again.d, again.level->refs);
    EXPECT_TRUE(again.d.impact_effects.empty());
    EXPECT_EQ(again.d.decals.size(), 1u);
}

// A door panel across the path at z = 3: a moving object keyed as door 0 (or
// as door 5, past the door list), of a stone the bullets never pass alone.
TEST(BulletTrace, ADoorLetsBulletsThroughWhenItsPassThroughByteIsSet) {
    struct Row {
        const char* name;
        std::uint64_t door;
        bool passable;
        bool flies_on;
    };
    const Row rows[] = {{"a door that lets shots through", 0, true, true},
                        {"a solid door", 0, false, false},
                        {"a key past the door list", 5, true, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        test::LevelFixture f;
        f.add_part(1, "main");
        const test::Triangles panel = test::thin_wall({-2, 0, 3}, 4, 3, 0, STONE);
        f.add_object(0, test::MapObject{"DOOR", 40, test::object_flag::NOT_STATIC, panel});
        auto built = world::World::build(f.level(), f.instances(), std::nullopt);
        ASSERT_TRUE(built.has_value());
        const std::vector<world::WorldObject> moving{
            world::WorldObject{test::object_key::door(r.door), 40, test::identity_transform()}};
        (*built)->update_objects(moving);
        (*built)->update_objects(moving);
        TraceBench b;
        b.world = std::move(*built);
        b.level->refs.world = b.world.get();
        b.d.doors.doors.resize(1);
        b.d.doors.doors[0].passable = r.passable;
        b.shoot(0);
        trace_bullets(b.d, b.level->refs);
        EXPECT_EQ(b.d.player_bullets.size(), r.flies_on ? 1u : 0u);
        EXPECT_EQ(b.d.decals.size(), r.flies_on ? 0u : 1u);
    }
}

TEST(BulletTrace, SegmentsOfBulletsPastTheListAreSkipped) {
    TraceBench b({{3.0f, STONE}});
    b.shoot(0);
    b.d.bullet_world_hits.push_back({7, {0, 1, 0}, {0, 0, 10}});
    trace_bullets(b.d, b.level->refs);
    EXPECT_EQ(b.d.decals.size(), 1u);
    EXPECT_TRUE(b.d.player_bullets.empty());
}

// Ricochets come from the impact's roll; a table of seeds shows both outcomes.
TEST(BulletTrace, ARicochetFliesOnFromTheHitBelowThreeAndEndsTheBulletAtThree) {
    std::vector<EffectInfo> info(2);
    info[1].ricochet_range = 16;
    info[1].restitution = 1.0f;
    const WeaponTable weapons = test::weapon_table(2, {{PLAIN_GUN, {.damage = 1.0f, .effect_flags = 0x10}}});
    int bounced = 0, stopped = 0;
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        for (const std::uint8_t before : {std::uint8_t{0}, std::uint8_t{2}, std::uint8_t{3}}) {
            TraceBench b({{3.0f, STONE}});
            b.level->refs.weapons = &weapons;
            b.level->refs.effect_info = &info;
            b.d.rng = Rng::from_seed(seed);
            b.shoot(0);
            b.d.player_bullets[0].dir = {0.6f, 0.0f, 0.8f};
            b.d.player_bullets[0].ricochets = before;
            trace_bullets(b.d, b.level->refs);
            if (before == 3) {
                EXPECT_TRUE(b.d.player_bullets.empty()) << "a fourth ricochet never happens";
                continue;
            }
            if (b.d.player_bullets.empty()) {
                ++stopped;
                continue;
            }
            ++bounced;
            const PlayerBullet& p = b.d.player_bullets[0];
            EXPECT_EQ(p.ricochets, before + 1);
            EXPECT_NEAR(p.pos.z, 3.0f, 1e-5f);
            EXPECT_NEAR(p.dir.x, 0.6f, 1e-6f);
            EXPECT_NEAR(p.dir.z, -0.8f, 1e-6f);
            EXPECT_EQ(p.first_tick, 0);
        }
    }
    EXPECT_GT(bounced, 0);
    EXPECT_GT(stopped, 0);
}

TEST(BulletTrace, SparkOnlyRoundsNeverRicochetAndPuffOnOddLevelsOnly) {
    std::vector<EffectInfo> info(2);
    info[1].ricochet_range = 0xFFFF;
    info[1].restitution = 1.0f;
    std::array<SurfaceRow, 64> surfaces{};
    surfaces[STONE].effect_b = 0x2000123;
    for (const std::uint32_t level : {0x7000002u, 0x7000003u}) {
        SCOPED_TRACE(level);
        for (std::uint32_t seed = 1; seed <= 8; ++seed) {
            TraceBench b({{3.0f, STONE}});
            b.level->refs.level_id = level;
            b.level->refs.effect_info = &info;
            b.level->refs.surfaces = &surfaces;
            b.d.rng = Rng::from_seed(seed);
            b.shoot(0, SPARK_GUN);
            trace_bullets(b.d, b.level->refs);
            EXPECT_TRUE(b.d.player_bullets.empty());
            const bool odd = (level & 1) != 0;
            ASSERT_EQ(b.d.particles.particles.size(), odd ? 2u : 1u);
            EXPECT_EQ(b.d.particles.particles[0].sprite, 0x2000123u);
            if (!odd) continue;
            const objects::Particle& puff = b.d.particles.particles[1];
            EXPECT_EQ(puff.sprite, 0x2000039u);
            EXPECT_EQ(puff.velocity, (Vec3{}));
            // The wall faces -z: the offset lies in its plane, within 0.05 per axis.
            EXPECT_NEAR(puff.position.z, 3.0f, 1e-5f);
            EXPECT_LE(std::fabs(puff.position.x), 0.05f);
            EXPECT_LE(std::fabs(puff.position.y - 1.0f), 0.05f);
        }
    }
}

// The order the pass applies queued hits and traces segments in, as a
// brute-force scan over the lists gives it: before each segment every hit not
// yet applied whose bullet is not past the segment's, in list order.
std::vector<int> brute_force_order(const std::vector<std::uint64_t>& segments, const std::vector<std::uint64_t>& hits) {
    std::vector<int> order;  // hit k as k, segment k as 1000 + k
    std::vector<bool> applied(hits.size(), false);
    for (std::size_t s = 0; s < segments.size(); ++s) {
        for (std::size_t h = 0; h < hits.size(); ++h)
            if (!applied[h] && hits[h] <= segments[s]) {
                applied[h] = true;
                order.push_back(static_cast<int>(h));
            }
        order.push_back(1000 + static_cast<int>(s));
    }
    for (std::size_t h = 0; h < hits.size(); ++h)
        if (!applied[h]) order.push_back(static_cast<int>(h));
    return order;
}

// Where the explosion of segment s and of hit h lie (their x), to tell them apart.
float segment_x(std::size_t s) { return -1.5f + 0.25f * static_cast<float>(s); }
float hit_x(std::size_t h) { return 100.0f + static_cast<float>(h); }

TEST(BulletTrace, QueuedGuardHitsInterleaveWithTheTracesByBulletIndex) {
    std::mt19937 gen(50);
    for (int round = 0; round < 150; ++round) {
        TraceBench b({{5.0f, STONE}});
        b.d.guards.push_back(test::target_guard({0, 0, 50}));
        const std::size_t bullets = 1 + gen() % 6;
        for (std::size_t i = 0; i < bullets; ++i)
            b.d.player_bullets.push_back(test::bullet({0, 1, 0}, {0, 0, 1}, 10.0f, 100.0f, EXPLOSIVE_GUN));
        // Segments in bullet order (as the bullets phase queues them), hits
        // mostly in order with a few out of it, some past the last segment.
        std::vector<std::uint64_t> segs, hits;
        for (std::uint64_t i = 0; i < bullets; ++i)
            if (gen() % 3 != 0) segs.push_back(i);
        for (std::size_t k = 0, n = gen() % 8; k < n; ++k) hits.push_back(gen() % (bullets + 1));
        if (round % 2 == 0) std::sort(hits.begin(), hits.end());
        for (std::size_t s = 0; s < segs.size(); ++s)
            b.d.bullet_world_hits.push_back({segs[s], {segment_x(s), 1, 0}, {0, 0, 10}});
        for (std::size_t h = 0; h < hits.size(); ++h)
            b.d.shot_hits.push_back({hits[h], 0, 1, {hit_x(h), 9, 9}, {0, 0, 1}});
        trace_bullets(b.d, b.level->refs);
        // Each hit and each stopping trace queues one explosion: their order is
        // the order of application.
        std::vector<float> seen;
        for (const ImpactEffect& e : b.d.impact_effects) seen.push_back(e.centre.x);
        std::vector<float> expected;
        for (const int k : brute_force_order(segs, hits)) {
            const auto i = static_cast<std::size_t>(k % 1000);
            if (k >= 1000)
                expected.push_back(segment_x(i));
            else if (hits[i] < bullets)  // a hit of a bullet past the list is dropped
                expected.push_back(hit_x(i));
        }
        EXPECT_EQ(seen, expected) << "round " << round;
        EXPECT_TRUE(b.d.shot_hits.empty());
    }
}

TEST(BulletTrace, AHitForBulletThreeLandsBetweenTheTracesOfBulletsTwoAndThree) {
    TraceBench b({{5.0f, STONE}});
    b.d.guards.push_back(test::target_guard({0, 0, 50}));
    for (int i = 0; i < 4; ++i)
        b.d.player_bullets.push_back(test::bullet({0, 1, 0}, {0, 0, 1}, 10.0f, 100.0f, EXPLOSIVE_GUN));
    b.d.bullet_world_hits = {{2, {-1, 1, 0}, {0, 0, 10}}, {3, {1, 1, 0}, {0, 0, 10}}};
    b.d.shot_hits = {{3, 0, 1, {30, 9, 9}, {0, 0, 1}}};
    trace_bullets(b.d, b.level->refs);
    std::vector<float> xs;
    for (const ImpactEffect& e : b.d.impact_effects) xs.push_back(e.centre.x);
    EXPECT_EQ(xs, (std::vector<float>{-1, 30, 1}));
}

TEST(BulletTrails, PiecesFollowTheIntervalAndReuseFreeSlotsUpToTheLimit) {
    TraceBench b;
    b.d.frame_counter = 30;
    auto trailing = [&](std::uint32_t fired, std::uint16_t slot) {
        PlayerBullet p = test::bullet({1, 2, 3}, {0, 0, 1}, 1.0f, 100.0f, TRAIL_GUN);
        p.fired_tick = fired;
        p.trail_present = 1;
        p.trail_index = slot;
        return p;
    };
    // Age 2 is off the interval of 3: the current piece's head follows.
    b.d.trail_emitters = {{1, {0, 0, 0}, {0, 0, 0}, TRAIL_EFFECT, 7, 7, 1}};
    b.d.player_bullets = {trailing(28, 0)};
    step_bullet_trails(b.d, b.level->refs);
    EXPECT_EQ(b.d.trail_emitters.size(), 1u);
    EXPECT_EQ(b.d.trail_emitters[0].head, (Vec3{1, 2, 3}));
    // Age 3: a new piece from the old head, in the first free slot.
    b.d.trail_emitters = {{1, {5, 5, 5}, {}, TRAIL_EFFECT, 7, 7, 1}, {0, {}, {}, TRAIL_EFFECT, 7, 7, 1}};
    b.d.player_bullets = {trailing(27, 0)};
    step_bullet_trails(b.d, b.level->refs);
    ASSERT_EQ(b.d.trail_emitters.size(), 2u);
    EXPECT_EQ(b.d.trail_emitters[1], (TrailEmitter{1, {1, 2, 3}, {5, 5, 5}, TRAIL_EFFECT, 7, 7, 1}));
    EXPECT_EQ(b.d.player_bullets[0].trail_index, 1);
    // Fired this frame, or without a trail: nothing.
    b.d.player_bullets = {trailing(30, 0)};
    b.d.player_bullets.push_back(trailing(27, 0));
    b.d.player_bullets.back().trail_present = 0;
    const std::vector<TrailEmitter> before = b.d.trail_emitters;
    step_bullet_trails(b.d, b.level->refs);
    EXPECT_EQ(b.d.trail_emitters, before);
    // 512 pieces all in use: the new one is dropped and the bullet keeps its slot.
    b.d.trail_emitters.assign(MAX_TRAIL_EMITTERS, {1, {}, {}, TRAIL_EFFECT, 7, 7, 1});
    b.d.player_bullets = {trailing(27, 9)};
    step_bullet_trails(b.d, b.level->refs);
    EXPECT_EQ(b.d.trail_emitters.size(), MAX_TRAIL_EMITTERS);
    EXPECT_EQ(b.d.player_bullets[0].trail_index, 9);
    // Below the limit a piece is appended; an invalid slot starts from the bullet.
    b.d.trail_emitters.assign(MAX_TRAIL_EMITTERS - 1, {1, {}, {}, TRAIL_EFFECT, 7, 7, 1});
    b.d.player_bullets = {trailing(27, 0xFFFF)};
    step_bullet_trails(b.d, b.level->refs);
    ASSERT_EQ(b.d.trail_emitters.size(), MAX_TRAIL_EMITTERS);
    EXPECT_EQ(b.d.trail_emitters.back().tail, (Vec3{1, 2, 3}));
    EXPECT_EQ(b.d.player_bullets[0].trail_index, MAX_TRAIL_EMITTERS - 1);
}

TEST(BulletTrails, AcceleratingBulletsGainTwoPercentOfTheirTopSpeedWhileBelowIt) {
    TraceBench b;
    b.d.player_bullets = {
        test::bullet({}, {0, 0, 1}, 9.9f, 100.0f, FAST_GUN), test::bullet({}, {0, 0, 1}, 10.0f, 100.0f, FAST_GUN),
        test::bullet({}, {0, 0, 1}, 1.0f, 100.0f, PLAIN_GUN), test::bullet({}, {0, 0, 1}, 1.0f, 100.0f, 200)};
    step_bullet_trails(b.d, b.level->refs);
    EXPECT_EQ(b.d.player_bullets[0].speed, 9.9f + 10.0f * 0.02f);  // may pass the top speed once
    EXPECT_EQ(b.d.player_bullets[1].speed, 10.0f);
    EXPECT_EQ(b.d.player_bullets[2].speed, 1.0f);
    EXPECT_EQ(b.d.player_bullets[3].speed, 1.0f);  // a weapon past the table is skipped
}

TEST(BulletCompaction, RemovesDoneBulletsInOrderAndStopsTheirVoices) {
    Drones d;
    d.sound_events.voices.resize(3);
    d.sound_events.voices[0] = objects::SoundVoice{};
    d.sound_events.voices[2] = objects::SoundVoice{};
    const std::uint8_t done[] = {0, 1, 0, 1, 1, 0, 0};
    const std::uint32_t voice[] = {1, 1, 0, 3, 9, 3, 0};  // 1 + a voice index; 0 none; 9 past the voices
    for (std::uint16_t i = 0; i < 7; ++i) {
        PlayerBullet b = test::bullet({}, {0, 0, 1}, 1.0f, 1.0f, i);
        b.done = done[i];
        b.voice_link = voice[i];
        d.player_bullets.push_back(b);
    }
    compact_player_bullets(d);
    std::vector<std::uint16_t> left;
    for (const PlayerBullet& b : d.player_bullets) left.push_back(b.weapon);
    EXPECT_EQ(left, (std::vector<std::uint16_t>{0, 2, 5, 6}));
    // Voice 0 belongs to live bullet 0 too: a done bullet stops it all the same.
    EXPECT_EQ(d.sound_events.voices[0]->phase, objects::VoicePhase::Stopping);
    EXPECT_EQ(d.sound_events.voices[2]->phase, objects::VoicePhase::Stopping);
    EXPECT_FALSE(d.sound_events.voices[1].has_value());
}

// Bullets fired over a run, flown by the bullets phase and traced against a
// wall: the list empties once every bullet is done.
TEST(BulletCompaction, AThousandBulletsFiredOverARunAllLeaveTheList) {
    TraceBench b({{12.0f, STONE}});
    test::FakeBulletServices services;
    b.level->refs.bullet_services = &services;
    std::size_t fired = 0, most = 0;
    for (std::uint32_t tick = 1; tick <= 400; ++tick) {
        b.d.frame_counter = tick;
        if (fired < 1000)
            for (int k = 0; k < 5; ++k, ++fired) {
                const float x = static_cast<float>(static_cast<int>(fired % 7) - 3) * 0.25f;
                PlayerBullet p = test::bullet({x, 1, 0}, {0, 0, 1}, 0.5f + 0.1f * static_cast<float>(k), 30.0f,
                                              static_cast<std::uint16_t>(fired % 3 == 0 ? TRAIL_GUN : PLAIN_GUN));
                p.first_tick = 1;
                p.fired_tick = tick;
                p.trail_present = 1;
                b.d.player_bullets.push_back(p);
            }
        run_bullets_phase(b.d, b.level->refs);
        trace_bullets(b.d, b.level->refs);
        most = std::max(most, b.d.player_bullets.size());
        for (const PlayerBullet& p : b.d.player_bullets) ASSERT_EQ(p.done, 0) << "tick " << tick;
    }
    EXPECT_EQ(fired, 1000u);
    EXPECT_TRUE(b.d.player_bullets.empty());
    EXPECT_GT(most, 50u);
    EXPECT_EQ(b.d.decals.size(), 1000u);  // every bullet stopped at the wall
}

}  // namespace
}  // namespace gw::ai
