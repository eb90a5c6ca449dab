/*
 * Runs projectile_pass for one tick over hand-made shots and checks what it leaves in the Drones
 * value: moved or removed shots, tracers, logs, blasts, sounds and the state of guards, gun cases
 * and breakables. ProjectileFixture owns the level, weapon table and body services and points the
 * level's references at them. A test places the player, guards or world first, adds shots already
 * in flight and then calls run(). The generator has a fixed seed, so a test can replay its draws.
 */
#include "game/shots/projectile_pass.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "formats/exe/weapon.hpp"
#include "game/shots/guard_hit.hpp"
#include "game/tick/tick.hpp"
#include "game/tick/tick_passes.hpp"
#include "game/script/script_player.hpp"
#include "support/game/shots/bullet_kit.hpp"
#include "support/game/tick/tick_kit.hpp"

namespace gw::ai {
namespace {

// Weapon numbers of the fixture's table (the class is the row's id_hi).
constexpr std::uint16_t W_PLAIN = 1, W_EXPLOSIVE = 2, W_RESTING = 3, W_CLASS_43 = 4, W_STUN = 5, W_ZERO = 6;

// The class in id_hi steers the shot: 43 never hits a guard, 59 comes to rest and 67 stuns. For
// W_EXPLOSIVE param_a becomes the blast's radius and damage its strength.
WeaponTable projectile_weapons() {
    return test::weapon_table(
        8, {{W_PLAIN, {.id_lo = W_PLAIN, .id_hi = 1, .damage = 5.0f}},
            {W_EXPLOSIVE, {.id_lo = W_EXPLOSIVE, .id_hi = 7, .param_a = 4.0f, .damage = 9.0f, .effect_flags = 4}},
            {W_RESTING, {.id_lo = W_RESTING, .id_hi = 59, .damage = 1.0f}},
            {W_CLASS_43, {.id_lo = W_CLASS_43, .id_hi = 43, .damage = 5.0f}},
            {W_STUN, {.id_lo = W_STUN, .id_hi = 67, .damage = 2.0f}},
            {W_ZERO, {.id_lo = W_ZERO, .id_hi = 30, .damage = 0.0f}}});
}

// A guard shot of weapon `w` at `pos` flying along `dir`, already in flight.
Shot flying(Vec3 pos, Vec3 dir, std::uint16_t w, std::int64_t owner = -1, float speed = 2.0f) {
    Shot s;
    s.pos = pos;
    s.dir = dir;
    s.speed = speed;
    s.range = 100.0f;
    // The same for every weapon, so where W_ZERO takes no health it is the table's 0 that decides,
    // not this 5.
    s.damage = 5.0f;
    s.weapon = w;
    // An index into guards, or -1 for a shot that no guard fired.
    s.owner = owner;
    // A shot with 2 here is finished: the pass drops it without moving it.
    s.flight = 1;
    s.world_flag = 1;
    return s;
}

// The references hold addresses of the fixture's own members, so it must not be copied or moved
// while run() is still to come.
struct ProjectileFixture {
    std::unique_ptr<test::TickLevel> level = test::empty_level_refs();
    WeaponTable weapons = projectile_weapons();
    std::array<SurfaceRow, 64> surfaces{};
    test::FakeBulletServices bodies;
    Drones d;

    ProjectileFixture() {
        level->refs.weapons = &weapons;
        level->refs.surfaces = &surfaces;
        level->refs.bullet_services = &bodies;
        bodies.clearance = [](const Drone& g, const Vec3& s, const Vec3& e) { return test::sphere_body(g, s, e); };
        d.rng = Rng::for_level(5);
        d.frame_counter = 40;
        // The player stands far off, out of every shot's way.
        level->view.body_pos = {50.0f, 0.0f, 50.0f};
        level->view.eye = {50.0f, 1.6f, 50.0f};
    }
    void run() { projectile_pass(d, TickArgs{level->refs, level->view, nullptr}); }
};

// The log covers a single pass, so an old entry must go even when there is no shot to process.
TEST(ProjectilePass, WithoutShotsEmptiesTheContactLogAndDrawsNothing) {
    ProjectileFixture f;
    f.d.contact_log.push_back({});
    f.run();
    EXPECT_TRUE(f.d.contact_log.empty());
    EXPECT_EQ(f.d.rng.draws, 0u);
}

// Live shots advance by their speed of 2, from x = 0 to 2. The finished one between them is taken
// out and the third moves up to index 1.
TEST(ProjectilePass, RemovesFinishedShotsKeepingTheOrderAndTracesOnlyLiveOnes) {
    ProjectileFixture f;
    f.d.shots.push_back(flying({0, 5, 0}, {1, 0, 0}, W_PLAIN));
    Shot done = flying({0, 5, 10}, {1, 0, 0}, W_PLAIN);
    done.flight = 2;
    f.d.shots.push_back(done);
    f.d.shots.push_back(flying({0, 5, 20}, {1, 0, 0}, W_PLAIN));
    f.run();
    ASSERT_EQ(f.d.shots.size(), 2u);
    EXPECT_EQ(f.d.shots[0].pos, (Vec3{2, 5, 0}));
    EXPECT_EQ(f.d.shots[1].pos, (Vec3{2, 5, 20}));
    ASSERT_EQ(f.d.shot_tracers.size(), 2u);  // the finished shot leaves no tracer
    EXPECT_EQ(f.d.shot_tracers[0], (ShotTracer{{0, 5, 0}, {2, 5, 0}, 1}));
    EXPECT_EQ(f.d.shot_tracers[1].start, (Vec3{0, 5, 20}));
}

// The cylinder runs from 1.03 below the body position to 0.17 above the eye: 0.97 to 3.77, height
// 2.8. An eye of all zeros counts as unset and 0.7 above the body position replaces it, for a
// height of 2.7 + 0.17 - 0.97 = 1.9. The height never falls under 0.5.
TEST(ProjectilePass, PlayerBodyTakesTheEyeOrSevenTenthsAboveTheFeet) {
    PlayerView v;
    v.body_pos = {1, 2, 3};
    v.eye = {1, 3.6f, 3};
    const PlayerCylinder with_eye = projectile_player_body(v);
    EXPECT_EQ(with_eye.bottom, 2.0f - 1.03f);
    // EXPECT_EQ allows floats no tolerance, so the sums keep this grouping; another order of
    // additions can round differently.
    EXPECT_EQ(with_eye.height, (3.6f + 0.17f) - (2.0f - 1.03f));
    EXPECT_EQ(with_eye.radius, 0.25f);
    v.eye = {};
    EXPECT_EQ(projectile_player_body(v).height, ((2.0f + 0.7f) + 0.17f) - (2.0f - 1.03f));
    v.eye = {0, -5, 0};  // an eye below the feet: the height floor holds
    EXPECT_EQ(projectile_player_body(v).height, 0.5f);
}

// Along the look gives 8, against it 4 and across it both bits, 12. A steep source gives 2 or 1
// instead, even when it also lies ahead, as (0, 5, 1) does. A source almost on the eye has no
// usable direction and gives 0.
TEST(ProjectilePass, HudSideFollowsTheSourceAroundTheLook) {
    PlayerView v;
    v.eye = {0, 0, 0};
    v.look = {0, 0, 1};
    struct Row {
        const char* name;
        Vec3 source;
        std::uint8_t side;
    };
    const Row rows[] = {
        {"on the eye", {0, 0, 0.00005f}, 0}, {"along the look", {0, 0, 5}, 8}, {"against it", {0, 0, -5}, 4},
        {"across it", {-5, 0, 0}, 12},       {"above", {0, 5, 1}, 2},          {"below", {0, -5, 1}, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(hud_hit_side(v, r.source), r.side);
    }
}

// With speed 4 the shot from z = 0 reaches the player at z = 3 within the tick. Both weapons use
// up the shot and write a log entry, but W_ZERO takes no health and must stay silent.
TEST(ProjectilePass, PlayerHitLogsTheLossAndPlaysPainOnlyWhenHealthFell) {
    for (const std::uint16_t w : {W_PLAIN, W_ZERO}) {
        SCOPED_TRACE(w);
        ProjectileFixture f;
        f.level->view.body_pos = {0, 0, 3};
        f.level->view.eye = {0, 1.6f, 3};
        f.d.shots.push_back(flying({0, 1, 0}, {0, 0, 1}, w, -1, 4.0f));
        f.run();
        EXPECT_TRUE(f.d.shots.empty());
        ASSERT_EQ(f.d.player_damage_log.size(), 1u);
        EXPECT_EQ(f.d.player_damage_log[0].source, -1);
        EXPECT_EQ(f.d.player_damage_log[0].frame, 40u);
        const bool hurt = w == W_PLAIN;
        EXPECT_EQ(f.d.player_damage_log[0].lost > 0.0f, hurt);
        bool pain = false;
        for (const auto& v : f.d.sound_events.voices)
            if (v && v->id == 136) pain = true;
        // The pain sound is the damage routine's own draw: the pass's first here.
        Rng expected = Rng::for_level(5);
        expected.step();
        // The sound plays only if bits 14 and 15 of the draw are clear, so the draw is replayed
        // instead of expecting the sound outright.
        EXPECT_EQ(pain, hurt && (expected.b & 0xC000u) == 0);
        ASSERT_EQ(f.d.contact_log.size(), 1u);
        EXPECT_EQ(f.d.contact_log[0].kind, 1);
        EXPECT_EQ(f.d.hit_side, 1);  // no guard owner: from the contact point, below the eye
    }
}

// A nonzero aux_flag stands for an earlier ricochet and suppresses the blast. Otherwise the hit
// queues one effect, with param_a 4 as radius and scale and the weapon's damage 9 as strength.
TEST(ProjectilePass, ExplosiveShotQueuesItsBlastUnlessItRicochetedBefore) {
    for (const std::uint8_t ricochets : {std::uint8_t{0}, std::uint8_t{1}}) {
        SCOPED_TRACE(ricochets);
        ProjectileFixture f;
        f.level->view.body_pos = {0, 0, 3};
        f.level->view.eye = {0, 1.6f, 3};
        Shot s = flying({0, 1, 0}, {0, 0, 1}, W_EXPLOSIVE, -1, 4.0f);
        s.aux_flag = ricochets;
        f.d.shots.push_back(s);
        f.run();
        if (ricochets != 0) {
            EXPECT_TRUE(f.d.impact_effects.empty());
            continue;
        }
        ASSERT_EQ(f.d.impact_effects.size(), 1u);
        const ImpactEffect& e = f.d.impact_effects[0];
        EXPECT_EQ(e.source, -2);  // no owner is written as -2
        EXPECT_EQ(e.radius, 4.0f);
        EXPECT_EQ(e.strength, 9.0f);
        EXPECT_EQ(e.effect, 0x6000052u);
        EXPECT_EQ(e.scale, 4.0f);
        EXPECT_EQ(e.weapon, W_EXPLOSIVE);
    }
}

// The shot flies from z = 0 to 2 through guard 1 at z = 1. Each row logs the contact, but a hit
// needs teams 1 and 2 against each other, a class other than 43 and damage above 0.
TEST(ProjectilePass, GuardContactFollowsClassTeamAndDamageRules) {
    struct Row {
        const char* name;
        std::uint16_t weapon;
        std::uint8_t owner_team, target_team;
        bool hit;
        DroneMsg message;
    };
    const Row rows[] = {
        {"plain, team 1 on team 2", W_PLAIN, 1, 2, true, DroneMsg::BulletHit},
        {"plain, team 2 on team 1", W_PLAIN, 2, 1, true, DroneMsg::BulletHit},
        {"plain, team 1 on team 1", W_PLAIN, 1, 1, false, DroneMsg::Damage},
        {"plain, team 2 on team 3", W_PLAIN, 2, 3, false, DroneMsg::Damage},
        {"class 43 never hits", W_CLASS_43, 1, 2, false, DroneMsg::Damage},
        {"class 67 stuns", W_STUN, 1, 2, true, DroneMsg::StunHit},
        {"message 8 without damage", W_ZERO, 1, 2, false, DroneMsg::Damage},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ProjectileFixture f;
        Drone shooter = test::target_guard({0, 0, -5});
        shooter.team = r.owner_team;
        Drone target = test::target_guard({0, 0, 1});
        target.team = r.target_team;
        f.d.guards = {shooter, target};
        f.d.shots.push_back(flying({0, 1, 0}, {0, 0, 1}, r.weapon, 0, 2.0f));
        f.run();
        ASSERT_EQ(f.d.contact_log.size(), 1u);
        EXPECT_EQ(f.d.contact_log[0].kind, 3);
        const Drone& g = f.d.guards[1];
        EXPECT_EQ(g.hit_pending, r.hit ? 1 : 0);
        EXPECT_EQ(f.d.guard_hit_log.size(), r.hit ? 1u : 0u);
        // Rows without a hit hold a message that is not compared.
        if (!r.hit) continue;
        EXPECT_EQ(g.last_attacker, std::optional<std::int64_t>{0});
        EXPECT_EQ(g.player_caused, 0);
        EXPECT_EQ(g.last_hit.weapon, r.weapon);
        EXPECT_EQ(f.d.guard_hit_log[0], (GuardHitLogEntry{0, 40, 1}));
        EXPECT_EQ(g.last_hit.damage, f.weapons.fire_real(r.weapon));
        EXPECT_EQ(guard_hit_message(r.weapon == W_STUN ? 67 : 1), r.message);
    }
}

// The guard stands right in the path, yet with owner -1 the pass must not even test its body,
// hence no clearance call.
TEST(ProjectilePass, PlayerShotsNeverHitGuardsHere) {
    ProjectileFixture f;
    f.d.guards = {test::target_guard({0, 0, 1})};
    f.d.shots.push_back(flying({0, 1, 0}, {0, 0, 1}, W_PLAIN, -1, 2.0f));
    f.run();
    EXPECT_EQ(f.bodies.clearance_calls, 0u);
    EXPECT_EQ(f.d.guards[0].hit_pending, 0);
}

// From a height of 0.5 with speed 1 the charge meets the floor halfway. It loses its direction but
// keeps flight 1, so it stays in the list where another shot would be removed.
TEST(ProjectilePass, RestingChargeStopsOnTheFloorAndStays) {
    ProjectileFixture f;
    f.d.shots.push_back(flying({0, 0.5f, 0}, {0, -1, 0}, W_RESTING, -1, 1.0f));
    f.d.shots[0].blast = 900.0f;
    f.run();
    ASSERT_EQ(f.d.shots.size(), 1u);
    const Shot& s = f.d.shots[0];
    EXPECT_EQ(s.live, 1);
    EXPECT_EQ(s.flight, 1);
    EXPECT_EQ(s.dir, (Vec3{}));
    EXPECT_EQ(s.homing, 1u);  // the floor lies under it
    EXPECT_NEAR(s.pos.y, 0.0f, 1e-6f);
    bool thud = false;
    for (const auto& v : f.d.sound_events.voices)
        if (v && v->id == 1191) thud = true;
    EXPECT_TRUE(thud);
}

// A world of two-sided glass walls (class 16: every shot may pass) across the
// z axis at z = 1, 2, ... and a floor.
std::unique_ptr<world::World> glass_walls(int count) {
    test::LevelFixture f;
    f.add_part(1, "main");
    test::Triangles tris = test::quad({-100, 0, -100}, {-100, 0, 100}, {100, 0, 100}, {100, 0, -100});
    for (int k = 1; k <= count; ++k)
        test::append(tris,
                     test::thin_wall({-2.0f, 0.0f, static_cast<float>(k)}, 4.0f, 3.0f, 0.0f, test::material::CLASS_16));
    f.add_placed(0, f.add_object(0, test::MapObject{"WALLS", 1, 0, tris}), 0x8001, test::identity_transform());
    auto built = world::World::build(f.level(), f.instances(), std::nullopt);
    if (!built) throw std::runtime_error(built.error().message());
    return std::move(*built);
}

// Passing a wall puts the shot 0.01 behind it and lets it go on in the same tick, even beyond its
// speed of 1, so five walls end at 5.01. Among ten walls the limit of eight stops it at 8.01,
// still in flight, and one tracer covers the whole way.
TEST(ProjectilePass, PassesAtMostEightSurfacesInOneTick) {
    struct Row {
        int walls;
        float stop_z;  // just past the last wall passed
    };
    for (const Row r : {Row{5, 5.01f}, Row{10, 8.01f}}) {
        SCOPED_TRACE(r.walls);
        ProjectileFixture f;
        const std::unique_ptr<world::World> w = glass_walls(r.walls);
        f.level->refs.world = w.get();
        f.d.shots.push_back(flying({0, 1, 0.25f}, {0, 0, 1}, W_PLAIN, -1, 1.0f));
        f.run();
        ASSERT_EQ(f.d.shots.size(), 1u);
        EXPECT_EQ(f.d.shots[0].flight, 1);
        EXPECT_NEAR(f.d.shots[0].pos.z, r.stop_z, 1e-4f);
        ASSERT_EQ(f.d.shot_tracers.size(), 1u);
        EXPECT_EQ(f.d.shot_tracers[0].end, f.d.shots[0].pos);
    }
}

// The path enters the first sphere at z = 3.5, which is 0.35 of its 10 units; the entry point
// counts, not the centre.
TEST(ProjectilePass, GunCaseHitNeedsTheSphereBeforeTheSurface) {
    const std::vector<GunCaseSphere> spheres = {{3, 1, 0, 0, {0, 0, 4}, 0.5f}, {2, 0, 0, 0, {0, 0, 8}, 0.5f}};
    const std::optional<GunCaseHit> h = gun_case_sphere_hit(spheres, {0, 0, 0}, {0, 0, 10});
    ASSERT_TRUE(h.has_value());
    EXPECT_EQ(h->case_index, 3u);
    EXPECT_EQ(h->part, 1);
    EXPECT_FLOAT_EQ(h->fraction, 0.35f);
    EXPECT_FALSE(gun_case_sphere_hit(spheres, {5, 0, 0}, {5, 0, 10}).has_value());
}

// A gun case whose two script objects each run with one actor bound; the
// level's sphere table poses a sphere of 0.5 on each actor.
struct GunCaseLevel {
    // The level points at this map, so the object must outlive run().
    std::map<std::uint32_t, SphereRow> spheres{{71, {{0.0f, 0.0f, 0.0f}, 0.5f}}, {72, {{0.0f, 0.0f, 0.0f}, 0.5f}}};

    // Needs a fixture whose entities and scripted objects are still empty: the entity counter and
    // the pair {0, 1} are list positions counted from 0.
    GunCaseLevel(ProjectileFixture& f, Vec3 first, Vec3 second) {
        f.level->refs.spheres = &spheres;
        std::uint64_t entity = 0;
        for (const auto& [id, at] : {std::pair{71u, first}, std::pair{72u, second}}) {
            script::ActorEntity a;
            a.id = id;
            a.matrix[3] = {at.x, at.y, at.z, 1.0f};
            f.d.script_scene.entities.push_back({a});
            script::StreamState st;
            st.entity = entity++;
            st.role = script::ROLE_ACTOR;
            script::ScriptPlayer p;
            p.streams.push_back(st);
            p.delay = 1;
            script::ScriptObject o;
            o.slots[0] = std::move(p);
            f.d.scripted_objects.push_back(std::move(o));
        }
        Turret t;
        t.script_objects = {0, 1};
        f.d.turrets.resize(2);  // the struck case is the second of the list
        f.d.turrets[1] = t;
    }
};

TEST(ProjectilePass, ShotIntoTheFloorDamagesTheGunCasePartItCrossedJustBefore) {
    // The shot drops from 1.0 onto the floor: the contact lies at y = 0, the
    // tested segment runs on to -0.05. A part counts when the shot enters its
    // sphere no more than 0.01 past the contact.
    struct Row {
        const char* name;
        float centre_y;  // of the second part's sphere (radius 0.5); the first stands aside
        float damage;
    };
    const Row rows[] = {
        {"crossed above the floor", 0.3f, 5.0f},
        {"entered 0.005 past the contact", -0.505f, 5.0f},
        {"entered 0.03 past the contact", -0.53f, 0.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ProjectileFixture f;
        GunCaseLevel cases(f, {5.0f, 0.5f, 0.0f}, {0.0f, r.centre_y, 0.0f});
        f.d.shots.push_back(flying({0.0f, 1.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, W_PLAIN, -1, 2.0f));
        f.run();
        EXPECT_TRUE(f.d.shots.empty());
        EXPECT_EQ(f.d.turrets[1].damage[0], 0.0f);
        EXPECT_EQ(f.d.turrets[1].damage[1], r.damage);
        EXPECT_EQ(f.d.turrets[0].damage, (std::array<float, 2>{}));
    }
    // A removed case and a level without the sphere table give no spheres.
    ProjectileFixture f;
    GunCaseLevel cases(f, {0.0f, 0.3f, 0.0f}, {0.0f, 0.3f, 0.0f});
    f.d.turrets[1].removed = 1;
    f.d.shots.push_back(flying({0.0f, 1.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, W_PLAIN, -1, 2.0f));
    f.run();
    EXPECT_EQ(f.d.turrets[1].damage, (std::array<float, 2>{}));
    EXPECT_TRUE(ProjectileServices::game().gun_case_spheres(f.d, test::empty_level_refs()->refs).empty());
}

// Damage 5 against health 1 breaks the breakable in both rounds. Its link is a position in
// attachables: with kind 1 entry 1 is released and loses its part ids, with kind 0 the link is not
// followed. Entry 0 must stay as it was.
TEST(ProjectilePass, BreakingABreakableThatHoldsAnObjectReleasesTheObject) {
    for (const std::uint8_t kind : {std::uint8_t{1}, std::uint8_t{0}}) {
        SCOPED_TRACE(kind);
        ProjectileFixture f;
        objects::Breakable b;
        b.box_min = {-1.0f, 0.5f, 2.0f};
        b.box_max = {1.0f, 1.5f, 2.2f};
        b.health = 1.0f;
        b.kind = kind;
        b.link = 1;
        f.d.breakables.items.push_back(b);
        f.d.attachables.resize(2);
        f.d.attachables[1].part_ids = {4, 5};
        f.d.shots.push_back(flying({0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, W_PLAIN, -1, 4.0f));
        f.run();
        EXPECT_EQ(f.d.breakables.items[0].broken, 1);
        ASSERT_EQ(f.d.broken_ids.size(), 1u);
        // Only a breakable of kind 1 names the object it holds up.
        EXPECT_EQ(f.d.attachables[1].kind, kind == 1 ? ATTACHABLE_RELEASED : ATTACHABLE_SHAPE);
        EXPECT_EQ(f.d.attachables[1].part_ids.empty(), kind == 1);
        EXPECT_EQ(f.d.attachables[0].kind, ATTACHABLE_SHAPE);
    }
}

}  // namespace
}  // namespace gw::ai
