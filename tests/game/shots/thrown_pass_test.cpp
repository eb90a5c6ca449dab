/*
 * Runs the thrown-object pass on hand-placed objects and checks what it leaves in the Drones
 * lists: sounds, particles, marks, impact effects and requests to guards. The flight step is
 * replaced by a script, so a test decides when an object bounces or goes off by queueing events
 * before it runs the pass. Objects take events in list order, which is why events are queued in
 * the order the objects were added. Tests that depend on the order of work within a frame go
 * through the whole tick instead. Compaction and the guards' flight from grenades are called
 * directly, since the pass alone does neither.
 */
#include "game/shots/thrown_pass.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <memory>

#include "formats/exe/weapon.hpp"
#include "game/shots/shots_test_kit.hpp"
#include "game/tick/tick.hpp"
#include "formats/exe/drone.hpp"
#include "support/game/ai/guard_kit.hpp"
#include "support/game/shots/bullet_kit.hpp"
#include "support/game/shots/grenade_kit.hpp"
#include "support/game/ai/states/fake_brain.hpp"
#include "support/game/tick/tick_kit.hpp"

namespace gw::ai {
namespace {

// The thrown-weapon step as a script: each call answers the next event of
// the queue (none once it is empty) and may move or bounce the object.
class ScriptedThrows : public MatchServices {
public:
    std::deque<ThrownEvent> events;
    std::uint32_t steps = 0;
    ThrownEvent thrown_step(ThrownWeapon& o, const world::World*, Rng&) override {
        ++steps;
        // The object moves by its velocity on every step, even with no event queued. Objects made
        // by thrown() stay in place unless a test sets a velocity.
        o.position = world::add(o.position, o.velocity);
        if (events.empty()) return {};
        ThrownEvent e = events.front();
        events.pop_front();
        // Kind 0 is the bounce. The counter goes up before the pass sees the event, so the first
        // bounce is seen with bounces at 1. The early return above leaves the counter alone.
        if (e.kind == 0) ++o.bounces;
        return e;
    }
    std::vector<objects::FlowSample> trail_bodies;  // what each trail particle was handed
    // Records the flow sample and adds no particle, so what a test finds in the particle list did
    // not come from this hook.
    void trail_particle_b(objects::ParticleList&, Rng&, Vec3, const objects::FlowSample& body) override {
        trail_bodies.push_back(body);
    }
};

constexpr std::uint16_t W_FLASH = 60, W_SMOKE = 61, W_CHARGE = 55;

// The flash and smoke rows share 0x200 with the grenade and add one bit each, 0x2000 and 0x20000.
// The trip mine's 6 and 80 come back in the impact effect that the beam test expects.
WeaponTable thrown_weapons_table() {
    return test::weapon_table(110, {{W_GRENADE, {.id_lo = W_GRENADE, .effect_flags = 0x200}},
                                    {W_FLASH, {.id_lo = W_FLASH, .effect_flags = 0x2200}},
                                    {W_SMOKE, {.id_lo = W_SMOKE, .effect_flags = 0x20200}},
                                    {W_TRIP, {.id_lo = W_TRIP, .param_a = 6.0f, .damage = 80.0f}}});
}

// Makes an object already in flight: state 1 is live, while the tests below use 2 for finished and
// 3 for held in a hand. A nonzero deployed marks one that has been placed, such as a charge or a
// mine.
ThrownWeapon thrown(std::uint16_t weapon, Vec3 pos, std::uint8_t deployed = 0) {
    ThrownWeapon o;
    o.weapon = weapon;
    o.position = pos;
    o.deployed = deployed;
    o.state = 1;
    return o;
}

// The level's refs point at this object's own members, so a fixture has to stay where it was
// built; moving it would leave those pointers behind. The frame counter of 30 enters the expected
// deadlines of the flee test.
struct ThrownFixture {
    std::unique_ptr<test::TickLevel> level = test::empty_level_refs();
    WeaponTable weapons = thrown_weapons_table();
    // Default rows for the numbers 0 to 1999, so that a sound can be looked up without real sound
    // data.
    std::vector<SoundRow> sounds = std::vector<SoundRow>(2000);
    ScriptedThrows match;
    Drones d;

    ThrownFixture() {
        level->refs.weapons = &weapons;
        level->refs.sounds = &sounds;
        level->refs.match = &match;
        d.rng = Rng::for_level(9);
        d.frame_counter = 30;
    }
    // Built anew on each call, so a test may change the refs or the view between runs.
    TickArgs args() const { return TickArgs{level->refs, level->view, nullptr}; }
    void run() { thrown_object_pass(d, args()); }
    std::vector<std::uint32_t> sounds_played() const {
        std::vector<std::uint32_t> out;
        // Voice slots can be empty and those are skipped, so the result is shorter than the slot
        // list when there are gaps.
        for (const auto& v : d.sound_events.voices)
            if (v) out.push_back(v->id);
        return out;
    }
};

// One grenade lives through all twenty passes, so its own bounce counter runs from 1 to 20.
// Bounces 17 and 19 are odd as well but stay silent, which shows the upper limit apart from the
// odd rule.
TEST(ThrownPass, BounceSoundPlaysOnOddBouncesUpToFifteen) {
    ThrownFixture f;
    f.d.thrown_weapons.push_back(thrown(W_GRENADE, {5, 1, 5}));
    std::vector<int> sounding;
    for (int bounce = 1; bounce <= 20; ++bounce) {
        f.match.events.push_back({0, 0, W_GRENADE, {5, 1, 5}});
        // Voices pile up over the passes, so a sound is recognised by the list growing and not by
        // its being non-empty.
        const std::size_t before = f.sounds_played().size();
        f.run();
        if (f.sounds_played().size() > before) sounding.push_back(bounce);
    }
    EXPECT_EQ(sounding, (std::vector<int>{1, 3, 5, 7, 9, 11, 13, 15}));
}

TEST(ThrownPass, FlashDirectlyAboveThePlayerTakesNoAngleFactor) {
    // The eye at (0, 1.6, 0), looking along +z.
    struct Row {
        const char* name;
        Vec3 at;
    };
    for (const Row r :
         {Row{"straight above", {0, 20, 0}}, Row{"behind", {0, 1.6f, -12}}, Row{"ahead", {0, 1.6f, 12}}}) {
        SCOPED_TRACE(r.name);
        ThrownFixture f;
        ThrownWeapon o = thrown(W_FLASH, r.at);
        f.d.thrown_weapons.push_back(o);
        f.match.events.push_back({2, 0, W_FLASH, r.at});
        f.run();
        // The intensity against the formula in double precision.
        const Vec3 eye = f.level->view.eye;
        const double dx = r.at.x - eye.x, dy = r.at.y - eye.y, dz = r.at.z - eye.z;
        // Full strength up to 5 away, then a linear fall. At 12 this gives 1 - 7 x 0.011764706 =
        // 0.9176, and at 18.4, straight above, 0.8424.
        double want = std::clamp((std::sqrt(dx * dx + dy * dy + dz * dz) - 5.0) * -0.011764706 + 1.0, 0.0, 1.0);
        // Straight above the player x and z are both 0 and there is no horizontal bearing, so
        // distance alone counts.
        if (r.at.x != 0.0f || r.at.z != 0.0f) {
            const double bearing = std::atan2(static_cast<double>(r.at.x), static_cast<double>(r.at.z));
            // Ahead, the bearing is 0 and g is 1.43, capped to 1. Behind, the bearing is pi and g
            // is -1.14, so the flash has no strength at all.
            const double g = 1.0 - (std::fabs(bearing) - 0.5235988) * 0.81851107;
            want = g < 0.0 ? 0.0 : want * std::min(g, 1.0);
        }
        EXPECT_NEAR(f.d.flash_record.intensity, want, 1e-5);
        EXPECT_EQ(f.d.flash_level, f.d.flash_record.intensity);
        EXPECT_EQ(f.d.flash_timers[0], f.d.flash_record.intensity * 600.0f);
        // The shake and the light do not depend on the intensity: the flash behind the player has
        // intensity 0 and still gives both.
        EXPECT_EQ(f.d.blast_shake, 2.0f);
        EXPECT_EQ(f.d.dynamic_lights.lights.size(), 1u);
    }
}

TEST(ThrownPass, TrailsAndTheFlashTakeTheRigidBodyAroundThem) {
    // A body of water from y = 0 to 2 around x, z in [0, 10]; the objects
    // fly inside it, then outside.
    for (const bool inside : {true, false}) {
        SCOPED_TRACE(inside);
        ThrownFixture f;
        // Replaces the fixture's table, because here the grenade needs flags_6c = 2 to leave a
        // trail.
        const WeaponTable weapons =
            test::weapon_table(110, {{W_GRENADE, {.id_lo = W_GRENADE, .flags_6c = 2, .effect_flags = 0x200}},
                                     {W_FLASH, {.id_lo = W_FLASH, .effect_flags = 0x2200}}});
        f.level->refs.weapons = &weapons;
        world::Volume water;
        water.min = {0, 0, 0};
        water.max = {10, 2, 10};
        f.d.rigid_bodies.volumes.push_back(water);
        const Vec3 at = inside ? Vec3{5, 1, 5} : Vec3{-5, 1, 5};
        f.d.frame_counter = 32;  // a trail frame before a bounce
        f.d.thrown_weapons.push_back(thrown(W_GRENADE, at));
        f.d.thrown_weapons.push_back(thrown(W_FLASH, at));
        // The grenade was added first, so it takes the 0xFF event, which is not a bounce and
        // leaves its counter at 0. The flash takes the second event and goes off.
        f.match.events.push_back({0xFF, 0, W_GRENADE, at});
        f.match.events.push_back({2, 0, W_FLASH, at});
        f.run();
        ASSERT_EQ(f.match.trail_bodies.size(), 1u);
        EXPECT_EQ(f.match.trail_bodies[0].found, inside ? 1u : 0u);
        ASSERT_FALSE(f.d.particles.particles.empty());
        // The flash's own particle is the last one added. The grenade's trail went to the scripted
        // hook and is not in this list.
        const objects::Particle& flash = f.d.particles.particles.back();
        EXPECT_EQ(flash.flow_present, inside ? 1u : 0u);
        EXPECT_EQ(flash.flow_value, inside ? 2.0f : 0.0f);
    }
}

// The same event arrives three times, but only the first may lay the mark and lengthen the life.
// Life goes from 100 to 1300, that is 1200 once; adding it each time would give 3700.
TEST(ThrownPass, SmokeGrenadeStartsOnlyOnce) {
    ThrownFixture f;
    f.d.thrown_weapons.push_back(thrown(W_SMOKE, {3, 0, 3}));
    f.d.thrown_weapons[0].life = 100.0f;
    for (int i = 0; i < 3; ++i) {
        f.match.events.push_back({2, 0, W_SMOKE, {3, 0, 3}});
        f.run();
    }
    // The cloud is a burning spot of the level, for as long as the smoke lasts.
    ASSERT_EQ(f.d.scorch_marks.size(), 1u);
    EXPECT_EQ(f.d.scorch_marks[0], (ScorchMark{{3, 0, 3}, 1200, SCORCH_EFFECT}));
    EXPECT_EQ(f.d.thrown_weapons[0].life, 1300.0f);
    EXPECT_EQ(f.d.thrown_weapons[0].smoking, 1);
}

TEST(ThrownPass, ASmokeCloudIsABurningSpotTheGuardsNearItAreWarnedOfOnTheNextTick) {
    ThrownFixture f;
    const std::map<std::uint32_t, SphereRow> spheres{{SCORCH_EFFECT, SphereRow{{0.0f, 0.0f, 0.0f}, 0.5f}}};
    const test::FakeBrain brain{test::BrainRow(0, DroneMsg::SpecialEvent)};  // taken where it arrives
    f.level->refs.spheres = &spheres;
    f.level->refs.state_handlers = &brain;
    // The guards are 1.5 and 1.6 away from the cloud, on either side of the limit of 0.5 + 1.05 =
    // 1.55.
    f.d.guards = {test::guard_at({3.0f, 0.0f, 4.5f}, 1), test::guard_at({3.0f, 0.0f, 4.6f}, 2)};
    for (Drone& g : f.d.guards) g.started = 1;
    f.d.thrown_weapons.push_back(thrown(W_SMOKE, {3, 0, 3}));
    f.match.events.push_back({2, 0, W_SMOKE, {3, 0, 3}});
    // Counts over all the calls recorded so far, so the values after the two ticks are running
    // totals: 0, then 1.
    const auto warnings = [&] {
        return std::ranges::count_if(brain.calls(), [](const test::BrainCall& c) {
            return c.hook == test::BrainHook::Reaction && c.msg == DroneMsg::SpecialEvent;
        });
    };
    f.d.tick(f.level->refs, f.level->view, nullptr);
    ASSERT_EQ(f.d.scorch_marks.size(), 1u);
    // The mark already exists after the first tick, but no guard has been told of it. The event
    // queue is empty on the second tick, so the warning can only come from the mark.
    EXPECT_EQ(warnings(), 0);
    // Within the sphere's radius + 1.05 (1.55 from the cloud), not beyond it.
    f.d.tick(f.level->refs, f.level->view, nullptr);
    EXPECT_EQ(f.d.hazard_flags, (std::vector<std::uint8_t>{1, 0}));
    EXPECT_EQ(warnings(), 1);
}

TEST(ThrownPass, ALandedGrenadeRaisesDustAndAFlaggedOneDriftsPuffsThroughTheTick) {
    // Frame 30 is a trail frame of both: a landed grenade every 15 frames,
    // the drifting kind every 3.
    static constexpr std::uint16_t W_DRIFT = 62;
    // Runs the same scene with and without the two trail flags. The difference in draws then
    // belongs to the trails alone, whatever else the tick draws.
    const auto run = [](bool trailing) {
        ThrownFixture f;
        const std::uint8_t landed = trailing ? 2 : 0, drifting = trailing ? 0x20 : 0;
        const WeaponTable weapons = test::weapon_table(110, {{W_GRENADE, {.id_lo = W_GRENADE, .flags_6c = landed}},
                                                             {W_DRIFT, {.id_lo = W_DRIFT, .flags_6c = drifting}}});
        f.level->refs.weapons = &weapons;
        // The tick advances the frame, so starting at 29 makes it work on frame 30, a multiple of
        // both 15 and 3.
        f.d.frame = 29;
        f.d.thrown_weapons.push_back(thrown(W_GRENADE, {1, 0, 8}));
        // One bounce makes this a landed grenade, which raises dust. Before any bounce the same
        // flag leads to trail_particle_b, as in the water test above.
        f.d.thrown_weapons.back().bounces = 1;
        f.d.thrown_weapons.push_back(thrown(W_DRIFT, {2, 1, 8}));
        f.d.tick(f.level->refs, f.level->view, nullptr);
        // The pair holds a copy of the particles, which has to outlive the fixture destroyed here.
        return std::pair{f.d.particles.particles, f.d.rng.draws};
    };
    const auto [particles, draws] = run(true);
    const auto [none, plain_draws] = run(false);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(draws - plain_draws, 9u);  // six for the dust, three for the puff
    ASSERT_EQ(particles.size(), 2u);
    EXPECT_EQ(particles[0].sprite_copy, 0x200001Fu);
    EXPECT_EQ(particles[0].kind, 11);
    EXPECT_EQ(particles[0].life_left, 255.0f);
    EXPECT_EQ(particles[0].position, (Vec3{1, 0, 8}));
    EXPECT_EQ(particles[1].sprite_copy, 0x2000039u);
    EXPECT_EQ(particles[1].kind, 0);
    EXPECT_EQ(particles[1].life_left, 64.0f);
    EXPECT_EQ(particles[1].position, (Vec3{2, 1, 8}));
}

// Five placed charges may stand at once. The oldest is the one nearest the front of the list, so
// the rule relies on new objects being appended and on compaction keeping the order.
TEST(ThrownPass, SixthPlacedChargeFinishesTheOldestOfItsKind) {
    ThrownFixture f;
    for (int i = 0; i < 6; ++i) f.d.thrown_weapons.push_back(thrown(W_CHARGE, {static_cast<float>(i) * 10, 0, 40}, 1));
    f.d.thrown_weapons.push_back(thrown(W_GRENADE, {0, 0, 60}, 1));  // other kinds do not count
    f.run();
    // The pass only marks the charge as finished. It leaves the list in thrown_compact, after
    // which the charge placed at x = 10 is the first.
    EXPECT_EQ(f.d.thrown_weapons[0].state, 2);
    for (std::size_t i = 1; i < 7; ++i) EXPECT_EQ(f.d.thrown_weapons[i].state, 1) << i;
    thrown_compact(f.d);
    ASSERT_EQ(f.d.thrown_weapons.size(), 6u);
    EXPECT_EQ(f.d.thrown_weapons[0].position.x, 10.0f);  // order kept
}

TEST(ThrownPass, TripBeamEndsAtItsHitAndTripsOnlyWithinIt) {
    struct Row {
        const char* name;
        Vec3 player;
        bool tripped;
    };
    // The beam runs from (0, 0.5, -20) along +x; a wall of the world would cut
    // it, here the floor does not. The player stands beside it.
    const Row rows[] = {
        {"on the beam", {30, 0.5f, -20}, true},
        {"just off it", {30, 0.5f, -18.9f}, false},
        {"behind the start", {-1.5f, 0.5f, -20}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ThrownFixture f;
        // The beam is tested against the body position, not the eye. The second row stands 1.1 to
        // the side of the beam and is already clear of it.
        f.level->view.body_pos = r.player;
        ThrownWeapon mine = thrown(W_TRIP, {0, 0.5f, -20}, 1);
        mine.attachment = test::armed_beam({1, 0, 0});
        mine.owner = 4;
        f.d.thrown_weapons.push_back(mine);
        f.run();
        EXPECT_EQ(f.d.thrown_weapons[0].state, r.tripped ? 2 : 1);
        // An unbroken beam leaves a mark from the mine to its end on this pass; a tripped one
        // leaves none and is finished.
        EXPECT_EQ(f.d.placed_marks.size(), r.tripped ? 0u : 1u);
        if (r.tripped) {
            ASSERT_EQ(f.d.impact_effects.size(), 1u);
            // The blast is centred on the mine and not on the player who broke the beam, and it
            // carries the mine's owner, 4.
            EXPECT_EQ(f.d.impact_effects[0],
                      (ImpactEffect{4, {0, 0.5f, -20}, 6.0f, 80.0f, 0x6000052, 6.0f, W_TRIP, 0}));
        } else {
            // Nothing stops the beam here, so it ends at its full length of 200.
            EXPECT_EQ(f.d.placed_marks[0], (PlacedMark{{0, 0.5f, -20}, {200, 0.5f, -20}}));
        }
    }
}

TEST(ThrownPass, PlayerBeyondTheBeamsHitPointDoesNotTripIt) {
    ThrownFixture f;
    test::LevelFixture lf;
    lf.add_part(1, "main");
    test::Triangles tris = test::quad({50, 0, -25}, {50, 3, -25}, {50, 3, -15}, {50, 0, -15});
    // The wall gets both faces, so the beam hits it whichever way the triangles are wound.
    test::append(tris, test::flipped(tris));
    lf.add_placed(0, lf.add_object(0, test::MapObject{"WALL", 1, 0, tris}), 0x8001, test::identity_transform());
    auto built = world::World::build(lf.level(), lf.instances(), std::nullopt);
    ASSERT_TRUE(built.has_value());
    // The refs only borrow the world; built owns it and has to last through the run.
    f.level->refs.world = built->get();
    f.level->view.body_pos = {80, 0.5f, -20};  // on the beam's line, past the wall
    ThrownWeapon mine = thrown(W_TRIP, {0, 0.5f, -20}, 1);
    mine.attachment = test::armed_beam({1, 0, 0});
    f.d.thrown_weapons.push_back(mine);
    f.run();
    EXPECT_EQ(f.d.thrown_weapons[0].state, 1);
    ASSERT_EQ(f.d.placed_marks.size(), 1u);
    // The wall cuts the beam at x = 50 instead of 200, which leaves the player at x = 80 outside
    // the part that can trip.
    EXPECT_NEAR(f.d.placed_marks[0].end.x, 50.0f, 1e-3f);
}

TEST(ThrownPass, CompactRemovesFinishedOnlyAndStopsTheirVoices) {
    Drones d;
    const std::uint32_t v1 = d.sound_events.play_at(5, {});
    const std::uint32_t v2 = d.sound_events.play_at(6, {});
    ThrownWeapon a = thrown(W_GRENADE, {1, 0, 0});
    a.state = 2;
    a.voice = v1;
    ThrownWeapon held = thrown(W_GRENADE, {2, 0, 0});
    held.state = 3;  // in a hand: not finished
    held.voice = v2;
    ThrownWeapon live = thrown(W_GRENADE, {3, 0, 0});
    d.thrown_weapons = {a, held, live};
    thrown_compact(d);
    ASSERT_EQ(d.thrown_weapons.size(), 2u);
    EXPECT_EQ(d.thrown_weapons[0].state, 3);
    EXPECT_EQ(d.thrown_weapons[1].position.x, 3.0f);
    // play_at returns the slot number plus one, hence the subtraction. The finished object's voice
    // is told to stop, while the held one's is left as it was queued.
    EXPECT_EQ(d.sound_events.voices[v1 - 1]->phase, objects::VoicePhase::Stopping);
    EXPECT_EQ(d.sound_events.voices[v2 - 1]->phase, objects::VoicePhase::Queued);
}

TEST(ThrownPass, HomingChargeTurnsAtMostAHundredthPerComponent) {
    ThrownFixture f;
    // Weapon 69 has no row in the fixture's table, so the byte is written straight into its
    // record. The refs already point at this table, so the pass sees the change.
    f.weapons.weapons[69][0x6E] = 2;
    Drone g = test::target_guard({0, 1, 50});  // raised: a ray to its feet clears the floor
    f.d.guards = {g};
    ThrownWeapon o = thrown(69, {0, 1, 0});
    o.velocity = {2, 0, 0.2f};  // heading mostly along +x; the guard lies along +z
    o.weapon = 69;
    f.d.thrown_weapons.push_back(o);
    f.run();
    // The guard is not within the 0.66 cone of the flight: no target.
    EXPECT_EQ(f.d.thrown_weapons[0].has_target, 0u);
    ThrownWeapon o2 = thrown(69, {0, 1, 0});
    // The guard lies along +z, so the cosine to it is the z share of the flight: 1.5 / 1.58 =
    // 0.95, above 0.66. In the first run it was 0.2 / 2.01 = 0.10.
    o2.velocity = {0.5f, 0, 1.5f};
    f.d.thrown_weapons = {o2};
    f.match.steps = 0;
    f.run();
    const ThrownWeapon& h = f.d.thrown_weapons[0];
    EXPECT_EQ(h.has_target, 1u);
    // Index 0 is a real guard, so has_target and not the index tells whether there is a target.
    EXPECT_EQ(h.target, 0u);
    const float speed = std::sqrt(0.5f * 0.5f + 1.5f * 1.5f);
    const float vx = 0.5f / speed, vz = 1.5f / speed;
    // Each component moves by (u - v) x 0.0333 clamped to 0.01, then the
    // vector is brought back to the old speed.
    const Vec3 u = world::sub(g.pos, Vec3{0, 1, 0});
    const float ul = std::sqrt(world::dot(u, u));
    // The x part would change by -0.316 x 0.0333 = -0.0105 and is held to -0.01. The z part
    // changes by only 0.0017, under the clamp. Rescaled to the old speed, the velocity goes from
    // (0.5, 1.5) to about (0.485, 1.505).
    const float nx = vx + std::clamp((u.x / ul - vx) * 0.0333f, -0.01f, 0.01f);
    const float ny = 0.0f + std::clamp((u.y / ul - 0.0f) * 0.0333f, -0.01f, 0.01f);
    const float nz = vz + std::clamp((u.z / ul - vz) * 0.0333f, -0.01f, 0.01f);
    const float nl = std::sqrt(nx * nx + ny * ny + nz * nz);
    EXPECT_NEAR(h.velocity.x, nx / nl * speed, 1e-6f);
    EXPECT_NEAR(h.velocity.z, nz / nl * speed, 1e-6f);
}

// The charge does 3 damage. Health 10 falls to 7; health 1 stops at 0 instead of going to -2, and
// only then is state 68 requested. The recorded damage is the full 3 in both cases.
TEST(ThrownPass, HomingContactStunsAndAKillRequestsState68) {
    for (const float health : {10.0f, 1.0f}) {
        SCOPED_TRACE(health);
        ThrownFixture f;
        Drone g = test::target_guard({0, 0, 1});
        g.health = health;
        g.damage_factor = 1.0f;
        f.d.guards = {g};
        ThrownWeapon o = thrown(69, {0, 0, 0});
        o.strength = 3.0f;
        f.d.thrown_weapons.push_back(o);
        f.run();
        const Drone& after = f.d.guards[0];
        EXPECT_EQ(after.damage_amount, 3.0f);
        EXPECT_EQ(after.player_caused, 1);
        EXPECT_EQ(after.health, health > 3.0f ? health - 3.0f : 0.0f);
        if (health <= 3.0f) {
            EXPECT_EQ(after.state_request, std::optional<std::uint8_t>{68});
        }
    }
}

// The search stops at the first grenade or weapon 52 within twelve, even if the guard does not see
// it: one behind him hides the one ahead later in the list. A trip mine does not end the search.
// At 1.58 away a grenade counts without being seen.
TEST(FleeLiveGrenades, FirstGrenadeWithinTwelveDecidesWithSightOnlyFromTwoOut) {
    struct Row {
        const char* name;
        std::vector<std::pair<std::uint16_t, Vec3>> objects;
        float facing;
        bool flees;
        float run;
    };
    // The guard stands at the origin; facing 0 looks along +z, half-angle 0.5.
    const Row rows[] = {
        {"grenade ahead", {{W_GRENADE, {0, 0.5f, 5}}}, 0.0f, true, 14.0f},
        {"grenade behind", {{W_GRENADE, {0, 0.5f, -5}}}, 0.0f, false, 0.0f},
        {"grenade behind but close", {{W_GRENADE, {0, 0.5f, -1.5f}}}, 0.0f, true, 14.0f},
        {"weapon 52 ahead", {{52, {0, 0.5f, 5}}}, 0.0f, true, 4.0f},
        {"beyond twelve", {{W_GRENADE, {0, 0.5f, 12.5f}}}, 0.0f, false, 0.0f},
        {"the first in range decides", {{W_GRENADE, {0, 0.5f, -5}}, {W_GRENADE, {0, 0.5f, 5}}}, 0.0f, false, 0.0f},
        {"other weapons are passed over", {{W_TRIP, {0, 0.5f, -5}}, {W_GRENADE, {0, 0.5f, 5}}}, 0.0f, true, 14.0f},
        {"beyond the sight range", {{W_GRENADE, {0, 0.5f, 9}}}, 0.0f, false, 0.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ThrownFixture f;
        const DroneTypes types = test::plain_property_types();
        f.level->refs.drone_types = &types;
        Drone g = test::target_guard({0, 0, 0});
        test::set_property(g, 59);
        g.facing = r.facing;
        g.view_half_angle = 0.5f;
        // The sight range is shorter than twelve, so the grenade at 9 is in reach but not seen,
        // and the guard stays.
        g.sight_range = 8.0f;
        f.d.guards = {g};
        for (const auto& [w, p] : r.objects) f.d.thrown_weapons.push_back(thrown(w, p));
        flee_live_grenades(f.d, f.args());
        const objects::FleeRequest& q = f.d.guards[0].flee_request;
        // A request the guard's state took is cleared again; the deadline stays.
        EXPECT_EQ(q.deadline != 0, r.flees);
        if (!r.flees) continue;
        EXPECT_EQ(q.run, r.run);
        EXPECT_EQ(q.return_state, 135);
        // Counted from the fixture's frame 30: 630 for a grenade and 150 for weapon 52, whose run
        // is 4.
        EXPECT_EQ(q.deadline, 30u + (r.run == 4.0f ? 120u : 600u));
    }
}

}  // namespace
}  // namespace gw::ai
