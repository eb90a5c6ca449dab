// The control list: every tick the guards and the level objects that react to
// them are merged into one list, sorted by key and stepped in that order. The
// order decides who draws from the level's random generator first and who sees
// whose results within the tick, so replays depend on it bit for bit.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/console_math.hpp"
#include "game/ai/senses/noise.hpp"
#include "game/tick/tick.hpp"
#include "game/objects/doors.hpp"
#include "game/objects/drones.hpp"
#include "game/objects/path_objects.hpp"
#include "game/objects/searchlights.hpp"

namespace gw::world {
class World;
}

namespace gw::ai {

// Kinds in gathering order; among equal keys the smaller kind steps first.
enum class ControlKind : std::uint8_t {
    Guard = 0,
    Trigger = 1,
    Spawner = 2,
    Searchlight = 3,
    Door = 4,
    ScriptObject = 5,
    PathObject = 6,
    RigidBody = 7,
};

// A guard's key: the complement of its spawn order when a spawner brought it
// into play (so spawned guards come first, the earliest first), else its
// placement number.
constexpr std::uint64_t guard_control_key(std::uint32_t spawn_order, std::uint64_t control_key) {
    return spawn_order != 0 ? ~std::uint64_t{spawn_order} : control_key;
}

// Larger keys first; equal keys by kind; equal (key, kind) pairs keep their
// gathering order.
void sort_control_list(std::vector<ControlEntry>& list);

struct DueMessage {
    std::uint64_t guard = 0;
    std::uint8_t message = 0;
    bool operator==(const DueMessage&) const = default;
};

// Whether a message due at `due` is due at tick `frame`. The two are compared
// as signed 32-bit values: a negative delay sent near the start of a level
// gives a due tick just below 2^32, which as an unsigned number would hold
// the message back for 2^32 ticks instead of delivering it at once.
constexpr bool message_due(std::uint32_t due, std::uint32_t frame) {
    return static_cast<std::int32_t>(due) <= static_cast<std::int32_t>(frame);
}

// Removes the messages due at `frame` from `pending`, in list order; the others
// keep their order.
std::vector<DueMessage> take_due_messages(std::vector<DelayedMessage>& pending, std::uint32_t frame);

// The control list of this tick before sorting: the guards in play, then the
// triggers, the level objects, the spawners and the running script objects,
// each list in its own order (the sort breaks ties between lists by kind).
std::vector<ControlEntry> collect_object_keys(const Drones& d);

// The level objects' rows of the list, in kind order: searchlight heads,
// doors, path rotators and rigid bodies, each list in its own order.
void gather_object_entries(const objects::Drones& drones, std::vector<ControlEntry>& out);

// What the object steps of the loop take from the tick.
struct ObjectStepInputs {
    const world::World* world = nullptr;  // null: the objects that need it do not step
    const std::vector<SoundRow>* sound_table = nullptr;  // null: the level has none
    std::span<const objects::NearActor> actors;          // the frame's actor spheres
    objects::SearchlightViewer viewer;
    std::span<const objects::SearchlightShot> shots;
    objects::RotatorTarget target;
    bool camera_shown = false;  // some script entity is a camera
    std::uint32_t frame = 0;
};

// What the object steps leave for the rest of the tick.
struct ObjectStepOutputs {
    std::vector<Noise>& noises;  // what the guards may hear
    std::vector<RigidBodySound>& rigid_body_sounds;
    static constexpr std::size_t RIGID_BODY_SOUNDS = 256;
};

// A searchlight that lights sparks this tick where its beam meets something.
struct SparkSource {
    std::uint8_t state = 0;  // 1: a head, the part the control list steps
    std::uint8_t beam = 0;   // 2: the beam has a hit point
    std::uint8_t hit = 0;    // 1: the hit point holds
    std::uint32_t phase = 0;
    Vec3 point;
};

// The points that spark at tick `frame`: every source that is on with a valid
// beam hit, on every seventh tick of its own phase (the sum wraps at 2^32).
std::vector<Vec3> spark_points(std::span<const SparkSource> sources, std::uint32_t frame);

void step_searchlight(objects::Drones& drones, std::size_t index, const ObjectStepInputs& in, ObjectStepOutputs& out);
void step_door(objects::Drones& drones, std::size_t index, const ObjectStepInputs& in, ObjectStepOutputs& out);
void step_path_object(objects::Drones& drones, std::size_t index, const ObjectStepInputs& in, ObjectStepOutputs& out);
void step_rigid_body(objects::Drones& drones, std::size_t index, const ObjectStepInputs& in, ObjectStepOutputs& out);

}  // namespace gw::ai
