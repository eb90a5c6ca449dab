// The level's triggers: volumes that notice the player, guards and shots,
// logic gates over other channels, sequence locks, copiers, used switches and
// counters. Every trigger writes its result into one trigger channel; doors,
// scripts, missions and spawners watch those channels.
//
// Built once per level from the trigger placements of the primary part; the
// guard tick steps them (presence triggers every tick, the others through the
// control list) and applies the player's use requests to them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/channels.hpp"
#include "core/console_math.hpp"
#include "formats/level/records.hpp"
#include "game/objects/key_path.hpp"
#include "game/world/geometry.hpp"
#include "game/world/planes.hpp"

namespace gw {
struct Level;
}

namespace gw::script {

// Flag bits of a trigger (types 1 and 2, and the use action).
inline constexpr std::uint32_t TRIGGER_NEEDS_CONDITION = 1;
inline constexpr std::uint32_t TRIGGER_SHOT_MODE = 2;
inline constexpr std::uint32_t TRIGGER_USABLE = 4;
inline constexpr std::uint32_t TRIGGER_PLAYER = 8;
inline constexpr std::uint32_t TRIGGER_GUARDS = 16;

// Trigger types (the byte the step dispatches on).
inline constexpr std::uint8_t TRIGGER_ENTER = 1;
inline constexpr std::uint8_t TRIGGER_PRESENCE = 2;
inline constexpr std::uint8_t TRIGGER_ALL = 3;
inline constexpr std::uint8_t TRIGGER_SEQUENCE = 4;
inline constexpr std::uint8_t TRIGGER_COPY = 5;
inline constexpr std::uint8_t TRIGGER_SWITCH = 10;
inline constexpr std::uint8_t TRIGGER_ANY = 12;
inline constexpr std::uint8_t TRIGGER_COUNTER = 13;

// Ticks a refused switch waits before it asks for its message again.
inline constexpr std::uint16_t SWITCH_REFUSAL_TICKS = 180;

// A trigger that rides a keyed path.
struct TriggerMover {
    objects::KeyPath keys;
    std::vector<world::Triangle> base_triangles;  // in the moving object's own space
    std::vector<world::Plane> base_planes;        // one per base triangle
    Mat4 placement{};                             // the current placement along the path
    float step = 0.0f;                            // key positions per tick
    float position = 0.0f;
    std::uint16_t last_key = 0;
};

// An actor's segment of the frame as the volume test sees it.
struct TriggerProbe {
    Vec3 from, to;
    float radius = 0.0f;
    std::int32_t id = 0;  // -2 the player's swept probe, -1 anonymous, else a guard's character (0 the player)
    std::uint8_t is_guard = 0;
    std::uint8_t inside_ok = 0;   // both ends inside the box of a small volume count as a hit
    std::uint8_t sweep_only = 0;  // only triggers with `sweep_test` can be hit
    bool operator==(const TriggerProbe&) const = default;
};

inline constexpr std::int32_t PROBE_PLAYER_SWEPT = -2;
inline constexpr std::int32_t PROBE_ANONYMOUS = -1;

// One shot of the previous tick.
struct ShotTrace {
    Vec3 from, to;
    std::uint16_t weapon = 0;  // the weapon kind of the firing weapon's record
};

struct ChannelWrite {
    std::uint8_t channel = 0;
    std::uint8_t value = 0;
    bool operator==(const ChannelWrite&) const = default;
};

// What the player's use of a trigger asks for; the use action itself changes nothing.
struct TriggerUse {
    std::vector<ChannelWrite> changes;  // set in order
    std::uint8_t show_message = 0;
    std::uint32_t message = 0;
};

struct Trigger {
    std::uint64_t origin = 0;      // 0 built from the level, 1 added by the level script
    std::uint64_t script_key = 0;  // the script's key of an origin-1 trigger
    std::vector<std::uint32_t> list;
    std::vector<world::Triangle> triangles;
    std::vector<world::Plane> planes;  // entry i belongs to triangle i; may be shorter
    std::uint64_t placement_index = 0;
    std::optional<TriggerMover> mover;
    std::uint32_t flags = 0;
    Vec3 bounds_min = world::empty_box_min();
    Vec3 bounds_max = world::empty_box_max();
    std::uint32_t message = 0;  // text id of a used switch
    std::uint32_t value = 0;    // a counter's payload
    std::uint16_t cooldown = 0;
    std::uint8_t block_attach = 0;
    std::uint8_t once = 0;
    std::uint8_t sweep_test = 0;
    std::uint8_t flat_player_test = 0;
    std::uint8_t done = 0;
    std::uint8_t consumed = 0;
    std::uint8_t message_request = 0;
    std::uint8_t type = 0;
    std::uint8_t channel = 0;
    std::uint8_t block_channel = 0;
    std::uint8_t condition_channel = 0;
    std::uint8_t use_channel = 0;
    std::uint8_t need_channel = 0;
    std::uint8_t on_channel = 0;
    std::uint8_t off_channel = 0;
    // The trigger's drawn marker, shown in the second vision mode: its id, and
    // whether it is hidden outright or while its hide channel is set (that
    // channel counts only with `channel_gate`). The mover's placement places it.
    std::uint32_t id = 0;
    std::uint8_t hidden = 0;
    std::uint8_t hide_channel = 0;
    std::uint8_t channel_gate = 0;

    // The trigger that a volume actor of the level script becomes, before its
    // owner is set: type 1 or 2, its part ids read as the parameters; none when
    // parameter 0 is 125. Missing parameters read as 0.
    static std::optional<Trigger> from_script_actor(std::uint64_t placement_index, std::uint8_t type,
                                                    std::span<const std::uint32_t> parameters,
                                                    std::vector<world::Triangle> triangles);

    // Replaces the triangles, the box over every corner and the planes (the
    // computed plane of every triangle).
    void set_triangles(std::vector<world::Triangle> new_triangles);
    // One tick along the mover's path and the volume placed there; nothing without a mover.
    void refresh_mover();
    bool is_satisfied(const Channels& channels, std::span<const TriggerProbe> probes,
                      std::span<const ShotTrace> traces) const;
    // One control-list step (every type but presence).
    void step(Channels& channels, std::span<const TriggerProbe> probes, std::span<const ShotTrace> traces,
              std::uint32_t frame);
    TriggerUse use_action(const Channels& channels) const;

    // True when the block channel is non-zero and set.
    bool blocked(const Channels& channels) const { return block_channel != 0 && channels.is_set(block_channel); }
};

// The computed plane of a triangle; all zeros when it has (nearly) no area.
world::Plane triangle_plane(const world::Triangle& triangle);

// True when the probe touches the trigger's volume.
bool trigger_volume_hit(const Trigger& trigger, const TriggerProbe& probe);

// The triggers of the level's primary part, in placement order.
std::vector<Trigger> build_triggers(const Level& level);

// --- Collection routines of the build ----------------------------------------

// A collision face of the trigger's object: corners, then its stored plane.
struct TriggerFace {
    world::Triangle corners;
    Vec3 normal;
    float d = 0.0f;
};

// Every corner placed by `m`; normal and d copied unchanged.
std::vector<TriggerFace> transform_trigger_faces(std::vector<TriggerFace> faces, const Mat4& m);
// Every face's plane turned and moved by `m` (`world::transform_planes`); a
// face that is not finite comes back as it was.
std::vector<world::Plane> trigger_face_planes(std::span<const TriggerFace> faces, const Mat4& m);
// For each index first..last (inclusive, ascending): the value of the first
// pair with that key, or 0.
std::vector<std::uint32_t> collect_pair_values(std::span<const PlacementParam> pairs, std::uint32_t first,
                                               std::uint32_t last);
std::vector<std::uint32_t> collect_pair_values_then(std::span<const PlacementParam> pairs, std::uint32_t first,
                                                    std::uint32_t last, std::optional<std::uint32_t> extra);
// The probes (in order) that touch the trigger's volume.
std::vector<const TriggerProbe*> collect_volume_hits(std::span<const TriggerProbe> probes, const Trigger& trigger);

}  // namespace gw::script
