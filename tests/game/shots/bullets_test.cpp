// The bullets phase: flight, the decision between guard, world and flying on,
// the effects of the level objects a bullet passes, and homing.
#include "game/shots/bullets.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "game/shots/glass_hits.hpp"
#include "game/shots/shots_test_kit.hpp"
#include "game/tick/tick.hpp"
#include "game/tick/tick_passes.hpp"
#include "support/game/shots/bullet_kit.hpp"
#include "support/game/tick/tick_kit.hpp"
#include "support/game/world/world_fixture.hpp"

namespace gw::ai {
namespace {

constexpr std::uint16_t TRACER = 3, GLASS_GUN = 4;

struct Bench {
    std::unique_ptr<test::TickLevel> level = test::empty_level_refs();
    WeaponTable weapons = test::weapon_table(
        8, {{PISTOL, {.id_lo = 0x21, .id_hi = 2, .damage = 4.0f, .flags_6d = 0x08}},
            {TRACER, {.id_lo = 0x22, .id_hi = 3, .damage = 2.0f, .light = {0x54, 0x55, 0x56}, .flags_6d = 0x28}},
            {GLASS_GUN, {.id_lo = 0x23, .id_hi = 4, .damage = 3.0f}}});
    test::FakeBulletServices services;
    Drones d;

    Bench() {
        level->refs.weapons = &weapons;
        level->refs.bullet_services = &services;
        services.clearance = [](const objects::Drone& g, const Vec3& s, const Vec3& e) {
            return test::sphere_body(g, s, e);
        };
    }
    void run() { run_bullets_phase(d, level->refs); }
};

TEST(BulletResolution, FollowsTheTieRules) {
    struct Row {
        const char* name;
        HitSummary h;
        BulletOutcome out;
    };
    const float n = 0.0f;
    const Row rows[] = {
        {"nothing", {}, BulletOutcome::Fly},
        {"guard alone", {false, n, true, 0.5f}, BulletOutcome::Guard},
        {"world alone", {true, 0.5f}, BulletOutcome::World},
        {"world before guard", {true, 0.4f, true, 0.5f}, BulletOutcome::World},
        {"world at the guard's t", {true, 0.5f, true, 0.5f}, BulletOutcome::World},
        {"world behind guard", {true, 0.6f, true, 0.5f}, BulletOutcome::Guard},
        {"blocking breakable at the guard's t", {false, n, true, 0.5f, 0.5f, false}, BulletOutcome::Fly},
        {"blocking breakable behind the guard", {false, n, true, 0.5f, 0.6f, false}, BulletOutcome::Guard},
        {"passed breakable before the guard", {false, n, true, 0.5f, 0.2f, true}, BulletOutcome::Guard},
        {"mine at the guard's t", {false, n, true, 0.5f, n, true, true, 0.5f}, BulletOutcome::Fly},
        {"mine behind the guard", {false, n, true, 0.5f, n, true, true, 0.7f}, BulletOutcome::Guard},
        {"thrown weapon at the guard's t", {false, n, true, 0.5f, n, true, false, n, true, 0.5f}, BulletOutcome::Fly},
        {"thrown weapon behind", {false, n, true, 0.5f, n, true, false, n, true, 0.9f}, BulletOutcome::Guard},
        {"mine blocks guard, world behind", {true, 0.8f, true, 0.5f, n, true, true, 0.3f}, BulletOutcome::World},
        {"blocking breakable at the world's t", {true, 0.5f, false, n, 0.5f, false}, BulletOutcome::Fly},
        {"blocking breakable behind the world", {true, 0.5f, false, n, 0.6f, false}, BulletOutcome::World},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(resolve_hits(r.h), r.out);
    }
    // Which breakable blocks: the world strictly before it, or a guard at or before it, lets the bullet pass.
    EXPECT_TRUE(no_breakable_blocks(false, 0.0f, false, 0.0f, false, 0.0f));
    EXPECT_FALSE(no_breakable_blocks(true, 0.5f, true, 0.5f, false, 0.0f));
    EXPECT_TRUE(no_breakable_blocks(true, 0.5f, true, 0.4f, false, 0.0f));
    EXPECT_TRUE(no_breakable_blocks(true, 0.5f, false, 0.0f, true, 0.5f));
    EXPECT_FALSE(no_breakable_blocks(true, 0.5f, false, 0.0f, true, 0.6f));
    // The exact thrown-weapon test: at or before every other hit, and not a pass-through material.
    const HitSummary all{true, 0.5f, true, 0.5f, 0.0f, true, true, 0.5f};
    EXPECT_TRUE(thrown_weapon_taken(0.5f, 0, all));
    EXPECT_FALSE(thrown_weapon_taken(0.5f, 0x40, all));
    EXPECT_FALSE(thrown_weapon_taken(0.6f, 0, all));
    // The mine needs to lie strictly before a thrown weapon.
    const HitSummary thrown{false, 0.0f, false, 0.0f, 0.0f, true, false, 0.0f, true, 0.5f};
    EXPECT_FALSE(mine_taken(0.5f, thrown));
    EXPECT_TRUE(mine_taken(0.49f, thrown));
}

TEST(BulletsPhase, TheFirstTickFliesPartOfTheSpeedWithOneDrawAndNoLight) {
    Bench b;
    PlayerBullet shot = test::bullet({0, 5, 0}, {0, 0, 1}, 2.0f, 100.0f, TRACER);
    shot.first_tick = 1;
    shot.gravity = 1;
    b.d.player_bullets = {shot};
    const std::uint64_t draws = b.d.rng.draws;
    b.run();
    const PlayerBullet& after = b.d.player_bullets[0];
    EXPECT_EQ(b.d.rng.draws, draws + 1);
    EXPECT_TRUE(b.d.dynamic_lights.lights.empty());
    EXPECT_EQ(after.first_tick, 0);
    EXPECT_GE(after.travelled, 1.0f);
    EXPECT_LE(after.travelled, 2.0f);
    EXPECT_EQ(after.pos.z, after.travelled);
    EXPECT_EQ(after.dir, (Vec3{0, 0, 1}));  // no gravity on the first tick
    ASSERT_EQ(b.d.bullet_segments.size(), 1u);
    EXPECT_EQ(b.d.fired_weapon_ids, std::vector<std::uint16_t>{TRACER});
}

TEST(BulletsPhase, LaterTicksAddOneTracerLightPerTickAndBendWithGravity) {
    Bench b;
    PlayerBullet shot = test::bullet({0, 50, 0}, {0, 0, 1}, 3.0f, 1000.0f, TRACER);
    shot.gravity = 1;
    b.d.player_bullets = {shot};
    for (int tick = 1; tick <= 3; ++tick) {
        const std::uint64_t draws = b.d.rng.draws;
        const PlayerBullet before = b.d.player_bullets[0];
        b.run();
        const PlayerBullet& after = b.d.player_bullets[0];
        EXPECT_EQ(b.d.rng.draws, draws + 1);
        ASSERT_EQ(b.d.dynamic_lights.lights.size(), static_cast<std::size_t>(tick));
        const objects::DynamicLight& light = b.d.dynamic_lights.lights.back();
        EXPECT_EQ(light.position, before.pos);
        EXPECT_EQ(light.colour, (std::array<std::uint8_t, 3>{0x56, 0x55, 0x54}));  // 0x545556, low byte first
        // This tick's step keeps the speed the bullet had before gravity acted.
        EXPECT_FLOAT_EQ(after.travelled - before.travelled, before.speed);
        EXPECT_LT(after.dir.y, before.dir.y);
        const float g = -9.8f * 0.016666668f * 0.016666668f;
        const float vy = before.dir.y * before.speed + g;
        EXPECT_FLOAT_EQ(after.dir.y * after.speed, vy);
        // Each tick's segment lists hold that tick's bullets only.
        ASSERT_EQ(b.d.bullet_class_segments.size(), 1u);
        EXPECT_EQ(b.d.bullet_class_segments[0], (BulletClassSegment{before.pos, b.d.bullet_segments.at(0).end, 3}));
    }
}

TEST(BulletsPhase, TheLastStepStopsAtTheRangeButTestsAtLeastOneMetre) {
    Bench b;
    PlayerBullet shot = test::bullet({0, 5, 0}, {0, 0, 1}, 0.5f, 10.2f, PISTOL);
    shot.travelled = 10.0f;
    b.d.player_bullets = {shot};
    b.run();
    const PlayerBullet& after = b.d.player_bullets[0];
    EXPECT_NEAR(after.pos.z, 0.2f, 1e-5f);  // travelled 10.5 - 0.3 over
    ASSERT_EQ(b.d.bullet_damage_segments.size(), 1u);
    const BulletDamageSegment& seg = b.d.bullet_damage_segments[0];
    EXPECT_EQ(seg.end.z - seg.start.z, 1.0f);
    EXPECT_EQ(seg.long_flag, 1);  // the step is 0.2 >= 0.125
    EXPECT_EQ(after.done, 0);
    b.run();  // travelled 10.5 > 10.2: done at the start of the next tick
    EXPECT_EQ(b.d.player_bullets[0].done, 1);
    EXPECT_TRUE(b.d.bullet_segments.empty());
}

TEST(BulletsPhase, AGuardHitStopsTheBulletAndTheWorldWinsWhenNearer) {
    Bench b;
    b.d.guards = {test::target_guard({0, 0, 1.2f})};
    PlayerBullet shot = test::bullet({0, 1, 0}, {0, 0, 1}, 2.0f, 100.0f, PISTOL, 5.0f);
    b.d.player_bullets = {shot};
    b.run();
    ASSERT_EQ(b.d.bullet_impacts.size(), 1u);
    EXPECT_EQ(b.d.bullet_impacts[0].tag, IMPACT_GUARD);
    EXPECT_EQ(b.d.player_bullets[0].done, 1);
    EXPECT_EQ(b.d.guards[0].hit_pending, 1);
    EXPECT_EQ(b.d.guards[0].last_hit.weapon, PISTOL);
    EXPECT_FLOAT_EQ(b.d.guards[0].last_hit.damage, 5.0f);
    EXPECT_EQ(b.d.player_bullets[0].pos, shot.pos);  // a stopped bullet does not move on

    // Shooting down at the floor through a guard that stands below it: the floor (t 0.5) is nearer.
    Bench w;
    w.d.guards = {test::target_guard({0, -1.75f, 0})};  // body sphere around y = -0.75
    w.d.player_bullets = {test::bullet({0, 0.5f, 0}, {0, -1, 0}, 1.0f, 100.0f, PISTOL)};
    w.run();
    EXPECT_TRUE(w.d.bullet_impacts.empty());
    ASSERT_EQ(w.d.bullet_world_hits.size(), 1u);
    EXPECT_EQ(w.d.bullet_world_hits[0].bullet, 0u);
    EXPECT_EQ(w.d.player_bullets[0].done, 0);  // the world impact pass finishes it
}

objects::Breakable breakable_box(float z, std::uint32_t object_id) {
    objects::Breakable br;
    br.box_min = {-1, 0, z};
    br.box_max = {1, 2, z + 0.05f};
    br.object_id = object_id;
    br.health = 10.0f;
    br.transform = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, z, 1}}};
    return br;
}

TEST(BulletsPhase, GlassIsDamagedWhileTheBulletHitsAGuardBehindIt) {
    Bench b;
    b.level->world->model_materials[7] = {0x10};
    b.d.breakables.items = {breakable_box(0.5f, 7)};
    b.d.guards = {test::target_guard({0, 0, 1.5f})};
    b.d.player_bullets = {test::bullet({0, 1, 0}, {0, 0, 1}, 2.0f, 100.0f, GLASS_GUN)};
    b.run();
    ASSERT_EQ(b.d.glass_hits.size(), 1u);
    EXPECT_EQ(b.d.glass_hits[0].breakable, 0u);
    EXPECT_FLOAT_EQ(b.d.glass_hits[0].t, 0.25f);
    EXPECT_FLOAT_EQ(b.d.breakables.items[0].health, 7.0f);
    ASSERT_EQ(b.d.bullet_impacts.size(), 1u);
    EXPECT_EQ(b.d.bullet_impacts[0].tag, IMPACT_GUARD);

    // A weapon with the solid-glass bit is stopped by the same pane.
    Bench s;
    s.level->world->model_materials[7] = {0x10};
    s.d.breakables.items = {breakable_box(0.5f, 7)};
    s.d.guards = {test::target_guard({0, 0, 1.5f})};
    s.d.player_bullets = {test::bullet({0, 1, 0}, {0, 0, 1}, 2.0f, 100.0f, PISTOL)};
    s.run();
    EXPECT_TRUE(s.d.glass_hits.empty());
    ASSERT_EQ(s.d.bullet_impacts.size(), 1u);
    EXPECT_EQ(s.d.bullet_impacts[0].tag, IMPACT_BREAKABLE);
    EXPECT_EQ(s.d.bullet_impacts[0].point, (Vec3{0, 1, 0.5f}));
    EXPECT_EQ(s.d.guards[0].hit_pending, 0);

    // With slot views present the bullet passes every level object.
    Bench v;
    v.d.slot_views = 1;
    v.d.breakables.items = {breakable_box(0.5f, 8)};
    v.d.guards = {test::target_guard({0, 0, 1.5f})};
    v.d.player_bullets = {test::bullet({0, 1, 0}, {0, 0, 1}, 2.0f, 100.0f, PISTOL)};
    v.run();
    EXPECT_FLOAT_EQ(v.d.breakables.items[0].health, 10.0f);
    ASSERT_EQ(v.d.bullet_impacts.size(), 1u);
    EXPECT_EQ(v.d.bullet_impacts[0].tag, IMPACT_GUARD);
}

TEST(BulletsPhase, ABoxPropStopsTheBulletYetAGuardBehindItIsHit) {
    Bench b;
    objects::Prop prop;
    prop.box = {{-1, 0, 0.4f}, {1, 2, 0.6f}};
    prop.health = 100.0f;
    b.d.props.props = {prop};
    b.d.guards = {test::target_guard({0, 0, 1.5f})};
    b.d.player_bullets = {test::bullet({0, 1, 0}, {0, 0, 1}, 2.0f, 100.0f, PISTOL)};
    b.run();
    EXPECT_EQ(b.d.player_bullets[0].done, 1);
    ASSERT_EQ(b.d.bullet_impacts.size(), 1u);
    EXPECT_EQ(b.d.bullet_impacts[0].tag, IMPACT_GUARD);
}

TEST(BulletsPhase, MonitorsLoseDamageAndOnlyTheFirstToFallEndsTheScan) {
    Bench b;
    objects::Monitor m;
    m.enabled = 1.0f;
    m.centre = {0, 1, 0.5f};
    b.d.monitors.list = {m, m, m};
    b.d.monitors.list[2].enabled = 5.0f;
    b.d.monitors.list[1].centre.z = 0.8f;
    b.d.player_bullets = {test::bullet({0, 1, 0}, {0, 0, 1}, 2.0f, 100.0f, PISTOL, 2.0f)};
    b.run();
    EXPECT_EQ(b.d.monitors.list[0].state, 3);
    EXPECT_EQ(b.d.monitors.list[1].state, 0);  // the scan ended at the first
    EXPECT_FLOAT_EQ(b.d.monitors.list[1].enabled, 1.0f);
    ASSERT_EQ(b.d.impact_effects.size(), 1u);
    EXPECT_EQ(b.d.impact_effects[0].effect, 0x6000027u);
    EXPECT_EQ(b.d.player_bullets[0].done, 0);  // monitors do not stop bullets
}

TEST(BulletsPhase, HomingTurnsAtMostOneHundredthPerComponent) {
    Bench b;
    b.d.guards = {test::target_guard({6, 1, 10})};  // clear of the floor
    PlayerBullet shot = test::bullet({0, 1, 0}, {0, 0, 1}, 0.5f, 1000.0f, PISTOL);
    shot.homing = 1;
    b.services.clearance = nullptr;  // the guard is not in the way, only a target
    b.d.player_bullets = {shot};
    for (int tick = 0; tick < 40; ++tick) {
        const Vec3 before = b.d.player_bullets[0].dir;
        b.run();
        const PlayerBullet& after = b.d.player_bullets[0];
        ASSERT_EQ(after.target_set, 1u);
        EXPECT_EQ(after.target_kind, 0);
        // Each component moves by at most 0.01 before the normalisation, so the unit
        // direction turns by no more than about sqrt(3) * 0.01.
        const Vec3 turn{after.dir.x - before.x, after.dir.y - before.y, after.dir.z - before.z};
        EXPECT_LE(std::sqrt(turn.x * turn.x + turn.y * turn.y + turn.z * turn.z), 0.018f);
    }
    EXPECT_GT(b.d.player_bullets[0].dir.x, 0.2f);

    Bench none;
    shot.target_set = 1;
    none.d.player_bullets = {shot};
    none.run();
    EXPECT_EQ(none.d.player_bullets[0].target_set, 0u);
    EXPECT_EQ(none.d.player_bullets[0].dir, shot.dir);
}

// The flat floor with a wall at z = 4 over x in [-4, -1], y in [0, 6]: it
// hides a point at (-2, 3, 6) from the origin but not one off to the right.
std::unique_ptr<world::World> wall_world() {
    test::LevelFixture f;
    f.add_part(1, "main");
    const test::Triangles floor = test::quad({-100, 0, -100}, {-100, 0, 100}, {100, 0, 100}, {100, 0, -100});
    f.add_placed(0, f.add_object(0, test::MapObject{"FLOOR", 1, 0, floor}), 0x8001, test::identity_transform());
    test::Triangles wall = test::quad({-4, 0, 4}, {-4, 6, 4}, {-1, 6, 4}, {-1, 0, 4});
    for (const test::KitTriangle& t : test::quad({-1, 0, 4}, {-1, 6, 4}, {-4, 6, 4}, {-4, 0, 4})) wall.push_back(t);
    f.add_placed(0, f.add_object(0, test::MapObject{"WALL", 2, 0, wall}), 0x8001, test::identity_transform());
    auto built = world::World::build(f.level(), f.instances(), std::nullopt);
    if (!built) throw std::runtime_error(built.error().message());
    return std::move(*built);
}

TEST(BulletsPhase, HomingTakesANearerHelicopterByItsRecord) {
    struct Row {
        const char* what;
        std::uint16_t disabled;
        bool wall;
        std::uint8_t kind;  // the target chosen
    };
    const Row rows[] = {
        {"open view: the nearer helicopter", 0, false, 1},
        {"disabled: the guard", 1, false, 0},
        {"behind a wall: the guard", 0, true, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Bench b;
        std::unique_ptr<world::World> walled;
        if (r.wall) {
            walled = wall_world();
            b.level->refs.world = walled.get();
        }
        b.services.clearance = nullptr;
        b.d.guards = {test::target_guard({6, 1, 10})};
        b.d.copters.resize(1);
        objects::Copter& c = b.d.copters[0];
        c.aim_point = {-2, 3, 6};
        c.disabled = r.disabled;
        c.part_ids = {99};  // its own moving parts; the wall is none of them
        PlayerBullet shot = test::bullet({0, 1, 0}, {0, 0, 1}, 0.5f, 1000.0f, PISTOL);
        shot.homing = 1;
        b.d.player_bullets = {shot};
        b.run();
        const PlayerBullet& after = b.d.player_bullets[0];
        ASSERT_EQ(after.target_set, 1u);
        EXPECT_EQ(after.target_kind, r.kind);
        EXPECT_EQ(after.target_index, 0u);
        // It steers toward the helicopter's aim point, or the guard.
        EXPECT_EQ(after.dir.x < 0.0f, r.kind == 1);
    }

    // A held helicopter that left the list is dropped for the guard.
    Bench gone;
    gone.services.clearance = nullptr;
    gone.d.guards = {test::target_guard({6, 1, 10})};
    PlayerBullet held = test::bullet({0, 1, 0}, {0, 0, 1}, 0.5f, 1000.0f, PISTOL);
    held.homing = 1;
    held.target_set = 1;
    held.target_kind = 1;
    gone.d.player_bullets = {held};
    gone.run();
    EXPECT_EQ(gone.d.player_bullets[0].target_kind, 0);
}

TEST(BulletsPhase, OnlyTheHelicoptersPartTwoTakesHits) {
    for (const std::uint32_t part : {1u, 2u}) {
        Bench b;
        b.d.copters.resize(1);
        objects::Copter& c = b.d.copters[0];
        c.parts[part] = {1, {0, 1, 3}, 0.5f};
        c.part_mask = 0x1FF;
        b.d.player_bullets = {test::bullet({0, 1, 0}, {0, 0, 1}, 5.0f, 1000.0f, PISTOL)};
        b.d.player_bullets[0].first_tick = 0;
        b.run();
        ASSERT_EQ(b.d.copters[0].hits.size(), part == 2 ? 1u : 0u) << part;
        EXPECT_EQ(b.d.player_bullets[0].done, part == 2 ? 1 : 0);
        if (part == 2) {
            EXPECT_EQ(b.d.copters[0].hits[0].kind, 2);
        }
    }
}

TEST(BulletsPhase, FiresFromThePhaseAreKeptBehindItsList) {
    std::vector<PlayerBullet> stored{test::bullet({}, {0, 0, 1}, 1, 1, 7)};
    std::vector<PlayerBullet> flown{test::bullet({}, {0, 0, 1}, 1, 1, 5), test::bullet({}, {0, 0, 1}, 1, 1, 6)};
    put_back_bullets(stored, flown);
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0].weapon, 5);
    EXPECT_EQ(stored[1].weapon, 6);
    EXPECT_EQ(stored[2].weapon, 7);
}

// Makes script object `index` a script character: its player runs (and
// waits, so it takes damage when `threshold` is not 0) and shows actor `id`
// at `at`. The actor's mesh is a 2 by 2 square across z = 0 facing -z.
void script_character(Drones& d, world::World& w, std::size_t index, std::uint32_t id, Vec3 at,
                      float threshold = 10.0f) {
    script::ActorEntity actor;
    actor.id = id;
    actor.matrix[3] = {at.x, at.y, at.z, 1.0f};
    d.script_scene.entities.push_back(script::ScriptEntity{actor});
    script::StreamState stream;
    stream.entity = d.script_scene.entities.size() - 1;
    stream.role = script::ROLE_ACTOR;
    script::ScriptPlayer player;
    player.state = script::STATE_PLAYING;
    player.delay = 1000;
    player.streams = {stream};
    if (d.scripted_objects.size() <= index) d.scripted_objects.resize(index + 1);
    d.scripted_objects[index].slots[0] = player;
    d.scripted_objects[index].damage_threshold = threshold;
    w.model_triangles[id] = {{{-1, -1, 0}, {1, 1, 0}, {1, -1, 0}}, {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}}};
}

TEST(BulletsPhase, TheHeadMovesQueuedCharacterDamageAndHits) {
    Bench b;
    b.d.scripted_objects.resize(2);
    script_character(b.d, *b.level->world, 0, 0x500, {0, 1, 0.5f});
    b.d.scripted_objects[0].incoming_hit_ids = {0x21};
    b.d.scripted_objects[1].hit_ids = {0x99};
    b.d.scripted_objects[1].damage_in = 5.0f;
    b.d.character_damage_a = {{1, 2.0f}, {7, 1.0f}};
    b.d.character_damage_b = {{1, 0.5f}};
    b.d.character_hits = {{1, 0x44}, {9, 0x45}};
    b.d.player_bullets = {test::bullet({0, 1, 0}, {0, 0, 1}, 2.0f, 100.0f, PISTOL, 3.0f)};
    b.run();
    EXPECT_FLOAT_EQ(b.d.scripted_objects[1].damage_in, 2.5f);
    EXPECT_EQ(b.d.scripted_objects[1].hit_ids, std::vector<std::uint16_t>{0x44});
    EXPECT_EQ(b.d.scripted_objects[0].hit_ids, std::vector<std::uint16_t>{0x21});
    EXPECT_EQ(b.d.scripted_objects[0].incoming_hit_ids, std::vector<std::uint16_t>{0x21});  // this tick's hit
    EXPECT_FLOAT_EQ(b.d.scripted_objects[0].damage_in, 3.0f);
    EXPECT_TRUE(b.d.character_damage_a.empty());
    EXPECT_TRUE(b.d.character_hits.empty());
}

TEST(BulletsPhase, ScriptCharactersAreHitThroughTheirMeshesWhereTheSphereTableCentresThem) {
    // Each actor stands 0.5 below the bullet's line; its table sphere is lifted
    // by 0.5, so only the table puts the line through it. Character 0 takes
    // damage; character 1 (no threshold) only records the hit; character 2's
    // mesh lies beside the line; character 3 waits for nothing (delay 0).
    Bench b;
    const std::map<std::uint32_t, SphereRow> spheres{{0x500, {{0, 0.5f, 0}, 0.3f}},
                                                     {0x501, {{0, 0.5f, 0}, 0.3f}},
                                                     {0x502, {{0, 0.5f, 0}, 3.0f}},
                                                     {0x503, {{0, 0.5f, 0}, 0.3f}}};
    b.level->refs.spheres = &spheres;
    script_character(b.d, *b.level->world, 0, 0x500, {0, 0.5f, 3});
    script_character(b.d, *b.level->world, 1, 0x501, {0, 0.5f, 3.5f}, 0.0f);
    script_character(b.d, *b.level->world, 2, 0x502, {2.5f, 0.5f, 3});
    script_character(b.d, *b.level->world, 3, 0x503, {0, 0.5f, 2.5f});
    b.d.scripted_objects[3].slots[0]->delay = 0;
    b.d.scripted_objects[3].slots[0]->state = 0;  // and does not play: the control list leaves its delay
    b.d.player_bullets = {test::bullet({0, 1, 0}, {0, 0, 1}, 5.0f, 100.0f, PISTOL, 3.0f)};
    b.d.tick(b.level->refs, b.level->view, nullptr);
    const std::vector<script::ScriptObject>& c = b.d.scripted_objects;
    EXPECT_EQ(c[0].damage, 3.0f);  // taken in by the object's own step
    EXPECT_EQ(c[0].incoming_hit_ids, std::vector<std::uint16_t>{0x21});
    EXPECT_EQ(c[1].damage_in + c[1].damage, 0.0f);
    EXPECT_EQ(c[1].incoming_hit_ids, std::vector<std::uint16_t>{0x21});
    EXPECT_EQ(c[2].damage_in + c[2].damage, 0.0f);
    EXPECT_TRUE(c[2].incoming_hit_ids.empty());
    EXPECT_EQ(c[3].damage_in + c[3].damage, 0.0f);
    EXPECT_EQ(c[3].incoming_hit_ids, std::vector<std::uint16_t>{0x21});
}

TEST(BulletsPhase, TheTickDrainsGlassHitsInTheSameTick) {
    Bench b;
    b.level->world->model_materials[7] = {0x10};
    // The pane's mesh: a quad in the plane z = 0 of its own frame, facing the bullet.
    b.level->world->model_triangles[7] = {{{-1, 0, 0}, {1, 2, 0}, {1, 0, 0}}, {{-1, 0, 0}, {-1, 2, 0}, {1, 2, 0}}};
    b.d.breakables.items = {breakable_box(0.5f, 7)};
    b.d.player_bullets = {test::bullet({0, 0.5f, 0}, {0, 0, 1}, 2.0f, 100.0f, GLASS_GUN)};
    b.d.tick(b.level->refs, b.level->view, nullptr);
    EXPECT_TRUE(b.d.glass_hits.empty());
    ASSERT_EQ(b.d.bullet_impacts.size(), 1u);
    EXPECT_EQ(b.d.bullet_impacts[0].tag, IMPACT_BREAKABLE);
    EXPECT_EQ(b.d.bullet_impacts[0].point, (Vec3{0, 0.5f, 0.5f}));
}

std::size_t voices_with(const Drones& d, std::uint32_t id) {
    std::size_t n = 0;
    for (const auto& v : d.sound_events.voices) n += v && v->id == id;
    return n;
}

TEST(BulletsPhase, TheNearestUsedEventSlotIsMarkedAndTheHeadClearsTheMarks) {
    Bench b;
    constexpr std::uint16_t CLASS_ONE = 5;
    b.weapons.weapons[CLASS_ONE] = test::WeaponRow{.class_word = 1}.bytes();
    // A shape with a box (entered at z 2.49), a shape without one (its centre's sphere, entered at z 1.5),
    // and body parts (the first part's sphere, entered at z 0.5).
    b.d.attachables.resize(3);
    b.d.attachables[0].shape_key = 5;
    b.d.attachables[0].matrix = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 1, 3, 1}}};
    b.d.shape_boxes[5] = {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
    b.d.attachables[1].shape_key = 6;
    b.d.attachables[1].centre = {0, 1, 2};
    b.d.attachables[2] = {ATTACHABLE_PARTS, {}, 7, {}, {}};
    b.services.parts[7] = {{0, 1, 1}, {0, 9, 9}};
    objects::EventObject e;
    e.group_a[0] = {1, 0};
    e.group_a[1] = {0, 2};  // not used
    e.group_a[4] = {1, 9};  // an index past the list
    e.group_b[3] = {1, 1};
    e.finished_a[7] = 1;  // last tick's mark
    b.d.event_objects = {e};
    auto fire = [&](std::uint16_t weapon) {
        b.d.player_bullets = {test::bullet({0, 1, 0}, {0, 0, 1}, 5.0f, 100.0f, weapon)};
        b.run();
        return std::pair{b.d.event_objects[0].finished_a, b.d.event_objects[0].finished_b};
    };
    using Marks = std::array<std::uint8_t, 10>;
    EXPECT_EQ(fire(PISTOL), (std::pair{Marks{}, Marks{0, 0, 0, 1}}));
    b.d.event_objects[0].group_a[1].active = 1;
    EXPECT_EQ(fire(PISTOL), (std::pair{Marks{0, 1}, Marks{}}));
    b.d.attachables[2].kind = ATTACHABLE_RELEASED;
    b.d.attachables[1].kind = ATTACHABLE_RELEASED;
    EXPECT_EQ(fire(PISTOL), (std::pair{Marks{1}, Marks{}}));
    EXPECT_EQ(fire(CLASS_ONE), (std::pair{Marks{}, Marks{}}));
    EXPECT_EQ(b.d.player_bullets[0].done, 0);  // slot targets never stop a bullet
}

TEST(BulletsPhase, AMarkedSlotFreesItsPieceLaterInTheSameTick) {
    // The piece held up by the slot is the script's entity 0, a placed box.
    Bench b;
    b.d.attachables.resize(1);
    b.d.attachables[0].shape_key = 5;
    b.d.attachables[0].matrix = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 1, 3, 1}}};
    b.d.shape_boxes[5] = {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
    b.d.script_scene.entities = {script::ScriptEntity{script::ActorEntity{}}};
    objects::EventObject e;
    e.group_a[0] = {1, 0};
    b.d.event_objects = {e};
    b.d.tick(b.level->refs, b.level->view, nullptr);
    EXPECT_EQ(b.d.script_scene.entities[0].kind(), 0);  // no bullet: the piece stays
    b.d.player_bullets = {test::bullet({0, 1, 0}, {0, 0, 1}, 5.0f, 100.0f, PISTOL)};
    b.d.tick(b.level->refs, b.level->view, nullptr);
    EXPECT_EQ(b.d.event_objects[0].group_a[0].active, 0u);
    EXPECT_EQ(b.d.script_scene.entities[0].kind(), script::ScriptEntity::FREE);
}

TEST(BulletsPhase, APlacedBoxIsTheWidenedBoundOfItsTurnedCorners) {
    // A unit box turned 45 degrees about the vertical axis spans +-0.7071 in x and z, widened by 0.01.
    const float c = 0.70710677f;
    const Mat4 turned{{{c, 0, -c, 0}, {0, 1, 0, 0}, {c, 0, c, 0}, {0, 0, 0, 1}}};
    const ShapeBox unit{{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
    const std::optional<float> t = segment_placed_box({0, 0, -2}, {0, 0, 4}, unit, turned);
    ASSERT_TRUE(t.has_value());
    EXPECT_NEAR(*t, (2.0 - 0.7171067) / 4.0, 1e-6);
    // A segment along z only tests x and y for containment: inside the widened bound, then just outside it.
    EXPECT_TRUE(segment_placed_box({0.715f, 0, -2}, {0, 0, 4}, unit, turned).has_value());
    EXPECT_FALSE(segment_placed_box({0.72f, 0, -2}, {0, 0, 4}, unit, turned).has_value());
    // A start inside gives 0; a box beyond the segment's end is missed.
    EXPECT_EQ(segment_placed_box({0, 0, 0}, {0, 0, 4}, unit, turned), 0.0f);
    EXPECT_FALSE(segment_placed_box({0, 0, -5}, {0, 0, 4}, unit, turned).has_value());
}

TEST(BulletsPhase, CuttingWeaponsWearDownPanelsAndPutOutFuses) {
    constexpr std::uint16_t TORCH = 78, CUTTER = 79;
    struct Row {
        std::uint16_t weapon;
        std::array<std::uint8_t, 2> strength_after;
        bool broken;
        std::uint16_t fuse_after;
        bool burnt;
    };
    for (const Row& row : {Row{TORCH, {5, 4}, false, 4, false}, Row{CUTTER, {0, 0}, true, 0, true}}) {
        SCOPED_TRACE(row.weapon);
        Bench b;
        b.weapons = test::weapon_table(80, {});
        b.d.world_fx.defs[0xC00000A] = {};
        CuttableObject panel;
        panel.state = 1;
        panel.strength = {8, 7};
        panel.channel = 12;
        panel.position = {0, 1, 0.5f};
        panel.radius = 0.3f;
        CuttableObject idle = panel;  // near, but not in the cutting state: a burst only
        idle.state = 0;
        idle.position.z = 0.8f;
        CuttableObject gone = panel;  // already broken: nothing
        gone.broken = 1;
        b.d.cuttables = {panel, idle, gone};
        ThrownWeapon fuse;
        fuse.position = {0.4f, 1, 0.7f};
        fuse.weapon = 59;
        fuse.health = 5;
        ThrownWeapon far = fuse;  // just beyond 0.5 of the segment
        far.position.x = 0.51f;
        b.d.thrown_weapons = {fuse, far};
        // A dropped charge (class 59) in flight, and one of another class.
        b.weapons.weapons[60] = test::WeaponRow{.id_hi = 59}.bytes();
        objects::Shot charge;
        charge.live = 1;
        charge.weapon = 60;
        charge.homing_delay = 5;
        charge.pos = {-0.3f, 1, 1.2f};
        objects::Shot other = charge;
        other.weapon = 61;
        b.d.shots = {charge, other};
        b.d.player_bullets = {test::bullet({0, 1, 0}, {0, 0, 1}, 2.0f, 100.0f, row.weapon)};
        b.run();
        EXPECT_EQ(b.d.cuttables[0].strength, row.strength_after);
        EXPECT_EQ(b.d.cuttables[0].visited, 2);
        EXPECT_EQ(b.d.cuttables[0].broken, row.broken);
        EXPECT_EQ(b.d.cuttables[0].broken_flags, (std::array<std::uint8_t, 2>{row.broken, row.broken}));
        EXPECT_EQ(b.d.channels.values[12], row.broken ? 1 : 0);
        EXPECT_EQ(voices_with(b.d, 585), row.broken ? 1u : 0u);
        EXPECT_EQ(b.d.cuttables[1].visited, 0);
        EXPECT_EQ(b.d.thrown_weapons[0].health, row.fuse_after);
        EXPECT_EQ(b.d.thrown_weapons[0].deployed, row.burnt);
        EXPECT_EQ(b.d.thrown_weapons[1].health, 5);
        EXPECT_EQ(b.d.shots[0].homing_delay, row.fuse_after);
        EXPECT_EQ(b.d.shots[0].fuse_hold, row.burnt);
        EXPECT_EQ(b.d.shots[1].homing_delay, 5);
        EXPECT_EQ(voices_with(b.d, 1501), row.burnt ? 2u : 0u);
        ASSERT_EQ(b.d.world_fx.emitters.size(), 4u);  // two panels, the charge, then the fuse
        EXPECT_EQ(b.d.world_fx.emitters[2].position, (Vec3{0, 1, 1.2f}));
        EXPECT_EQ(b.d.world_fx.emitters[3].position, (Vec3{0, 1, 0.7f}));
    }
}

TEST(BulletsPhase, TheNearestRigidBodyTakesAPushAndStopsTheBullet) {
    Bench b;
    // A square facing -z in the body's frame, at local z 0.
    b.level->world->model_triangles[40] = {{{-1, -1, 0}, {1, 1, 0}, {1, -1, 0}}, {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}}};
    world::RigidBody near;
    near.model = 40;
    near.position = {0, 1, 0.75f};
    near.model_radius = 1.5f;
    world::RigidBody farther = near;
    farther.position.z = 1.25f;
    world::RigidBody unknown = near;  // no triangles for its model
    unknown.model = 41;
    unknown.position.z = 0.25f;
    b.d.rigid_bodies.bodies = {farther, near, unknown};
    b.d.player_bullets = {test::bullet({0, 1, 0}, {0, 0, 1}, 2.0f, 100.0f, PISTOL, 6.0f)};
    b.run();
    EXPECT_TRUE(b.d.rigid_bodies.bodies[0].contacts.empty());
    EXPECT_TRUE(b.d.rigid_bodies.bodies[2].contacts.empty());
    ASSERT_EQ(b.d.rigid_bodies.bodies[1].contacts.size(), 1u);
    const world::BodyContact& c = b.d.rigid_bodies.bodies[1].contacts[0];
    EXPECT_EQ(c.magnitude, 6.0f);
    EXPECT_EQ(c.normal, (Vec3{0, 0, -1}));
    EXPECT_EQ(c.direction, (Vec3{0, 0, 1}));
    EXPECT_EQ(c.point, (Vec3{0, 1, 0.75f}));
    EXPECT_EQ(c.end, (Vec3{0, 1, 0}));
    EXPECT_EQ(c.type, world::CONTACT_PUSH);
    EXPECT_EQ(b.d.player_bullets[0].done, 1);
    EXPECT_TRUE(b.d.bullet_world_hits.empty());
}

TEST(BulletsPhase, TheHeadDropsLastTicksPlayerHits) {
    Bench b;
    b.d.player_hits.resize(3);
    b.run();
    EXPECT_TRUE(b.d.player_hits.empty());
}

}  // namespace
}  // namespace gw::ai
