// The local player's body before the player tick: carried, recovered, kept
// off downed guards and walked, unless held, on a gun or dead.
#include "game/sim/body_phase.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "game/objects/hurt_zones.hpp"
#include "game/shots/mounted_guns.hpp"
#include "game/sim/guard_capsules.hpp"
#include "game/sim/sim.hpp"
#include "game/sim/step_tick.hpp"
#include "game/world/cel_queries.hpp"
#include "game/player/gun_queries.hpp"
#include "support/game/mp/slot_bodies_kit.hpp"
#include "support/game/player/first_person_kit.hpp"

namespace gw::sim {
namespace {

namespace kit = test::slot_bodies;

Sim player_at(Vec3 feet) {
    Sim sim = kit::bodies_sim();
    sim.local_slot.body = world::Body::spawn(*sim.world, feet, 0.0f);
    sim.local_slot.body->cell = 0;
    return sim;
}

TEST(BodyPhase, TheRoutedInputWalksTheBodyUnlessItIsHeldOrOnAGun) {
    ControllerRecord forward;
    forward.forward = 1.0f;
    struct Row {
        const char* name;
        void (*setup)(Sim&);
        bool networked;
        bool moves;
    };
    const Row rows[] = {
        {"free", [](Sim&) {}, false, true},
        {"cut-scene", [](Sim& s) { s.player.scripted_hold = 1; }, false, false},
        {"control mode 7", [](Sim& s) { s.routing.control_mode = 7; }, false, false},
        {"on a gun", [](Sim& s) { s.drones.mounted_guns.emplace_back().in_use = 1; }, false, false},
        {"on a gun in a networked tick", [](Sim& s) { s.slot_mounted[0] = 1; }, true, false},
        {"another slot's gun in a networked tick", [](Sim& s) { s.slot_mounted[3] = 1; }, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sim sim = player_at({5, 1, 5});
        row.setup(sim);
        const Vec3 start = sim.local_slot.body->position;
        for (int t = 0; t < 10; ++t) player_body_phase(sim, forward, row.networked);
        const world::Body& body = *sim.local_slot.body;
        EXPECT_EQ(body.position != start, row.moves);
        if (!row.moves) {
            EXPECT_EQ(body.grab_permit, 0xFF);
        }
        EXPECT_EQ(body.cell, std::optional<std::uint64_t>(0));
    }
}

TEST(BodyPhase, TheMovingObjectCarriesOnlyALivingPlayer) {
    for (const bool dead : {false, true}) {
        SCOPED_TRACE(dead ? "dead" : "alive");
        Sim sim = player_at({5, 1.5f, 8});
        sim.player.player_dead = dead ? 1 : 0;
        const Vec3 start = sim.local_slot.body->position;
        kit::move_platform(*sim.world, kit::PLATFORM_PIVOT, 0, world::add(kit::PLATFORM_PIVOT, {0.25f, 0, 0}), 0);
        carry_player(sim);
        EXPECT_NEAR(sim.local_slot.body->position.x, start.x + (dead ? 0.0f : 0.25f), 1e-3f);
        EXPECT_EQ(sim.player.on_object, dead ? 0 : 1);
    }
}

std::vector<std::uint32_t> played(const Sim& sim) {
    std::vector<std::uint32_t> ids;
    for (const auto& v : sim.drones.sound_events.voices)
        if (v) ids.push_back(v->id);
    return ids;
}

// The restricted walk follows its channel tick by tick, only in its level,
// and only where the body walks.
TEST(BodyPhase, TheRestrictedMoveFlagFollowsItsChannelBeforeEachWalk) {
    constexpr std::uint32_t RESTRICTED_LEVEL = 0x7000007;
    struct Row {
        const char* name;
        std::uint32_t level;
        bool short_table;  // the channel table ends before channel 0x48
        bool held;
        std::vector<std::uint8_t> channel;  // channel 0x48 per tick
        std::vector<bool> restricted;       // the flag after each tick
    };
    const Row rows[] = {
        {"its level", RESTRICTED_LEVEL, false, false, {0, 1, 1, 0}, {true, false, false, true}},
        {"its level without the channel", RESTRICTED_LEVEL, true, false, {0, 0}, {true, true}},
        {"another level", 0x7000012, false, false, {0, 1, 0}, {false, false, false}},
        {"held: the flag stays as it was", RESTRICTED_LEVEL, false, true, {1, 0}, {true, true}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sim sim = player_at({5, 1, 5});
        sim.drones.level_id = row.level;
        if (row.short_table) sim.drones.channels.values.resize(0x48);
        if (row.held) sim.player.scripted_hold = 1;
        sim.local_slot.body->restricted_move = true;
        for (std::size_t t = 0; t < row.channel.size(); ++t) {
            if (!row.short_table) sim.drones.channels.values[0x48] = row.channel[t];
            player_body_phase(sim, {}, false);
            EXPECT_EQ(sim.local_slot.body->restricted_move, row.restricted[t]) << "tick " << t;
        }
    }
}

TEST(BodyPhase, TheBodysRequestSetsItsLevelsChannelAndItsClickPlays) {
    constexpr std::uint32_t REQUEST_LEVEL = 0x7000012;
    struct Row {
        const char* name;
        std::uint32_t level;
        bool request, click, held;
        std::uint8_t channel;  // channel 0x7C afterwards
        bool request_left;
        std::vector<std::uint32_t> sounds;
    };
    const Row rows[] = {
        {"request in its level", REQUEST_LEVEL, true, false, false, 1, false, {}},
        {"request elsewhere waits", 0x7000007, true, false, false, 0, true, {}},
        {"click in any level", 0x7000007, false, true, false, 0, false, {0x1DB}},
        {"both in its level", REQUEST_LEVEL, true, true, false, 1, false, {0x1DB}},
        {"both while held", REQUEST_LEVEL, true, true, true, 1, false, {0x1DB}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sim sim = player_at({5, 1, 5});
        sim.drones.level_id = row.level;
        if (row.held) sim.player.scripted_hold = 1;
        world::Body& body = *sim.local_slot.body;
        body.channel_request = row.request;
        body.click_sound = row.click;
        player_body_phase(sim, {}, false);
        EXPECT_EQ(sim.drones.channels.value(0x7C), row.channel);
        EXPECT_EQ(body.channel_request, row.request_left);
        EXPECT_FALSE(body.click_sound);
        EXPECT_EQ(played(sim), row.sounds);
    }
}

// Through the tick: a fall out of the world comes back and the next ticks walk on.
TEST(BodyPhase, ALostBodyIsRecoveredBeforeItWalks) {
    Sim sim = player_at({5, 1, 5});
    sim.local_slot.body->position.y = -30.0f;
    TickInput still;
    step_tick(sim, {}, still, 0, 0, 0);
    EXPECT_EQ(sim.recoveries, 1u);
    EXPECT_GT(sim.local_slot.body->position.y, -1.0f);
}

objects::Drone standing_guard(Vec3 p) {
    objects::Drone g;
    g.pos = p;
    g.in_play = 1;
    g.awake = 1;
    return g;
}

// A standing guard in the way: the walk is pushed off its upright capsule and
// the guard becomes the tick's contact; one out of reach or out of play is not.
TEST(BodyPhase, TheStandingGuardsNearTheBodyAreItsObstaclesAndContacts) {
    ControllerRecord forward;
    forward.forward = 1.0f;
    Sim sim = player_at({5, 1, 5});
    sim.drones.guards = {standing_guard({5, 1.1f, 9}), standing_guard({5, 1.1f, 6.2f}),
                         standing_guard({5.5f, 1.1f, 6.2f})};
    sim.drones.guards[2].in_play = 0;
    std::vector<std::uint64_t> contacts;
    for (int t = 0; t < 30; ++t) {
        player_body_phase(sim, forward, false);
        for (const std::uint64_t g : sim.drones.contact_guards) contacts.push_back(g);
    }
    ASSERT_FALSE(contacts.empty());
    EXPECT_TRUE(std::ranges::all_of(contacts, [](std::uint64_t g) { return g == 1; }));
    // Never through the guard: it stays beyond the two radii.
    EXPECT_LT(sim.local_slot.body->position.z, 6.2f - 0.4f - 0.55f + 0.01f);
    // A held body touches nobody this tick.
    sim.player.scripted_hold = 1;
    player_body_phase(sim, forward, false);
    EXPECT_TRUE(sim.drones.contact_guards.empty());
}

// The capsule rule's distance against a double-precision reference, away
// from rounding of the edge; 3.99 is near and 4.0 is not.
TEST(BodyPhase, TheUprightCapsulesAgreeWithADoublePrecisionDistance) {
    Rng rng = Rng::from_seed(9);
    std::vector<objects::Drone> guards;
    const Vec3 player{10, 2, -4};
    for (int i = 0; i < 5000; ++i) {
        const float r = 2.2f;
        guards.push_back(standing_guard({player.x + rng.centered(r), player.y + rng.centered(r),
                                         player.z + rng.centered(r)}));
    }
    guards.push_back(standing_guard({player.x, player.y, player.z + std::sqrt(3.99f)}));
    guards.push_back(standing_guard({player.x + 2.0f, player.y, player.z}));
    std::vector<world::ObstacleCapsule> capsules;
    std::vector<std::uint64_t> owners;
    upright_guard_capsules(guards, player, capsules, owners);
    ASSERT_EQ(capsules.size(), owners.size());
    std::size_t next = 0;
    for (std::uint64_t i = 0; i < guards.size(); ++i) {
        const Vec3 p = guards[i].pos;
        const double dx = double(p.x) - player.x, dy = double(p.y) - player.y, dz = double(p.z) - player.z;
        const double d2 = dx * dx + dy * dy + dz * dz;
        const bool taken = next < owners.size() && owners[next] == i;
        if (taken) {
            EXPECT_EQ(capsules[next].a.y, p.y + 0.4f);
            EXPECT_EQ(capsules[next].b.y, p.y - 0.6f);
            ++next;
        }
        if (std::fabs(d2 - 4.0) > 1e-5) {
            EXPECT_EQ(taken, d2 < 4.0) << "guard " << i;
        }
    }
    EXPECT_EQ(next, owners.size());  // in guard order
    EXPECT_EQ(owners.end()[-1], guards.size() - 2);  // 3.99 is taken, 4.0 is not
}

// The grapple takes hold only with the use button, a ready body (or a match),
// a grapple weapon in hand and no hold already.
TEST(BodyPhase, TheGrappleShotDrawsTheBodyToTheMarkerItReaches) {
    const Vec3 marker{5, 1.1f, 9.5f};
    struct Row {
        const char* name;
        std::uint8_t use, weapon, permit, attached;
        bool takes;
    };
    const Row rows[] = {
        {"ready grapple", 1, kit::GRAPPLE, GRAPPLE_READY, 0, true},
        {"no use button", 0, kit::GRAPPLE, GRAPPLE_READY, 0, false},
        {"not ready", 1, kit::GRAPPLE, 0xFF, 0, false},
        {"a rifle", 1, kit::RIFLE, GRAPPLE_READY, 0, false},
        {"already holding", 1, kit::GRAPPLE, GRAPPLE_READY, 1, false},
        {"short grapple out of reach", 1, kit::SHORT_GRAPPLE, GRAPPLE_READY, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sim sim = player_at({5, 1, 5});
        sim.drones.sphere_markers.markers = {{marker, 0.25f}};
        sim.player.weapon.current = row.weapon;
        sim.local_slot.attach_flag = row.attached;
        world::Body& body = *sim.local_slot.body;
        body.grab_permit = row.permit;
        body.velocity = {0, -1, 0};
        player_body_phase(sim, {}, false, {.use_button = row.use});
        const std::vector<std::uint32_t> sounds = played(sim);
        EXPECT_EQ(std::ranges::count(sounds, GRAPPLE_SOUND), row.takes ? 1 : 0);
        if (row.takes) {
            EXPECT_EQ(sim.local_slot.attach_point, marker);
            EXPECT_EQ(body.guided, std::optional<Vec3>(marker));
            EXPECT_EQ(sim.local_slot.attach_flag, 1u);
        } else {
            EXPECT_EQ(sim.local_slot.attach_flag, row.attached);
            EXPECT_FALSE(body.guided.has_value());
        }
    }
}

// A grapple drawn with a muzzle point aims from half-way between the eye and
// the muzzle toward where the eye's aim is 256 units out: a marker on that
// ray is caught, one on the eye's own ray is not.
TEST(BodyPhase, TheGrappleWithAMuzzleAimsFromBetweenEyeAndMuzzle) {
    struct Row {
        const char* name;
        std::uint32_t flags;
        float zoom;
        bool corrected;
    };
    const Row rows[] = {
        {"a muzzle point", 0x10000, 1.0f, true},
        {"no muzzle point", 0, 1.0f, false},
        {"zoomed, refusing the zoomed aim", 0x10040, 2.0f, false},
        {"unzoomed, refusing the zoomed aim", 0x10040, 1.0f, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::PlayerSimBuilder b;
        test::FirstPersonKit fp;
        fp.arm(b);
        b.weapons.weapon(kit::GRAPPLE)
            .model(test::FirstPersonKit::MODEL)
            .flags_68(row.flags)
            .range(20.0f)
            .view_offset(test::FirstPersonKit::VIEW_OFFSET.x, test::FirstPersonKit::VIEW_OFFSET.y,
                         test::FirstPersonKit::VIEW_OFFSET.z);
        b.start = kit::GRAPPLE;
        std::unique_ptr<Sim> s = b.build();
        world::Body& body = *s->local_slot.body;
        body.position = {2.0f, 1.5f, -1.0f};
        body.heading = 0.6f;
        body.pitch = -0.05f;
        body.grab_permit = GRAPPLE_READY;
        s->player.gun = {test::FirstPersonKit::FIRE, 6.0f, 1.0f};
        s->player.zoom = row.zoom;
        const std::optional<Mat4> muzzle = player::first_person_anim(fp.plug(*s), 0);
        ASSERT_TRUE(muzzle);

        const Vec3 eye = body.eye_point(), view = body.view_dir();
        const Vec3 from{(eye.x + (*muzzle)[3][0]) * 0.5f, (eye.y + (*muzzle)[3][1]) * 0.5f,
                        (eye.z + (*muzzle)[3][2]) * 0.5f};
        const Vec3 far{eye.x + view.x * 256.0f, eye.y + view.y * 256.0f, eye.z + view.z * 256.0f};
        const Vec3 to = world::sub(far, from);
        const float length = std::sqrt(world::dot(to, to));
        const Vec3 dir{to.x / length, to.y / length, to.z / length};
        // A marker is caught within its radius grown by one: each of the two
        // lies one unit off its own ray, on the side away from the other ray.
        const Vec3 d = world::sub(from, eye);
        const float along = world::dot(d, dir);
        const Vec3 side = world::sub(d, {dir.x * along, dir.y * along, dir.z * along});
        const float side_length = std::sqrt(world::dot(side, side));
        ASSERT_GT(side_length, 0.1f);
        const Vec3 n{side.x / side_length, side.y / side_length, side.z / side_length};
        const Vec3 corrected = world::add(from, {dir.x * 10.0f + n.x, dir.y * 10.0f + n.y, dir.z * 10.0f + n.z});
        const Vec3 plain = world::add(eye, {view.x * 10.0f - n.x, view.y * 10.0f - n.y, view.z * 10.0f - n.z});
        s->drones.sphere_markers.markers = {{corrected, 0.02f}, {plain, 0.02f}};
        player_body_phase(*s, {}, false, {.use_button = 1, .pose = &fp.assets});
        EXPECT_EQ(s->local_slot.attach_flag, 1u);
        EXPECT_EQ(s->local_slot.attach_point, row.corrected ? corrected : plain);
    }
}

// The body's positional sounds and stops are handled inside the phase, in
// order: a sound queued and stopped in the same tick is silent.
TEST(BodyPhase, TheBodysPositionalSoundsAndStopsPlayInsideThePhase) {
    Sim sim = player_at({5, 1, 5});
    sim.drones.sound_events.play_at(0x66, {1, 1, 1});
    world::Body& body = *sim.local_slot.body;
    body.sounds_at = {{0x55, {1, 2, 3}}, {0x67, {4, 5, 6}}};
    body.sound_stops = {0x66, 0x67};
    player_body_phase(sim, {}, false);
    std::vector<std::uint32_t> live;
    for (const auto& v : sim.drones.sound_events.voices)
        if (v && v->phase != objects::VoicePhase::Stopping) live.push_back(v->id);
    EXPECT_EQ(live, std::vector<std::uint32_t>{0x55});
    EXPECT_EQ(played(sim), (std::vector<std::uint32_t>{0x66, 0x55, 0x67}));
    EXPECT_TRUE(body.sounds_at.empty());
    EXPECT_TRUE(body.sound_stops.empty());
}

// A hurt zone across the body hurts it, with the hurt sound when the hit asks
// for it; one waiting for its channel does not.
TEST(BodyPhase, AHurtZoneThatTouchesTheBodyHurtsIt) {
    for (const bool waiting : {false, true}) {
        SCOPED_TRACE(waiting ? "waiting for its channel" : "live");
        Sim sim = player_at({5, 1, 5});
        sim.drones.level_id = 0x7000001;
        objects::HurtZone z;
        z.triangles = {world::Triangle{{4, 0, 5}, {6, 0, 5}, {5, 3, 5}}};
        z.box_min = {4, 0, 5};
        z.box_max = {6, 3, 5};
        z.damage = 10.0f;
        z.channel = waiting ? 40 : 0;
        sim.placement_links.hurt_zones = {z};
        // A random state whose first hit asks for the sound.
        objects::Health expected = sim.drones.player_health;
        for (std::uint32_t seed = 1;; ++seed) {
            Rng rng = Rng::from_seed(seed);
            objects::Health h = sim.drones.player_health;
            if (h.hit(rng, z.damage, sim.drones.difficulty, sim.drones.level_id, z.cause)) {
                sim.drones.rng = Rng::from_seed(seed);
                expected = h;
                break;
            }
        }
        player_body_phase(sim, {}, false);
        EXPECT_EQ(sim.drones.player_health.health, waiting ? 100.0f : expected.health);
        EXPECT_EQ(std::ranges::count(played(sim), 136u), waiting ? 0 : 1);
        EXPECT_EQ(sim.placement_links.hurt_zones[0].hits, waiting ? 0u : 1u);
    }
}

// The phase finds the room cel that holds the body and tests the records of
// that cel only; the item zones answer with their sounds.
TEST(BodyPhase, TheZoneRecordsAreTestedInTheRoomCelThatHoldsTheBody) {
    world::CelGraph cels;
    cels.cells = {{{5, 2, 5}, 9, {0, -1, 0}, {10, 6, 10}, world::CEL_ROOM_FLAG},
                  {{15, 2, 5}, 9, {10, -1, 0}, {20, 6, 10}, world::CEL_ROOM_FLAG}};
    for (const bool in_second : {false, true}) {
        SCOPED_TRACE(in_second ? "in the other cel" : "in the record's cel");
        Sim sim = player_at({in_second ? 15.0f : 5.0f, 1, 5});
        const Vec3 p = sim.local_slot.body->position;
        sim.drones.channels.values[5] = 1;
        sim.zones.records = {{{p.x, p.y, p.z + 0.5f}, 0.3f, 5, 0, MESSAGE_ZONE_KIND, false, false}};
        sim.zones.cels = {{0}};
        sim.zones.states = {0};
        sim.zones.item_zones = {{sim.local_slot.body->hand_point(), 0.1f, 0x0A000001, 0x77}};
        player_body_phase(sim, {}, false, {.cels = &cels});
        EXPECT_EQ(sim.zones.states[0], in_second ? 0 : ZONE_TOUCHED);
        EXPECT_EQ(sim.zones.current_kind, in_second ? 0 : MESSAGE_ZONE_KIND);
        std::vector<TimedMessage> messages;
        if (!in_second) messages.push_back({ZONE_MESSAGE_CODE, ZONE_MESSAGE_TIME});
        messages.push_back({0x0A000001, ZONE_MESSAGE_TIME});
        EXPECT_EQ(sim.zones.timed_messages, messages);
        EXPECT_EQ(std::ranges::count(played(sim), 0x77u), 1);
    }
}

TEST(BodyPhase, TheEffectsPassTellsWhetherTheInputMovedOrTurnedThePlayer) {
    EXPECT_FALSE(player_effects({}));
    ControllerRecord c;
    c.sideways = -0.5f;
    EXPECT_TRUE(player_effects(c));
    c = {};
    c.look[1] = 0.01f;
    EXPECT_TRUE(player_effects(c));
    c = {};
    c.fire = 1;
    EXPECT_FALSE(player_effects(c));
}

}  // namespace
}  // namespace gw::sim
