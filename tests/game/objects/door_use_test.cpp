// The use key's door services: which doors are usable, the reach around a
// door's sphere, and the open request on shut, open and unusable doors.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/channels.hpp"
#include "game/objects/doors.hpp"
#include "game/world/world.hpp"
#include "support/game/tick/tick_kit.hpp"

namespace gw::objects {
namespace {

// The sphere is centred on the door's origin, so a test can read its distances straight from `at`.
// The matrix holds its translation in the fourth row. The use pick and the use-key bit are both
// set, so the door is usable until a row takes one of them away.
Door door_at(Vec3 at) {
    Door d;
    d.transform = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {at.x, at.y, at.z, 1}}};
    d.sph_pos = at;
    d.sph_r = 0.5f;
    d.use_pick = 3;
    d.flags = DOOR_USE_KEY_BIT;
    d.ch_open = 40;
    return d;
}

TEST(DoorUse, OpenRequest) {
    struct Row {
        const char* name;
        bool pick;
        std::uint16_t flags;
        std::uint16_t state;
        bool activated;
        std::uint16_t state_after;
    };
    const Row rows[] = {
        {"shut: starts opening", true, DOOR_USE_KEY_BIT, DOOR_CLOSED, true, DOOR_OPENING},
        {"closing: turns to opening", true, DOOR_USE_KEY_BIT | DOOR_SPLINE, DOOR_CLOSING, true, DOOR_OPENING},
        {"open: stays, still activated", true, DOOR_USE_KEY_BIT, DOOR_OPEN, true, DOOR_OPEN},
        {"no use pick", false, DOOR_USE_KEY_BIT, DOOR_CLOSED, false, DOOR_CLOSED},
        {"flag bit 2 clear", true, DOOR_SPLINE, DOOR_CLOSED, false, DOOR_CLOSED},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Door d = door_at({});
        if (!r.pick) d.use_pick.reset();
        d.flags = r.flags;
        d.state = r.state;
        // Fresh for each row, since a refused request must leave channel 40 at 0. An accepted one
        // raises it even when the door is already open and its state stays put.
        Channels channels;
        EXPECT_EQ(door_open_request(d, channels, 77), r.activated);
        EXPECT_EQ(d.state, r.state_after);
        EXPECT_EQ(channels.value(40), r.activated ? 1 : 0);
        if (r.activated) {
            EXPECT_EQ(channels.set_frames[40], 77u);
        }
    }
}

TEST(DoorUse, ReachIsTheSphereGrownByOne) {
    const auto world = test::flat_world();
    const Door d = door_at({0.0f, 1.0f, 0.0f});
    // Radius 0.5 plus 1 gives 1.5, and the bound itself is out of reach. The last point is under
    // 1.5 on each axis but √2.88 ≈ 1.70 away, so a box check would not do.
    EXPECT_TRUE(door_in_reach(*world, {0.0f, 1.0f, 1.49f}, d, door_world_transform(d)));
    EXPECT_FALSE(door_in_reach(*world, {0.0f, 1.0f, 1.5f}, d, door_world_transform(d)));
    EXPECT_FALSE(door_in_reach(*world, {1.2f, 1.0f, 1.2f}, d, door_world_transform(d)));
}

}  // namespace
}  // namespace gw::objects
