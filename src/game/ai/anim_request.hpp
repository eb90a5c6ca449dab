// A guard body's current animation: table requests with their fallback chain,
// the stack of fading layers, direct plays of a resource, the per-tick step of
// a pending animation-state request, and the root-motion track of the
// animation that plays.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <vector>

#include "core/console_math.hpp"
#include "formats/exe/drone.hpp"
#include "game/objects/drone.hpp"
#include "game/world/anim_layers.hpp"

namespace gw::ai {

// What the guard code reads of a character record.
struct GuardCharacter {
    std::uint8_t skeleton_key = 0;
    std::uint8_t root_filter = 0;  // 0: no filter; else the channel count of blocks to pass over
};
using CharacterMap = std::map<std::uint32_t, GuardCharacter>;

// One posed bone of a guard's skeleton.
struct PosedBone {
    std::uint32_t index = 0;
    Vec3 position;
    Quat rotation;
};

// Poses a guard's skeleton at its current animation; none when it cannot.
class BodyPoser {
public:
    virtual ~BodyPoser() = default;
    virtual std::optional<std::vector<PosedBone>> pose_bones(const objects::Drone& guard) const = 0;
};

// The level's read-only data that the body animation code reads.
struct AnimRefs {
    const DroneAnimTables* tables = nullptr;
    const world::SequenceTables* records = nullptr;  // animation resource -> its records
    const world::AnimationTable* blocks = nullptr;   // track key -> channel block
    const CharacterMap* characters = nullptr;
    const BodyPoser* poser = nullptr;  // none: a baked turn has yaw 0
    std::uint32_t level_id = 0;
    std::FILE* log = stderr;  // the switched diagnostics go here
};

// One decoded entry of the animation info table; all zero beyond the table.
struct AnimInfo {
    std::uint32_t flags = 0;
    std::uint16_t state = 0;
    std::uint16_t next = 0;
    std::uint8_t kind = 0;
    std::uint8_t next_blend = 0;
    std::uint8_t random_variant = 0;
    float rate = 0.0f;
};
AnimInfo anim_info(const DroneAnimTables& tables, std::uint32_t anim);

// The class row's resource number for `weapon_class`, falling back to class 0;
// 0 when the row is missing or names nothing for the guard.
std::uint16_t anim_class_value(const DroneAnimTables& tables, std::uint32_t anim, std::uint16_t weapon_class);

inline constexpr std::uint32_t ANIM_RESOURCE_BASE = 0x6000000;
inline constexpr std::uint32_t TRACK_KEY_BASE = 0x4000000;
inline constexpr std::size_t MAX_BLEND_LAYERS = 31;
inline constexpr int MAX_ANIM_CANDIDATES = 8;

// Plays `anim`, or the first playable animation of its fallback chain, fading
// over `blend` frames; true when one started. The candidate fields are written
// for every candidate tried, also when none plays.
bool request_anim_blend(objects::Drone& guard, const AnimRefs& refs, std::uint16_t anim, std::uint16_t blend);

// Snapshots the current animation as the newest fading layer.
void push_blend(objects::Drone& guard, const AnimRefs& refs, std::uint16_t blend, bool bake_turn);

// Plays a resource directly, outside the tables, with its own already-reached
// request completing with message 5.
void play_anim_resource(objects::Drone& guard, const AnimRefs& refs, std::uint32_t resource, std::uint16_t state,
                        std::uint16_t next, std::uint8_t then_state);

struct AnimStepResult {
    bool completed = false;
    std::uint8_t state = 0;
    std::uint8_t message = 0;
    bool operator==(const AnimStepResult&) const = default;
};
AnimStepResult anim_state_step(objects::Drone& guard, const AnimRefs& refs);

struct RootTrack {
    std::uint32_t key = 0;
    float time = 0.0f;
    bool operator==(const RootTrack&) const = default;
};
std::optional<RootTrack> root_track_at(const objects::Drone& guard, const AnimRefs& refs);
std::optional<Vec3> root_offset(const objects::Drone& guard, const AnimRefs& refs);
std::optional<Vec3> sample_root_motion(const objects::Drone& guard, const AnimRefs& refs, std::uint32_t frame);

}  // namespace gw::ai
