#include <vector>

#include <gtest/gtest.h>

#include "game/objects/doors.hpp"
#include "game/objects/use_objects.hpp"
#include "support/game/objects/door_kit.hpp"
#include "support/game/tick/tick_kit.hpp"

namespace gw::objects {
namespace {

namespace tag = test::door_tag;

// Doors whose lock channel 9 is down: every reaction is heard as sound 33.
Doors locked_doors(std::size_t n, Level& level, std::vector<std::vector<std::uint8_t>>& blocks) {
    level = test::door_level(n);
    blocks = {test::key_block(test::one_way_keys({0, 0, 0}))};
    std::vector<Placement> placements;
    for (std::size_t i = 0; i < n; ++i) {
        test::DoorSpec s;
        s.kind_word = 0xDB;
        s.tags = {{tag::KIND, 1}, {tag::CH_LOCK, 9}, {tag::SND_LOCKED, 33}};
        s.key_count = 2;
        s.block = 0;
        placements.push_back(test::door_placement(s));
    }
    return Doors::build(placements, blocks, level, 0);
}

TEST(DoorsActorPass, UsesDoorsWithinReachOfTheirPickAndOpensTouchedOnes) {
    Level level;
    std::vector<std::vector<std::uint8_t>> blocks;
    Doors doors = locked_doors(7, level, blocks);
    for (const Door& d : doors.doors) {
        EXPECT_FALSE(d.use_pick.has_value());  // nothing fills them at build
        EXPECT_EQ(d.touch_open, 0);
    }
    std::vector<UsePick> picks(1);
    picks[0].centre = {0, 1, 0};
    picks[0].radius = 1.0f;
    // 0: used; 1: no pick; 2: a pick the table lacks; 3: touched; 4: touch barred by
    // flag bit 2; 5: too far below; 6: used, but its use point is over six units away.
    doors.doors[0].use_pick = 0;
    doors.doors[0].use_point = {0, 1, 0};
    doors.doors[2].use_pick = 5;
    doors.doors[2].use_point = {0, 1, 0};
    for (const std::size_t t : {3u, 4u, 5u}) {
        doors.doors[t].touch_open = 1;
        doors.doors[t].touch_shape = 1;
        doors.doors[t].touch_point = {0.5f, 0, 2.5f};
    }
    doors.doors[4].flags |= 0x4;
    doors.doors[5].touch_point.y = -1.3f;
    doors.doors[6].use_pick = 0;
    doors.doors[6].use_point = {0, 1, 7};

    auto world = test::flat_world();
    Channels channels;
    const auto [sounds, count] = doors.actor_pass({0, 1, 2}, {0, 0, -1.5f}, channels, 5, picks, *world);
    EXPECT_EQ(count, 2u);
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(sounds[0].id, 33);
    EXPECT_EQ(sounds[1].id, 33);

    // Out of the pick's reach (its radius plus one), nothing is used.
    const auto far = doors.actor_pass({0, 1, 5}, {0, 0, -1.5f}, channels, 6, picks, *world);
    EXPECT_EQ(far.second, 0u);
    EXPECT_TRUE(far.first.empty());
}

}  // namespace
}  // namespace gw::objects
