// The level's doors: records built from the door placements, and each tick
// their channels, locks, automatic closing, motion along their key paths,
// contacts with actors and group moves. Door sounds leave as requests.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/channels.hpp"
#include "core/console_math.hpp"
#include "formats/level/level.hpp"
#include "game/objects/key_path.hpp"
#include "game/world/geometry.hpp"

namespace gw::world {
class World;
}

namespace gw::objects {

struct UsePick;

// DoorState: one bit each, so that tests can combine them.
inline constexpr std::uint16_t DOOR_CLOSED = 2;
inline constexpr std::uint16_t DOOR_OPEN = 4;
inline constexpr std::uint16_t DOOR_OPENING = 8;
inline constexpr std::uint16_t DOOR_CLOSING = 16;
inline constexpr std::uint16_t DOOR_SHUT = DOOR_CLOSED | DOOR_CLOSING;     // 0x12
inline constexpr std::uint16_t DOOR_OPENED = DOOR_OPEN | DOOR_OPENING;     // 0x0C
inline constexpr std::uint16_t DOOR_MOVING = DOOR_OPENING | DOOR_CLOSING;  // 0x18

// Door flag bits.
inline constexpr std::uint16_t DOOR_SPLINE = 0x01;
inline constexpr std::uint16_t DOOR_STARTS_OPEN = 0x04;
inline constexpr std::uint16_t DOOR_BUSY = 0x10;
inline constexpr std::uint16_t DOOR_KEEP_OPEN = 0x20;

inline constexpr std::uint16_t NO_SOUND = 0xFFFF;
inline constexpr std::uint32_t TEXT_DOOR_UNLOCKED = 0x2000003;
inline constexpr std::uint32_t TEXT_DOOR_FIRST_TOUCH = 0x200000B;
inline constexpr float DOOR_MESSAGE_TICKS = 180.0f;

struct Door {
    std::optional<KeyPath> path;
    std::uint64_t placement = 0;
    Mat4 transform{};
    Mat4 ref_inverse{};  // all zero when the reference sample yields nothing
    Vec3 sph_pos;
    float sph_r = 0.0f;
    float pos01 = 0.0f;
    float speed = 0.0f;
    float dir = 0.0f;
    float swing = 0.0f;
    Vec3 pos;
    Vec3 local_centre;
    std::uint32_t glist = 0;
    std::uint32_t object_flags = 0;
    std::uint16_t kind = 0;
    std::uint16_t grp = 0;
    std::uint16_t ch_open = 0;
    std::uint16_t ch_lock = 0;
    std::uint16_t snd_open = NO_SOUND;
    std::uint16_t snd_close = NO_SOUND;
    std::uint16_t snd_locked = NO_SOUND;
    std::uint16_t flags = 0;
    std::uint16_t last_key = 0;
    std::uint16_t state = DOOR_CLOSED;
    std::uint16_t cooldown = 0;
    std::uint16_t open_timer = 0;
    bool near_open = false;
    bool touched = false;
    bool passable = false;
    std::uint8_t appr = 0;
    std::uint8_t locked = 0;
    std::optional<std::uint32_t> use_pick;  // index of its use-pick; none: the player cannot use it
    Vec3 use_point;
    std::uint8_t touch_open = 0;    // 1: it opens when the player bumps into it
    std::uint32_t touch_shape = 0;  // 0: no touch shape
    Vec3 touch_point;
    std::uint8_t portal_door = 0;  // nonzero: the door closes the cel portals its sphere centre stands in (every built door)
};

struct DoorMessage {
    std::uint32_t text_id = 0;
    float duration = 0.0f;  // ticks
    bool operator==(const DoorMessage&) const = default;
};

struct DoorContact {
    Vec3 position;
    std::uint8_t touch = 0;
    std::uint8_t push = 0;
};

struct DoorSound {
    std::uint16_t id = 0;
    Vec3 position;
    bool operator==(const DoorSound&) const = default;
};

// An actor as Doors::step sees it: its sweep of the tick and its capsule.
struct DoorActor {
    Vec3 sweep_start, sweep_end;
    float sweep_radius = 0.0f;
    Vec3 top, bottom;
    float capsule_radius = 0.0f;
    Vec3 position;
    std::uint8_t touch = 0;  // the player: always counts
    std::uint8_t push = 0;   // a guard that pushes doors open
};

// An actor for the proximity tests; the first one is the player.
struct NearActor {
    Vec3 position;
    float radius = 0.0f;
    std::uint8_t ignore = 0;
};

// Whether an actor's capsule touches a door's shape: the bodies' capsule push
// run over the triangles in order on a copy of the capsule that moves with
// each push (radius `radius`, margin `margin`). The game passes
// `CapsulePushShapeTest`; tests may pass simpler stand-ins.
class DoorShapeTest {
public:
    virtual ~DoorShapeTest() = default;
    virtual bool touches(std::span<const world::Triangle> triangles, Vec3 top, Vec3 bottom, float radius,
                         float margin) const = 0;
};

// The shape test of the running game: the bodies' capsule push with material
// byte 0, `wall_skip` off and the origin as reference point. Every triangle is
// pushed, even after a touch, so the push switches see what the bodies see.
class CapsulePushShapeTest final : public DoorShapeTest {
public:
    bool touches(std::span<const world::Triangle> triangles, Vec3 top, Vec3 bottom, float radius,
                 float margin) const override;
};

// The world's model triangles (model coordinates, by model id; looked up by id
// only) and the test that runs against them.
using ModelTriangles = std::unordered_map<std::uint32_t, std::vector<world::Triangle>>;
struct DoorShapes {
    const ModelTriangles& models;
    const DoorShapeTest& test;
};

class Doors {
public:
    std::vector<Door> doors;
    std::vector<DoorMessage> messages;
    std::vector<std::vector<DoorContact>> contacts;
    std::array<std::uint8_t, 256> prev_channels{};
    std::array<std::uint8_t, 256> cur_channels{};
    std::array<std::uint16_t, 101> group_state{};

    // The doors of the primary part's placements, in placement order.
    static Doors build(std::span<const Placement> placements,
                       std::span<const std::vector<std::uint8_t>> key_path_blocks, const Level& level,
                       std::size_t primary_part);
    // Sets the open channel of every door that starts open, so the channel agrees with it.
    void set_open_channels(Channels& channels, std::uint32_t frame) const;

    // The tick's first two steps: the channel snapshots and the group states.
    void snapshot_channels(const Channels& channels);
    void reset_group_state() { group_state.fill(0); }

    void set_state(std::size_t d, std::uint16_t next, Channels& channels, std::uint32_t frame,
                   std::vector<DoorSound>& sounds);
    bool react(std::size_t d, std::optional<Vec3> opener, bool respect_lock, Channels& channels, std::uint32_t frame,
               std::vector<DoorSound>& sounds);
    std::vector<DoorSound> tick_door(std::size_t d, Channels& channels, std::span<const NearActor> near,
                                     std::uint32_t frame);
    std::vector<DoorSound> step(std::span<const DoorActor> actors, Channels& channels, std::uint32_t frame,
                                std::optional<DoorShapes> shapes);
    void sync_groups();
    std::vector<DoorSound> near_open_pass(std::span<const NearActor> near, Channels& channels, std::uint32_t frame);
    // The player's use action at point + offset and bumping into doors at
    // `point`: the sounds of the doors that reacted, and how many did.
    std::pair<std::vector<DoorSound>, std::uint32_t> actor_pass(Vec3 point, Vec3 offset, Channels& channels,
                                                                std::uint32_t frame, std::span<const UsePick> picks,
                                                                const world::World& world);
    std::pair<bool, std::uint32_t> first_touch(std::size_t d, bool suppress, const Channels& channels);

    // The GW_DOORLOG tables; the switch is read at every call.
    void log_setup(const ModelTriangles* models, std::FILE* out = stderr) const;
    void log_table(std::span<const NearActor> near, std::uint32_t frame, std::FILE* out = stderr) const;

private:
    void open_away(Door& door, float lzr, std::size_t d, Channels& channels, std::uint32_t frame,
                   std::vector<DoorSound>& sounds);
    void arrive(Door& door, std::uint16_t next, Channels& channels, std::uint32_t frame);

    // Per call of step: each door's world-space shape, looked up at most once.
    std::vector<std::uint8_t> shape_known_;
    std::vector<std::vector<world::Triangle>> shape_;
};

// The indices of the door placements, in order.
std::vector<std::size_t> door_placement_indices(std::span<const Placement> placements);

// The use key's side of a door. A door is usable when it has a use pick (its
// use word) and flag bit 2 (0x04) is set.
inline constexpr std::uint16_t DOOR_USE_KEY_BIT = 0x04;
bool door_usable(const Door& door);
// Where the door stands now: its transform, which the door step keeps current
// along its key path.
Mat4 door_world_transform(const Door& door);
// The use key reaches the door from `point`: within its bounding sphere grown
// by one and, when the world holds the door's model, at the model.
bool door_in_reach(const world::World& world, Vec3 point, const Door& door, const Mat4& transform);
// A use request on a usable door: it is marked opening and its open channel
// set to 1 at `frame`. False (nothing changed) for a door that is not usable.
bool door_open_request(Door& door, Channels& channels, std::uint32_t frame);

}  // namespace gw::objects
