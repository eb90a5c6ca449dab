// The short lists the guard tick builds out of the guards and the level
// objects before it hands them to a pass: body segments for the hurt zones,
// capsules for the triggers, spots for the doors, the guards' neighbour
// points and the placed weapons. Each keeps its input's order.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/console_math.hpp"
#include "game/ai/blasts.hpp"
#include "game/objects/drone.hpp"

namespace gw::ai {

struct NavArea;

struct GuardSegment {
    Vec3 foot;
    Vec3 head;
    bool operator==(const GuardSegment&) const = default;
};

// A body the triggers test: a capsule with the character it stands for.
struct TriggerCapsule {
    Vec3 bottom;
    Vec3 top;
    float radius = 0.0f;
    std::uint32_t character = 0;  // 0 for player bodies
    std::uint8_t guard_flag = 0;  // 1: character conditions match it
    std::uint8_t flag_b = 0;
    std::uint8_t flag_c = 0;
    bool operator==(const TriggerCapsule&) const = default;
};

// A body near which the doors react.
struct DoorSpot {
    Vec3 position;
    float radius = 0.0f;
    std::uint8_t ignored = 0;
    bool operator==(const DoorSpot&) const = default;
};

// A player slot as the scene step lends it to the tick in multiplayer play.
struct SlotView {
    Vec3 position;  // the feet point
    Vec3 top;
    std::uint8_t guard_shape = 0;
    std::uint8_t active = 0;
    std::uint8_t slot_flag = 0;
};

struct ThrownPoint {
    Vec3 position;
    std::uint16_t weapon = 0;
    bool operator==(const ThrownPoint&) const = default;
};

// The guards in play and not dead: foot 1 below and head 0.8 above `pos`.
std::vector<GuardSegment> collect_guard_segments(std::span<const objects::Drone> guards);

// The guards in play, awake, not dead and with health left.
std::vector<objects::GuardSpot> collect_live_guard_points(std::span<const objects::Drone> guards);

// The active player slots' capsules: a guard-shaped slot stands like a guard,
// any other like the player's own body.
std::vector<TriggerCapsule> collect_slot_capsules(std::span<const SlotView> slots);
// The slot capsules, then one per awake guard.
std::vector<TriggerCapsule> append_guard_capsules(std::vector<TriggerCapsule> capsules,
                                                  std::span<const objects::Drone> guards);

// The active player slots as door spots, all flagged `players_ignored`.
std::vector<DoorSpot> collect_slot_spots(std::span<const SlotView> slots, std::uint8_t players_ignored);
// The slot spots, then the guards in play and not dead; a guard that has not
// had its first update is ignored by the doors.
std::vector<DoorSpot> append_guard_spots(std::vector<DoorSpot> spots, std::span<const objects::Drone> guards);

// The alerts of the guards in play and awake whose pending bit is set; every
// guard looked at has its pending word cleared, whatever it held.
std::vector<objects::GuardAlert> take_guard_alerts(std::span<objects::Drone> guards);

// One zeroed counter per link of each navigation area.
std::vector<std::vector<std::uint16_t>> zero_area_counters(std::span<const NavArea> areas);

// The live, burnt-in weapons of one number: the tick sets off the oldest of
// them while more than five remain.
std::vector<std::uint64_t> collect_thrown_of_kind(std::span<const ThrownWeapon> thrown, std::uint16_t weapon);
// The weapons not yet going off, with their numbers.
std::vector<ThrownPoint> collect_thrown_points(std::span<const ThrownWeapon> thrown);

}  // namespace gw::ai
