// A scripted run of a level's breakables and hurt zones, hashed: a pane shot
// and shattered, a wall shot into debris, a moving hurt zone started by a shot
// and touched by a walking player, all stepped for 1000 ticks. The hash is
// the same in every build.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "game/objects/breakables.hpp"
#include "game/objects/hurt_zones.hpp"
#include "support/game/objects/object_kit.hpp"
#include "support/game/state_hasher.hpp"

namespace gw::objects {
namespace {

using test::StateHasher;

// The order of the adds is part of the expected hash, so moving, adding or dropping a field here
// changes the final value even when the simulation is unchanged.
void hash_breakables_state(StateHasher& h, const Breakables& b, const HurtZones& zones, const Rng& rng) {
    h.add(rng.draws).add(rng.a).add(rng.b).add(b.frame);
    for (const Breakable& item : b.items) h.add(item.broken).add(item.broken_frame);
    // The list length goes in ahead of the elements, so a different number of shards shows up even
    // before their contents do.
    h.add(static_cast<std::uint64_t>(b.shards.size()));
    for (const BreakShard& s : b.shards) {
        for (const ShardVertex& v : s.vertices) h.add(v.colour).add(v.uv).add(v.position);
        h.add(s.centre).add(s.rotation).add(s.velocity).add(s.spin).add(s.life).add(s.delay).add(s.texture);
    }
    h.add(static_cast<std::uint64_t>(b.debris.size()));
    for (const BreakDebris& d : b.debris)
        h.add(d.model)
            .add(d.position)
            .add(d.rotation)
            .add(d.velocity)
            .add(d.spin)
            .add(d.life)
            .add(d.scale)
            .add(d.alpha);
    for (const HurtZone& z : zones) {
        for (const auto& row : z.transform) h.add(row);
        h.add(z.box_min).add(z.box_max).add(z.hits).add(z.path_time).add(z.done).add(z.moving);
    }
}

TEST(BreakablesScenario, AScriptedRunHashesTheSameInEveryBuild) {
    test::ObjectEntityParts pane;
    pane.mesh = test::pane({-2, 0, 0}, 4, 3, 0x40, false);
    pane.graphics = test::pane_strip({-2, 0, 0}, 4, 3);
    test::ObjectEntityParts wall;
    wall.mesh = test::thin_wall({-3, 0, 0}, 6, 3, 0.5f, 10);
    test::ObjectEntityParts crusher;
    crusher.mesh = test::box({-1, 0, -1}, {1, 2, 1}, test::Facing::Outside);

    test::DoorSpec pane_place;
    pane_place.kind_word = BREAKABLE_PLACEMENT_KIND;
    // Tag 0 holds the kind: 2 makes this a pane that shatters into shards, while the wall below
    // uses 0 and breaks into debris.
    pane_place.tags = {{0, 2}};
    pane_place.position = {0, 0, 10};
    test::DoorSpec wall_place = pane_place;
    wall_place.tags = {{0, 0}};
    wall_place.entity_index = 1;
    wall_place.position = {0, 0, 20};
    wall_place.angles = {0, 0.5f, 0};
    test::DoorSpec zone_place;
    zone_place.kind_word = HURT_ZONE_PLACEMENT_KIND;
    zone_place.tags = {{0, 4}, {1, 15}, {4, 2}};
    // Indexes the entity list given to object_level, where the crusher comes third.
    zone_place.entity_index = 2;
    zone_place.position = {0, 0, 30};
    zone_place.key_count = 3;
    zone_place.frames = 200;
    // The path runs 6 along x, then 6 along z, turning as it goes. The key count given above has
    // to match this list.
    const std::vector<PathKey> keys{
        {Quat{}, {0, 0, 30}}, {test::about_y(1.0), {6, 0, 30}}, {test::about_y(2.0), {6, 0, 36}}};

    const Level level =
        test::object_level({test::object_entity(pane), test::object_entity(wall), test::object_entity(crusher)},
                           {pane_place, wall_place, zone_place}, {test::key_block(keys)});
    Breakables b = Breakables::build(level);
    HurtZones zones = build_hurt_zones(level);
    ASSERT_EQ(b.items.size(), 2u);
    ASSERT_EQ(zones.size(), 1u);
    Rng rng = Rng::for_level(0);
    std::vector<GuardMessage> messages;
    // Both are live guards of type 12, so breaking the wall should produce one message for each,
    // which the count after the loop confirms.
    const std::vector<BreakGuard> guards{{1, 12, 50}, {1, 12, 20}};

    StateHasher h;
    std::uint32_t hurt = 0;
    for (std::uint32_t tick = 1; tick <= 1000; ++tick) {
        // Set before the shots, since a hit stores the current frame in the item it breaks.
        b.frame = tick;
        if (tick == 10) {
            ASSERT_TRUE(b.hit(0, {0.5f, 1.25f, 5}, {0.5f, 1.25f, 15}, rng, std::nullopt));
        }
        if (tick == 20) {
            // The pane was hit without a guard context, so the messages can come from this shot
            // alone.
            ASSERT_TRUE(b.hit(1, {1, 1, 15}, {1, 1, 25}, rng, BreakGuardContext{guards, 0x07000001, 0, &messages}));
        }
        if (tick == 40) {
            const std::vector<SegmentEnds> shot{{{0, 1, 25}, {0, 1, 35}}};
            ASSERT_TRUE(zones[0].start_by_shot(shot));
        }
        // Runs after the shots of the same tick, so new pieces get their first step at once. Zones
        // move before the touch test, which therefore sees their new position.
        b.step_pieces();
        for (HurtZone& z : zones) z.step();
        // Walks from x of about -4 to 8 at z = 32, while the crusher's mesh at its starting place
        // reaches only to about z = 31.
        const Vec3 feet{-4.0f + 0.012f * static_cast<float>(tick), 0, 32};
        for (HurtZone& z : zones)
            if (const auto hit = z.touch(false, feet)) hurt += static_cast<std::uint32_t>(hit->damage);
        // Samples the state 20 times, so a difference that later disappears can still change the
        // hash.
        if (tick % 50 == 0) hash_breakables_state(h, b, zones, rng);
    }
    h.add(hurt).add(static_cast<std::uint64_t>(messages.size()));
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_GT(hurt, 0u);
    // Covers the draws, the float results and the script above together; a change to the order of
    // shots, steps or samples gives another value.
    EXPECT_EQ(h.value(), 0xE3124A24722A339Eu);
}

}  // namespace
}  // namespace gw::objects
