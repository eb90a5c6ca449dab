// Props: placed scenery that can be shot, blown up or triggered, the shot
// switches that weapon 84 sets off, the gun cases of the ronin gadget, and the
// small geometric tests that the builders, the weapons and the guards share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/channels.hpp"
#include "core/console_math.hpp"
#include "formats/level/level.hpp"

namespace gw::objects {

// The placement kinds and tags the props read.
inline constexpr std::uint8_t PROP_KIND = 0xE1, SHOT_SWITCH_KIND = 0xFD, GUN_CASE_KIND = 0x34;
// The linked id whose prop, set at its trigger, counts as the special target.
inline constexpr std::uint32_t SPECIAL_LINKED_ID = 0x020001D9;
inline constexpr std::uint16_t SWITCH_WEAPON = 84, TOUCH_WEAPON = 103;

struct Box {
    Vec3 min{};
    Vec3 max{};
    bool operator==(const Box&) const = default;
};

struct Prop {
    std::uint64_t placement = 0;
    Vec3 position{};
    float radius = 0;
    Box box{};
    float health = 0;
    float blast_strength = 0;
    std::uint32_t linked_id = 0;
    // Negative: armed, not running; positive: ticks left; zero: no delay.
    std::int32_t delay = 0;
    std::uint16_t watch_channel = 0;
    std::uint16_t immune_mask = 0;
    std::array<std::uint8_t, 2> shade{255, 255};
    std::uint8_t channel = 0;
    std::uint8_t blast_kind = 0;
    std::uint8_t done = 0;
    std::uint8_t touched = 0;
    std::uint8_t triggered = 0;
    std::uint8_t part_kind = 0;  // which part instance the prop shows beside itself

    // The prop's part instance (0..6) for the scene step; none above kind 11.
    std::optional<std::uint8_t> part_slot() const;
};

struct ShotSwitch {
    std::uint64_t placement = 0;
    Box box{};
    std::uint8_t channel = 0;
    std::uint8_t fired = 0;
};

// Only created here; the gadget code keeps its carry state in the later fields.
struct GunCase {
    std::uint64_t placement = 0;
    std::uint32_t word = 0;
    Box box{};
    Vec3 position{};
    float param = 0;
    std::array<std::uint32_t, 6> words{};
    float corner_z = 0;
    float radius = 0;
    std::uint32_t voice = 0;
    std::array<std::uint8_t, 4> state{0, 0, 11, 0};  // the third byte is the weapon
    std::uint8_t weapon_set = 0;                     // a match's weapon set index for the turret, 0..9
    // The beam the case draws between its two points while it is active;
    // the points count only with bit 0 of `point_flags`.
    std::uint8_t active = 0;
    std::uint32_t point_flags = 0;
    std::array<Vec3, 2> points{};
};

struct PropBlast {
    Vec3 centre{};
    float strength = 0;
    float force = 0;
    float radius = 0;
    std::uint8_t kind = 0;
    bool operator==(const PropBlast&) const = default;
};

struct Props {
    std::vector<ShotSwitch> shot_switches;
    std::vector<Prop> props;
    std::vector<GunCase> gun_cases;
    bool special_destroyed = false;

    // All three lists from the primary part's placements; empty without one.
    static Props build(const Level& level);

    // The per-tick pass, last prop first.
    std::vector<PropBlast> step(Channels& channels, std::uint32_t source);
    // A projectile's box between the two corners.
    std::vector<PropBlast> damage_in_box(Vec3 a, Vec3 b, std::uint16_t weapon, std::uint16_t hit_class, float damage,
                                         Channels& channels, std::uint32_t source);
    // None for an index past the end or a prop triggered before.
    std::optional<PropBlast> trigger(std::size_t index, Channels& channels, std::uint32_t source);
    // The per-tick shade walk over the props that are not done: a touched prop
    // darkens by 5, an untouched one lightens by 1; `touched` is cleared.
    void update_shade();
};

// The placement's world box: its entity's stored box corners (or, when no box
// is stored, its mesh's vertices) through the placement's transform. All zero
// when there is no entity or no point.
Box placement_bounds(const Level& level, std::size_t part, const Placement& placement);

struct SegmentHit {
    bool hit = false;
    float t = 0;  // entry parameter along the segment
};

// The segment against the box grown by 0.1 on every face.
SegmentHit segment_box_entry(Vec3 start, Vec3 end, const Box& box);

struct WallRecord {
    Vec3 a{};
    Vec3 b{};
    float h0 = 0;  // height above a
    float h1 = 0;  // height above b
};

// Where a move first crosses a wall in the horizontal plane, at that wall's
// first base height; none when it crosses none.
std::optional<Vec3> wall_crossing(std::span<const WallRecord> walls, Vec3 from, Vec3 to);

// The spread of a weapon held for a number of ticks. The growth term is cut
// to 16 signed bits, so long holds with a large growth wrap around.
float weapon_spread(float base, float growth, std::int32_t ticks_a, std::int32_t ticks_b, std::uint32_t weapon_flags,
                    std::uint8_t still);

struct Cylinder {
    float x = 0;
    float base = 0;  // y of the bottom
    float z = 0;
    float height = 0;
    float radius = 0;
};

SegmentHit segment_hits_cylinder(Vec3 start, Vec3 end, const Cylinder& cylinder);

Vec3 nearest_point_on_segment(Vec3 start, Vec3 end, Vec3 point);

// A prop as the player's view sees it for the hints: whether it is destroyed,
// its shape (a model of the world's shape map; none: the view passes it by),
// its world box, its kind and, for kind 10, the channel its hint waits for.
struct ViewProp {
    std::uint8_t destroyed = 0;
    std::optional<std::uint32_t> shape;
    Box box{};
    std::uint8_t kind = 0;
    std::uint8_t channel = 0;  // 0: none
    bool operator==(const ViewProp&) const = default;
};

}  // namespace gw::objects
