// What the player's use action and some shots act on: use objects, wall
// switches and the script characters that accept a use, with the reach test
// that every use scan shares (a sphere, then for objects with a collision model
// the user's point against the model's triangles in the object's own frame).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "core/channels.hpp"
#include "core/console_math.hpp"
#include "formats/level/level.hpp"
#include "game/world/geometry.hpp"

namespace gw::world {
class World;
}

namespace gw::objects {

// Model triangles in model coordinates, looked up by model id only.
using ShapeTriangles = std::unordered_map<std::uint32_t, std::vector<world::Triangle>>;

struct UseObject {
    std::uint32_t has_shape = 0;  // 1: the map object has collision data and `model_id` is meaningful
    std::uint32_t model_id = 0;
    Vec3 position;
    float radius = 0.0f;
    Vec3 centre;
    Mat4 pick_transform{};
    std::uint32_t pick_model_id = 0;
    Mat4 transform{};
    std::uint32_t object_flags = 0;
    std::uint16_t message = 0;  // queued when the object fires; 0 queues nothing
    bool shootable = false;
    std::uint8_t channel = 0;  // set to 1 when the object fires; 0 none
    std::uint8_t usable = 0;   // 0: the use action passes the object by
    std::uint8_t state = 0;    // USE_READY, USE_TRIGGERED or USE_DONE
};

inline constexpr std::uint8_t USE_READY = 0, USE_TRIGGERED = 1, USE_DONE = 2;

struct UseSwitch {
    std::optional<std::uint64_t> character;  // index in the script characters when linked
    std::uint64_t placement = 0;
    Vec3 position;
    std::uint32_t slot = 0;
    std::uint16_t hold_time = 0;  // ticks; 0: the switch stays where it is put
    std::uint16_t hold_count = 0;
    bool once = false;  // works only while the use count is 0
    std::uint8_t channel = 0;
    std::uint8_t disable_channel = 0;
    std::uint8_t rest_value = 0;
    std::uint8_t last_value = 0;
    std::uint8_t use_count = 0;  // saturates at 255
};

// One reach shape of a script character.
struct HitShape {
    Vec3 centre;
    float radius = 0.0f;
    Vec3 facing_direction;
    Vec3 facing_point;
    std::uint32_t model_id = 0;
    Mat4 transform{};
};

struct CharacterSlot {
    std::int64_t animation = -1;  // -1: none
    float timer = 0.0f;
};

// A character instance of the cut-scene player and the level script: what the
// level objects place, hide and use.
struct CharacterInstance {
    static constexpr std::uint32_t USABLE = 4;        // the use action may hit it
    static constexpr std::uint32_t NEEDS_SECOND = 1;  // and only while the second channel is set

    std::uint64_t placement_index = 0;
    std::uint32_t model_id = 0;
    std::uint32_t flags = 0;  // 0x40 script object, 8 switch or item, 0x00080008 helicopter
    Mat4 transform{};
    Mat4 previous_transform{};
    std::array<std::optional<std::uint64_t>, 2> index_slots{};
    std::vector<std::uint32_t> list;
    std::array<float, 4> value{1.0f, 0.0f, 0.0f, 0.0f};
    bool hidden = false;

    std::uint32_t use_flags = 0;
    std::uint16_t first_channel = 0;
    std::uint16_t second_channel = 0;
    std::uint8_t used = 0;
    std::uint8_t hit = 0;
    std::uint32_t slot = 0;  // 0 or 1; any other value has no animation reference
    std::array<CharacterSlot, 2> slots{};
    std::vector<HitShape> hit_shapes;

    // The current slot when it holds an animation reference.
    CharacterSlot* animated_slot();
    const CharacterSlot* animated_slot() const;
    // Hit byte set, and the current slot's timer back to 0 when it animates.
    void mark_hit();
};

using NisActors = std::vector<CharacterInstance>;

// A shot segment of the frame.
struct SegmentRecord {
    static constexpr std::uint16_t USE_SHOT = 88;  // the kind that triggers shootable use objects
    Vec3 start, end;
    std::uint16_t kind = 0;
};

// The reach shape of one placement; all zero for a placement that is not there.
struct UsePick {
    Mat4 transform{};
    Vec3 centre;
    float radius = 0.0f;
    std::uint32_t model_id = 0;
};

struct UsePicks {
    std::vector<UsePick> watcher_picks, monitor_picks, prop_picks;

    static UsePicks build(const Level& level, std::size_t part, std::span<const std::uint64_t> watchers,
                          std::span<const std::uint64_t> monitors, std::span<const std::uint64_t> props);
};

UsePick use_pick_shape(const Level& level, std::size_t part, const Placement& placement);

// The pick of each indexed placement of the part, in index order; an index
// past the placement list keeps its place as an all-zero pick.
std::vector<UsePick> collect_use_picks(const Level& level, std::size_t part, std::span<const std::uint64_t> indices);

// Walks `shapes` from `at` and stops after the first one that the use action
// reaches: `viewer` in front of its facing plane, `point` inside its sphere
// grown by one and, when `models` holds its model, near the model. `at` is
// left after that shape (or at the end); false when none was reached.
bool any_use_object_hit(std::span<const HitShape> shapes, std::size_t& at, Vec3 viewer, Vec3 point,
                        const ShapeTriangles& models);

struct UseObjects {
    std::vector<UseObject> use_objects;
    std::vector<UseSwitch> switches;
    std::vector<std::uint16_t> events;  // messages of objects that fired; emptied by the guards' tick

    // Completes the use objects from the primary part's kind-0x35 placements
    // and their map objects.
    void build(const Level& level, std::size_t primary_part);

    // Shots and firing, and the switches following their channels.
    void tick(std::span<const SegmentRecord> segments, std::span<CharacterInstance> characters, Channels& channels,
              std::uint32_t frame);

    // The use action at point + offset; true when anything was used or toggled.
    bool use_step(std::span<CharacterInstance> characters, Channels& channels, Vec3 point, Vec3 offset,
                  std::uint32_t frame, const ShapeTriangles& shapes, Vec3 viewer);

    // The aimed-at object is ready and within `radius` of the player (equal counts).
    bool in_reach(std::optional<std::uint64_t> index, Vec3 player, float radius) const;

private:
    void fire(UseObject& object, Channels& channels, std::uint32_t frame);
    bool switch_ready(const UseSwitch& s, std::span<const CharacterInstance> characters,
                      const Channels& channels) const;
    void toggle(UseSwitch& s, std::span<CharacterInstance> characters, Channels& channels, std::uint32_t frame);
};

// The use objects and wall switches of a placement list, in placement order.
UseObjects build_use_object_lists(std::span<const Placement> placements);

bool point_hits_model(Vec3 point, const Mat4& transform, std::span<const world::Triangle> triangles);
// The inverse `point_hits_model` takes the point back through: the rotation
// part by cofactors (all zero when its determinant is within 1e-12 of 0), and
// the translation through it.
Mat4 model_frame_inverse(const Mat4& transform);
bool object_in_reach(const world::World& world, Vec3 point, Vec3 centre, float radius, const Mat4& transform,
                     std::uint32_t model_id);
bool segment_near_point(Vec3 start, Vec3 end, Vec3 point, float radius);

}  // namespace gw::objects
