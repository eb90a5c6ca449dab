/*
 * Runs the prop and actor-sphere pass on its own and checks what it leaves in Drones. The pass
 * rebuilds the list of actor spheres from the player or the match's player list plus the guards,
 * fires props whose watched channel is set and turns their blasts into impact effects, ages prop
 * shades, settles the special prop's shot count and opens doors near actors. The last two depend
 * on the level id, so those tests build a new level for each row.
 */
#include "game/tick/prop_pass.hpp"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "game/shots/blasts.hpp"
#include "game/tick/tick.hpp"
#include "game/tick/tick_passes.hpp"
#include "support/game/objects/door_kit.hpp"
#include "support/game/tick/tick_kit.hpp"

namespace gw::ai {
namespace {

void run_prop_pass(Drones& d, const test::TickLevel& level) {
    const TickArgs a{level.refs, level.view, nullptr};
    props_and_actor_spheres(d, a);
}

// A prop that goes off when channel `watch` is set.
objects::Prop watching_prop(std::uint16_t watch, std::uint8_t blast_kind, Vec3 at) {
    objects::Prop p;
    p.position = at;
    // Both corners are the same point, so the box has no extent; the blast scale is worked out
    // from radius instead.
    p.box = {at, at};
    p.radius = 1.5f;
    p.blast_strength = 0.75f;
    p.watch_channel = watch;
    p.blast_kind = blast_kind;
    return p;
}

TEST(PropsAndActorSpheres, ListThePlayerThenTheGuardsThatTakePart) {
    auto level = test::empty_level_refs();
    level->view.body_pos = {1.0f, 2.0f, 3.0f};
    Drones d;
    d.player_held = 1;
    struct Row {
        std::uint8_t in_play, dead, started;
        bool listed;
        std::uint8_t ignore;
    };
    const Row rows[] = {
        {1, 0, 1, true, 0},   // started: the doors react to it
        {1, 0, 0, true, 1},   // enabled but not yet started: listed, ignored
        {0, 0, 1, false, 0},  // not in the level
        {1, 1, 1, false, 0},  // out of action
        {2, 0, 1, false, 0},  // only the value 1 counts as taking part
        {1, 2, 0, true, 1},   // only the value 1 counts as out of action
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        // The x coordinate is the row index, so a sphere's position tells which guard it came
        // from.
        Drone g = test::guard_at({static_cast<float>(i), 0.0f, 9.0f});
        g.in_play = rows[i].in_play;
        g.dead = rows[i].dead;
        g.started = rows[i].started;
        d.guards.push_back(g);
    }
    run_prop_pass(d, *level);
    // The player comes first and carries ignore 1, the same mark as a guard that has not started.
    std::vector<objects::NearActor> want{{{1.0f, 2.0f, 3.0f}, 0.4f, 1}};
    for (std::size_t i = 0; i < std::size(rows); ++i)
        if (rows[i].listed) want.push_back({d.guards[i].pos, 0.4f, rows[i].ignore});
    ASSERT_EQ(d.actor_spheres.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(d.actor_spheres[i].position, want[i].position);
        EXPECT_EQ(d.actor_spheres[i].radius, 0.4f);
        EXPECT_EQ(d.actor_spheres[i].ignore, want[i].ignore);
    }

    // Rebuilt every tick, not appended to.
    run_prop_pass(d, *level);
    EXPECT_EQ(d.actor_spheres.size(), want.size());
}

TEST(PropsAndActorSpheres, ListTheActiveTakersInsteadOfThePlayerInAMatch) {
    auto level = test::empty_level_refs();
    Drones d;
    d.player_held = 0;
    // Three entries, of which the middle one stays not alive; the expected list holds the other
    // two in order, then the guard.
    d.player_presence = std::vector<PlayerPresence>(3);
    std::vector<PlayerPresence>& list = *d.player_presence;
    list[0].base = {1, 0, 0};
    list[0].is_local = 1;
    list[0].alive = 1;
    list[1].slot = 1;
    list[1].base = {2, 0, 0};  // not alive
    list[2].slot = 2;
    list[2].base = {3, 0, 0};
    list[2].is_bot = 1;
    list[2].alive = 1;
    d.guards.push_back(test::guard_at({7, 0, 7}));
    d.guards[0].started = 1;
    run_prop_pass(d, *level);
    ASSERT_EQ(d.actor_spheres.size(), 3u);
    EXPECT_EQ(d.actor_spheres[0].position, (Vec3{1, 0, 0}));
    EXPECT_EQ(d.actor_spheres[1].position, (Vec3{3, 0, 0}));
    EXPECT_EQ(d.actor_spheres[2].position, (Vec3{7, 0, 7}));
    for (const objects::NearActor& s : d.actor_spheres) EXPECT_EQ(s.ignore, 0);
}

TEST(PropsAndActorSpheres, TurnPropBlastsIntoExplosionsInFiringOrder) {
    auto level = test::empty_level_refs();
    Drones d;
    // Two props share channel 5, so one channel sets off both; channel 7 is never set and the
    // fourth prop must stay silent.
    d.props.props = {watching_prop(5, 1, {1, 0, 0}), watching_prop(5, 2, {2, 0, 0}), watching_prop(6, 3, {3, 0, 0}),
                     watching_prop(7, 1, {4, 0, 0})};
    d.channels.set(5, 1, 0);
    d.channels.set(6, 1, 0);
    d.frame = 12;
    run_prop_pass(d, *level);
    // Last prop first; the one whose channel is clear stays.
    ASSERT_EQ(d.impact_effects.size(), 3u);
    // These three arrays are in firing order, props 2, 1, 0. For i = 0 that is kind 3: strength 3
    // * 10 = 30 and scale 3 * 1.5 = 4.5; for i = 2 it is kind 1: strength 10 and scale 4 * 1.5 =
    // 6.
    const std::uint32_t effects[] = {EFFECT_EXPLOSION, EFFECT_PROP_KIND_2, EFFECT_PROP_KIND_1};
    const float multipliers[] = {3.0f, 2.0f, 4.0f};
    const float kinds[] = {3.0f, 2.0f, 1.0f};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const ImpactEffect& e = d.impact_effects[i];
        EXPECT_EQ(e.source, -2);
        EXPECT_EQ(e.centre, (Vec3{3.0f - static_cast<float>(i), 0, 0}));
        // The prop's blast in its own field order: strength, force, then the radius as the scale.
        EXPECT_EQ(e.radius, 0.75f);
        EXPECT_EQ(e.strength, kinds[i] * 10.0f);
        EXPECT_EQ(e.scale, multipliers[i] * 1.5f);
        EXPECT_EQ(e.effect, effects[i]);
        EXPECT_EQ(e.weapon, 0);
        EXPECT_EQ(e.extra, 0);
    }
}

TEST(PropsAndActorSpheres, AgeThePropShadesAndClearTheMarks) {
    auto level = test::empty_level_refs();
    Drones d;
    d.props.props.resize(4);
    d.props.props[0].shade = {3, 200};
    d.props.props[0].touched = 1;
    d.props.props[1].shade = {255, 10};
    d.props.props[2].shade = {7, 7};
    d.props.props[2].touched = 1;
    d.props.props[2].done = 1;
    d.props.props[3].shade = {5, 6};
    d.props.props[3].touched = 1;
    run_prop_pass(d, *level);
    // A touched prop loses 5 from both bytes and stops at 0: 3 becomes 0 and 200 becomes 195.
    // Without the stop, 3 - 5 would wrap to 254 in a byte.
    EXPECT_EQ(d.props.props[0].shade, (std::array<std::uint8_t, 2>{0, 195}));
    // An untouched prop gains 1 per byte and stops at 255, so 255 holds and 10 becomes 11.
    EXPECT_EQ(d.props.props[1].shade, (std::array<std::uint8_t, 2>{255, 11}));
    EXPECT_EQ(d.props.props[2].shade, (std::array<std::uint8_t, 2>{7, 7}));  // done: left alone
    EXPECT_EQ(d.props.props[2].touched, 1);
    EXPECT_EQ(d.props.props[3].shade, (std::array<std::uint8_t, 2>{0, 1}));
    EXPECT_EQ(d.props.props[0].touched, 0);
}

TEST(PropsAndActorSpheres, TakeAShotBackForTheSpecialPropOnlyOnItsLevelWhileCounting) {
    struct Row {
        std::uint32_t level, stats_mode, shots, want;
    };
    // A shot comes back on level 0x7000002 with stats_mode 0 or 1. A count of 0 stays 0, since the
    // unsigned value would otherwise wrap to its maximum.
    const Row rows[] = {
        {0x7000002, 0, 4, 3}, {0x7000002, 1, 4, 3}, {0x7000002, 2, 4, 4}, {0x7000002, 0, 0, 0}, {0x7000001, 0, 4, 4}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.level + r.stats_mode + r.shots);
        auto level = test::empty_level_refs(r.level);
        Drones d;
        d.props.special_destroyed = true;
        d.stats_mode = r.stats_mode;
        d.statistics.shots_fired = r.shots;
        run_prop_pass(d, *level);
        // The flag is used up in every row, even where the count does not change, so a destroyed
        // prop is settled once.
        EXPECT_FALSE(d.props.special_destroyed);
        EXPECT_EQ(d.statistics.shots_fired, r.want);
    }
}

TEST(PropsAndActorSpheres, OpenNearDoorsForStartedActorsOnTheNearOpenLevelOnly) {
    namespace tag = test::door_tag;
    const Level door_level = test::door_level(1);
    const std::vector<std::vector<std::uint8_t>> blocks{test::key_block(test::one_way_keys({0, 0, 0}))};
    test::DoorSpec spec;
    spec.tags = {{tag::KIND, 1}, {tag::NEAR_OPEN, 1}, {tag::SND_OPEN, 44}};
    spec.key_count = 2;
    const std::vector<Placement> placements{test::door_placement(spec)};
    // The table is empty, so sound 44 lies past its end and the noise still has to be made.
    const std::vector<SoundRow> sounds;
    struct Row {
        std::uint32_t level;
        std::uint8_t started;
        bool opens;
    };
    // The second row keeps the level but has a guard that has not started, the third has a started
    // guard on another level; either change alone keeps the door shut.
    for (const Row& r : {Row{0x7000016, 1, true}, Row{0x7000016, 0, false}, Row{0x7000001, 1, false}}) {
        SCOPED_TRACE(r.level + r.started);
        auto level = test::empty_level_refs(r.level);
        level->refs.sounds = &sounds;
        level->view.body_pos = {60, 0, 60};  // the player is far away
        Drones d;
        d.doors = objects::Doors::build(placements, blocks, door_level, 0);
        ASSERT_EQ(d.doors.doors.size(), 1u);
        d.guards.push_back(test::guard_at({0.5f, 1.0f, 0.2f}));
        d.guards[0].started = r.started;
        run_prop_pass(d, *level);
        EXPECT_EQ(d.doors.doors[0].state != objects::DOOR_CLOSED, r.opens);
        ASSERT_EQ(d.noises.size(), r.opens ? 1u : 0u);
        if (r.opens) {
            EXPECT_EQ(d.noises[0].sound, 44u);
        }
    }
}

}  // namespace
}  // namespace gw::ai
