// The bullets over many ticks: done bullets never outlive the tail, and a
// fixed 600-tick scenario keeps its state hash and draw counts.
#include <gtest/gtest.h>

#include <cmath>

#include "core/state_hash.hpp"
#include "formats/exe/exe_tables.hpp"
#include "game/shots/bullets.hpp"
#include "game/ai/damage.hpp"
#include "game/shots/glass_hits.hpp"
#include "game/shots/shots_test_kit.hpp"
#include "game/ai/states/states.hpp"
#include "game/tick/tick.hpp"
#include "support/game/shots/bullet_kit.hpp"
#include "support/game/tick/tick_kit.hpp"

namespace gw::ai {
namespace {

constexpr std::uint16_t SHOTGUN = 3, SCENE_TRACER = 4, SCENE_GLASS_GUN = 5;

// A guard's answer to a bullet is only the damage routine: the scenario does
// not depend on the state code of the guards.
class DamageOnly : public StateHandlers {
public:
    // Applies the hit at once and returns true whatever state or message comes in, so a guard's
    // health changes only through the damage routine and its draws come from the generator passed
    // in.
    bool reaction(Guard& g, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState, DroneMsg) const override {
        apply_hit(g, refs, rng, now);
        return true;
    }
};

// A small integer generator for the firing pattern, apart from the level's Rng.
struct Pattern {
    // The start value fixes the whole firing pattern; changing it moves the shots and so the
    // golden values.
    std::uint32_t s = 12345;
    // The multiply wraps modulo 2^32, and the shift binds before the mask, so bits 8 to 23 are
    // used. The first call makes s 3554416254, whose masked value 56342 minus 32768 is 23574,
    // giving about 0.719.
    float next() {  // in [-1, 1)
        s = s * 1103515245u + 12345u;
        return static_cast<float>(static_cast<std::int32_t>(s >> 8 & 0xFFFF) - 0x8000) / 32768.0f;
    }
};

// The length must not be zero, or the division yields NaN. Each direction fired here has z = 1,
// which keeps the length at 1 or more.
Vec3 unit(Vec3 v) {
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / l, v.y / l, v.z / l};
}

// The level's refs hold raw pointers to this object's own members, so a Scene has to stay where it
// was constructed; moving it would leave them pointing at the old object.
struct Scene {
    std::unique_ptr<test::TickLevel> level = test::empty_level_refs();
    WeaponTable weapons = test::weapon_table(
        8,
        {{PISTOL, {.id_lo = 0x21, .id_hi = 2, .param_a = 1.0f, .damage = 4.0f, .flags_6d = 0x08, .effect_flags = 0x4}},
         {SHOTGUN, {.id_lo = 0x22, .id_hi = 3, .damage = 1.0f, .flags_6d = 0x08}},
         {SCENE_TRACER, {.id_lo = 0x23, .id_hi = 4, .damage = 2.0f, .light = {0x54, 0x55, 0x56}, .flags_6d = 0x28}},
         {SCENE_GLASS_GUN, {.id_lo = 0x24, .id_hi = 5, .damage = 3.0f}}});
    TuningTable tuning;
    test::FakeBulletServices services;
    DamageOnly handlers;
    Drones d;
    Pattern pattern;

    Scene() {
        tuning.DroneDamage_Torso = 1.0f;
        tuning.DroneDamage_Head = 2.0f;
        tuning.DroneDamage_Normal = 1.0f;
        level->refs.weapons = &weapons;
        level->refs.tuning = &tuning;
        level->refs.state_handlers = &handlers;
        level->refs.bullet_services = &services;
        services.clearance = [](const objects::Drone& g, const Vec3& s, const Vec3& e) {
            return test::sphere_body(g, s, e);
        };
        for (int i = 0; i < 4; ++i) {
            objects::Drone g = test::target_guard({-6.0f + 4.0f * static_cast<float>(i), 0, 14});
            g.health = 400.0f;
            g.damage_factor = 1.0f;
            d.guards.push_back(g);
        }
        // A pane, a box prop, a monitor and a mine across the line of fire.
        level->world->model_materials[7] = {0x10};
        objects::Breakable pane;
        pane.box_min = {-8, 0, 6};
        pane.box_max = {-2, 3, 6.05f};
        // Same number as the model_materials entry set above, which ties the pane to that
        // material.
        pane.object_id = 7;
        pane.health = 60.0f;
        pane.transform = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-5, 0, 6, 1}}};
        d.breakables.items = {pane};
        objects::Prop prop;
        prop.box = {{2, 0, 8}, {3, 2, 9}};
        prop.health = 1000.0f;
        d.props.props = {prop};
        objects::Monitor monitor;
        monitor.enabled = 32.0f;
        monitor.centre = {0, 1.5f, 10};
        d.monitors.list = {monitor};
        Mine mine;
        mine.centre = {5, 1, 12};
        mine.radius = 0.6f;
        // Two triangles that together form a unit square in the plane z = 12, centred on the mine.
        mine.triangles = {{{4.5f, 0.5f, 12}, {5.5f, 1.5f, 12}, {5.5f, 0.5f, 12}},
                          {{4.5f, 0.5f, 12}, {4.5f, 1.5f, 12}, {5.5f, 1.5f, 12}}};
        d.mines = {mine};
        // A helicopter high up ahead: its part 2 can be hit.
        d.copters.resize(1);
        objects::Copter& heli = d.copters[0];
        // Gives each part a small target at z = 30 first; part 2 is then replaced by a larger,
        // nearer one.
        for (objects::CopterPart& s : heli.parts) s = {1, {0, 8, 30}, 0.5f};
        heli.parts[2] = {1, {0, 8, 25}, 2.0f};
        heli.part_mask = 0x1FF;
        heli.aim_point = {0, 8, 25};
    }

    void fire(std::uint16_t weapon, Vec3 dir, float speed, std::uint8_t homing = 0, std::uint8_t gravity = 0) {
        PlayerBullet b = test::bullet({0, 1.2f, 0}, unit(dir), speed, 60.0f, weapon, 5.0f);
        b.first_tick = 1;
        b.homing = homing;
        b.gravity = gravity;
        d.player_bullets.push_back(b);
    }

    // The checks are independent, so one tick can fire several bullets, and their order sets the
    // list indexes. Tick 60 fires two pistol rounds, one scattered and one at the helicopter.
    // Braced lists evaluate left to right, so x takes its pattern number before y; reordering any
    // of this changes the scenario.
    void fire_pattern(std::uint32_t tick) {
        if (tick % 20 == 0) fire(PISTOL, {pattern.next() * 0.5f, pattern.next() * 0.05f, 1}, 3.0f);
        if (tick % 60 == 10)
            for (int p = 0; p < 16; ++p) fire(SHOTGUN, {pattern.next() * 0.4f, 0.02f + pattern.next() * 0.1f, 1}, 2.5f);
        if (tick % 90 == 30) fire(SCENE_TRACER, {0.3f, 0.05f, 1}, 1.5f, 1);
        if (tick % 45 == 5) fire(SCENE_GLASS_GUN, {-0.4f, 0.12f, 1}, 2.0f, 0, 1);
        // Climbs 0.28 per unit of z: from height 1.2 it reaches 8.2 at z = 25, close to the centre
        // of part 2 at height 8.
        if (tick % 120 == 60) fire(PISTOL, {0, 0.28f, 1}, 3.0f);  // toward the helicopter
    }

    // What the tail leaves of the bullets: this tick's glass crossings, the world
    // impacts (each finishing its bullet, as a trace that stops at its first
    // surface would; the list is left for the caller), then the done bullets removed.
    void tail() {
        // The exchange empties the member list before the effects run, so no crossing is handled
        // twice.
        for (const GlassHit& hit : std::exchange(d.glass_hits, {})) glass_hit_effects(d, level->refs, hit);
        // Marking must come before compaction, because the impacts name bullets by index and
        // removal shifts those. Impacts still listed at the next call would finish whichever
        // bullets then hold the indexes.
        for (const BulletWorldHit& h : d.bullet_world_hits)
            if (h.bullet < d.player_bullets.size()) d.player_bullets[h.bullet].done = 1;
        compact_player_bullets(d);
    }

    void tick(std::uint32_t n) {
        d.frame_counter = n;
        fire_pattern(n);
        run_bullets_phase(d, level->refs);
        tail();
        if (n % 100 == 0)
            for (Mine& m : d.mines) m.trigger = 0;  // the mine pass re-arms it
    }

    // The order and choice of values are part of the golden results. Lists that grow or shrink
    // feed their size too, while copter hits, lights and particles count by size alone, so a
    // change inside one of those goes unnoticed. Needs at least one copter.
    std::uint64_t hash() const {
        StateHash h;
        h.u64(d.rng.draws);
        h.u32(d.rng.a);
        h.u32(d.rng.b);
        h.count(d.player_bullets.size());
        for (const PlayerBullet& b : d.player_bullets) {
            h.f32(b.pos.x), h.f32(b.pos.y), h.f32(b.pos.z);
            h.f32(b.dir.x), h.f32(b.dir.y), h.f32(b.dir.z);
            h.f32(b.speed), h.f32(b.travelled);
            h.u8(b.done), h.u64(b.target_set), h.u64(b.target_index);
        }
        for (const objects::Drone& g : d.guards) {
            h.f32(g.health), h.u8(g.hit_pending), h.u32(g.hits_taken);
            h.f32(g.last_hit.point.x), h.f32(g.last_hit.point.y), h.f32(g.last_hit.point.z);
            h.u16(g.last_hit.part);
        }
        for (const objects::Breakable& b : d.breakables.items) h.f32(b.health), h.u8(b.broken);
        for (const objects::Monitor& m : d.monitors.list) h.f32(m.enabled), h.u8(m.state);
        for (const Mine& m : d.mines) h.u8(m.trigger);
        for (const objects::Prop& p : d.props.props) h.f32(p.health), h.u8(p.done);
        h.count(d.impact_effects.size());
        for (const ImpactEffect& e : d.impact_effects) h.f32(e.centre.x), h.f32(e.centre.z), h.u32(e.effect);
        h.count(d.copters[0].hits.size());
        h.count(d.dynamic_lights.lights.size());
        h.count(d.particles.particles.size());
        h.f32(d.player_damage);
        return h.value();
    }
};

TEST(BulletsOverTime, NoDoneBulletOutlivesTheTailInTenThousandTicks) {
    Scene s;
    std::size_t most = 0, world_hits = 0, guard_hits = 0;
    for (std::uint32_t n = 1; n <= 10000; ++n) {
        s.tick(n);
        // Read after the tick, since the tail leaves this list filled, and cleared below before
        // the next one.
        world_hits += s.d.bullet_world_hits.size();
        for (const BulletImpact& i : s.d.bullet_impacts) guard_hits += i.tag == IMPACT_GUARD;
        s.d.bullet_world_hits.clear();
        for (const PlayerBullet& b : s.d.player_bullets) ASSERT_EQ(b.done, 0) << "tick " << n;
        most = std::max(most, s.d.player_bullets.size());
    }
    // The pattern keeps bullets in flight and hits both the world and the guards.
    EXPECT_GT(world_hits, 100u);
    EXPECT_GT(guard_hits, 100u);
    // The run fires 500 scattered pistol rounds and 167 volleys of 16 pellets, over 3000 bullets,
    // so a peak below 64 shows that they keep leaving the list.
    EXPECT_LT(most, 64u);
}

TEST(BulletsOverTime, SixHundredTicksKeepTheirHashAndDraws) {
    Scene s;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> seen;
    std::size_t mines_set_off = 0, glass = 0, homing_held = 0;
    // Spells out the steps of Scene::tick in the same order to look between them: glass crossings
    // must be counted before the tail empties them, and mine triggers before the reset at every
    // hundredth tick.
    for (std::uint32_t n = 1; n <= 600; ++n) {
        s.d.frame_counter = n;
        s.fire_pattern(n);
        run_bullets_phase(s.d, s.level->refs);
        glass += s.d.glass_hits.size();
        for (const PlayerBullet& b : s.d.player_bullets) homing_held += b.homing != 0 && b.target_set == 1;
        s.tail();
        // Counts ticks, not separate events: a mine that stays at 2 adds one each tick until it is
        // reset.
        for (Mine& m : s.d.mines) mines_set_off += m.trigger == 2;
        if (n % 100 == 0)
            for (Mine& m : s.d.mines) m.trigger = 0;
        s.d.bullet_world_hits.clear();
        // Taken after the mine reset, so at ticks 300 and 600, where both fall together, the
        // hashed triggers are 0.
        if (n % 60 == 0) seen.emplace_back(s.hash(), s.d.rng.draws);
    }
    // Every kind of target of the scenario takes part.
    std::uint32_t guard_hits = 0;
    for (const objects::Drone& g : s.d.guards) guard_hits += g.hits_taken;
    EXPECT_GT(guard_hits, 0u);
    EXPECT_GT(glass, 0u);
    EXPECT_LT(s.d.breakables.items[0].health, 0.0f);
    EXPECT_EQ(s.d.monitors.list[0].state, 3);
    EXPECT_GT(mines_set_off, 0u);
    EXPECT_GT(s.d.copters[0].hits.size(), 0u);
    EXPECT_LT(s.d.props.props[0].health, 1000.0f);
    EXPECT_GT(homing_held, 0u);
    // (state hash, draws) every 60 ticks.
    const std::vector<std::pair<std::uint64_t, std::uint64_t>> golden = {
        {0x6202ca04d7bc26c8u, 31},  {0x05d9be02ab655712u, 54},  {0x2a739ae0b7c40533u, 81},  {0xaeb226ff3379d0a7u, 111},
        {0x27a808458a33606au, 135}, {0x6927e3b23743e975u, 165}, {0x3de66c5a2f4a8dcfu, 194}, {0xec7d028b8914d114u, 215},
        {0x24fb6b5bda9c088du, 244}, {0x58d040a2358ba576u, 276},
    };
    // The draw totals accumulate: 31 then 54 means 23 draws between ticks 60 and 120. A differing
    // hash with equal draws points to changed state rather than an extra or missing random draw.
    EXPECT_EQ(seen, golden);
}

}  // namespace
}  // namespace gw::ai
