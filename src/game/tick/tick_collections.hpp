// The short lists the guard tick builds out of the guards and the level
// objects before it hands them to a pass: body segments for the hurt zones,
// capsules for the triggers, spots for the doors, the guards' neighbour
// points and the placed weapons. Each keeps its input's order.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "core/channels.hpp"
#include "core/console_math.hpp"
#include "game/shots/blasts.hpp"
#include "game/ai/guard_records.hpp"
#include "game/objects/breakables.hpp"
#include "game/objects/copter.hpp"
#include "game/objects/doors.hpp"
#include "game/objects/drone.hpp"
#include "game/script/scene.hpp"
#include "game/script/script_object.hpp"
#include "game/script/triggers.hpp"
#include "game/world/geometry.hpp"
#include "game/world/world_objects.hpp"

namespace gw::nav {
struct NavGraph;
}

namespace gw::ai {

using nav::NavGraph;
class GuardSetup;

struct GuardSegment {
    Vec3 foot;
    Vec3 head;
    bool operator==(const GuardSegment&) const = default;
};

// A player slot as the scene step lends it to the tick in multiplayer play.
struct SlotView {
    Vec3 position;  // the feet point
    Vec3 top;
    std::uint8_t guard_shape = 0;
    std::uint8_t active = 0;
    std::uint8_t slot_flag = 0;
};

// The guards in play and not dead: foot 1 below and head 0.8 above `pos`.
std::vector<GuardSegment> collect_guard_segments(std::span<const objects::Drone> guards);

// The guards in play, awake, not dead and with health left.
std::vector<objects::GuardSpot> collect_live_guard_points(std::span<const objects::Drone> guards);

// The active player slots as the bodies the triggers test: a guard-shaped
// slot stands like a guard, any other like the player's own body.
std::vector<script::TriggerProbe> collect_slot_capsules(std::span<const SlotView> slots);
// The bodies so far, then one per awake guard, which a trigger's character
// condition knows by the guard's character.
std::vector<script::TriggerProbe> append_guard_capsules(std::vector<script::TriggerProbe> capsules,
                                                        std::span<const objects::Drone> guards);

// The per-link lists of the navigation graph: one zeroed counter per link of
// each path.
std::vector<std::vector<std::uint16_t>> node_lists(const NavGraph& nav);

// The levels whose cel walk may look through doors (their worlds hold a cel graph).
bool cel_walk_sees_doors(std::uint32_t level_id);
// The shown guards in update order, each with its `seen` byte in the ally
// spot's flag; indices past the guard list are left out.
std::vector<objects::AllySpot> collect_shown_in_order(std::span<const std::uint64_t> update_order,
                                                      std::span<const objects::Drone> guards);

// Per navigation area, the first step of the way from it to the player's body;
// areas the guards do not use get no hint.
std::vector<NavHint> nav_flow_to_player(const NavGraph& nav, GuardSetup& setup, Vec3 body_pos,
                                        std::uint64_t ignore_mode, std::uint64_t ignore_object);

// The channels of the presence triggers whose volume and conditions hold this
// tick, in trigger order; a trigger whose gate channel is set is not tested.
// The caller sets them all afterwards, so no trigger sees another's result.
std::vector<std::uint8_t> collect_fired_trigger_channels(std::span<const script::Trigger> triggers,
                                                         const Channels& channels,
                                                         std::span<const script::TriggerProbe> probes,
                                                         std::span<const script::ShotTrace> traces);

// Per helicopter, the ids of the parts its character instance has bound.
std::vector<std::vector<std::uint32_t>> collect_heli_part_ids(std::span<const objects::Copter> copters,
                                                              std::span<const script::ScriptObject> players,
                                                              const script::ScriptScene& scene);

// Script object kinds the tick looks for in the scene's entity list.
inline constexpr std::uint8_t SCRIPT_ENTER_OBJECT = 0xEA;
inline constexpr std::uint8_t SCRIPT_PRESENCE_OBJECT = 0xEB;
inline constexpr std::uint8_t SCRIPT_BREAKABLE_OBJECT = 0x20;

// A volume object of the script, copied so the trigger step can outlive it.
struct ScriptObjectCopy {
    std::vector<std::uint32_t> values;  // its part ids, read as trigger parameters
    std::uint64_t index = 0;            // position in the entity list
    std::uint32_t id = 0;
    std::uint8_t kind = 0;  // 0xEA or 0xEB
    Mat4 matrix{};
    bool operator==(const ScriptObjectCopy&) const = default;
};

// The script's volume objects (kinds 0xEA and 0xEB), in entity order.
std::vector<ScriptObjectCopy> collect_script_ea_objects(std::span<const script::ScriptEntity> objects);
// Drops the script triggers whose object is no longer among the copies; the
// level's own triggers stay, all in their order.
void prune_object_triggers(std::vector<script::Trigger>& triggers, std::span<const ScriptObjectCopy> copies);

// The entity indices of the script's breakable objects (kind 0x20).
std::vector<std::uint64_t> collect_script_20_indices(std::span<const script::ScriptEntity> objects);
// Drops the breakables attached to a script object that is gone; the others stay in order.
void prune_object_breakables(std::vector<objects::Breakable>& breakables, std::span<const std::uint64_t> indices);

// A part drawn and collided with this frame.
using DynamicPartDraw = world::WorldObject;

// A part a script object asked to place this frame.
struct PendingPart {
    std::uint32_t model_id = 0;
    Mat4 matrix{};
};
// Moves script object `object`'s pending parts to `out`, keyed by their
// count within the object OR-ed with the object index shifted by 6.
void append_object_parts(std::vector<DynamicPartDraw>& out, std::vector<PendingPart>& pending, std::uint64_t object);

// What the frame's part list reads of one breakable: the part model a broken
// object shows (0 none), while `part_state` is 2, every frame or, with
// `frame_only`, only on `hit_frame`.
struct BreakablePart {
    Mat4 matrix{};
    std::uint32_t model_id = 0;
    std::uint32_t hit_frame = 0;
    std::uint8_t frame_only = 0;
    std::uint8_t part_state = 0;
};
// Bit 42 marks a breakable's part key.
inline constexpr std::uint64_t BREAKABLE_PART_KEY = std::uint64_t{1} << 42;
// The breakables (one entry each, in list order) that show their part model at
// `frame`, keyed by their index.
std::vector<DynamicPartDraw> collect_breakable_parts(std::span<const BreakablePart> breakables, std::uint32_t frame);

// A part placed into the frame's dynamic list.
struct PlacedPart {
    Mat4 matrix{};
    std::uint32_t part_flags = 0;  // 0x20: never solid; 0x10: solid unless the player is inside
    std::uint32_t part_id = 0;
};
inline constexpr std::uint32_t PART_NEVER_SOLID = 0x20;
inline constexpr std::uint32_t PART_YIELDS_TO_PLAYER = 0x10;
// Whether the part joins this frame's dynamic collision set: a part that
// yields to the player is left out while the point 0.9 above the player's
// body lies strictly inside the box of its placed shape.
bool dynamic_part_solid(const PlacedPart& part,
                        const std::unordered_map<std::uint32_t, std::vector<world::Triangle>>& shapes, Vec3 body_pos);

}  // namespace gw::ai
