// Doors in memory: kind-0xDB placements with their tags, key-path blocks of
// 28-byte keys, a level with door panels as map objects, and a stand-in for the
// bodies' capsule test.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/console_math.hpp"
#include "formats/level/level.hpp"
#include "game/objects/doors.hpp"
#include "game/objects/key_path.hpp"

namespace gw::test {

// The placement tags of a door, by the numbers the level data uses.
namespace door_tag {
inline constexpr std::uint32_t KIND = 0, GROUP = 1, CH_OPEN = 2, CH_LOCK = 3, NEAR_OPEN = 4, SND_OPEN = 5,
                               SND_CLOSE = 6, SND_LOCKED = 7, FLAGS = 8, FLAGS_B = 9, APPROACH = 10, LOCKED = 11;
}

struct DoorSpec {
    std::uint32_t kind_word = 0xDB;
    std::vector<PlacementParam> tags;
    Vec3 position{};
    Vec3 angles{};
    std::uint16_t key_count = 0;
    std::uint16_t frames = 0;  // frames per key; 0 for the default
    std::uint16_t block = 0;
    std::int32_t entity_id = -1;
    std::uint16_t entity_index = 0;
};
Placement door_placement(const DoorSpec& spec);

// A key-path block as the level stores it: position, then rotation x, y, z, w,
// followed by `trailing` bytes that fill no key.
std::vector<std::uint8_t> key_block(std::span<const objects::PathKey> keys, std::size_t trailing = 0);

// A rotation by `angle` radians about the y axis.
Quat about_y(double angle);
// A two-way door hinged at `hinge`: -90°, 0 and +90° about y.
std::vector<objects::PathKey> swing_keys(Vec3 hinge);
// A one-way door: 0 and +90° about y.
std::vector<objects::PathKey> one_way_keys(Vec3 hinge);

// A level whose primary part (index 0) holds `panels` door panels: map objects
// without an id, centred 0.5 m along the panel's x axis and 1 m up, radius 0.6.
Level door_level(std::size_t panels);

// A level archive with doors: its primary chain holds two door panels, the
// key-path blocks 0 (two-way) and 1 (one-way), a two-way door (sounds 40 and
// 41, open channel 12), a one-way door locked on channel 20, and a placement
// of the door kind with bit 13 set, which is no door.
std::vector<std::uint8_t> door_archive();

// A capsule touches the triangles when a corner or centroid of one lies within
// the radius plus margin of its axis.
class NearCornerShapeTest : public objects::DoorShapeTest {
public:
    bool touches(std::span<const world::Triangle> triangles, Vec3 top, Vec3 bottom, float radius,
                 float margin) const override;
};

}  // namespace gw::test
