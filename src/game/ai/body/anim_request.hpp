// A guard body's current animation: table requests with their fallback chain,
// the stack of fading layers, direct plays of a resource, the per-tick step of
// a pending animation-state request, and the root-motion track of the
// animation that plays.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/console_math.hpp"
#include "formats/exe/drone.hpp"
#include "game/ai/tick_refs.hpp"
#include "game/objects/drone.hpp"

namespace gw::ai {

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
bool request_anim_blend(objects::Drone& guard, const TickRefs& refs, std::uint16_t anim, std::uint16_t blend);

// Snapshots the current animation as the newest fading layer.
void push_blend(objects::Drone& guard, const TickRefs& refs, std::uint16_t blend, bool bake_turn);

// Plays a resource directly, outside the tables, with its own already-reached
// request completing with message 5.
void play_anim_resource(objects::Drone& guard, const TickRefs& refs, std::uint32_t resource, std::uint16_t state,
                        std::uint16_t next, std::uint8_t then_state);

struct AnimStepResult {
    bool completed = false;
    std::uint8_t state = 0;
    std::uint8_t message = 0;
    bool operator==(const AnimStepResult&) const = default;
};
AnimStepResult anim_state_step(objects::Drone& guard, const TickRefs& refs);

struct RootTrack {
    std::uint32_t key = 0;
    float time = 0.0f;
    bool operator==(const RootTrack&) const = default;
};
std::optional<RootTrack> root_track_at(const objects::Drone& guard, const TickRefs& refs);
std::optional<Vec3> root_offset(const objects::Drone& guard, const TickRefs& refs);
std::optional<Vec3> sample_root_motion(const objects::Drone& guard, const TickRefs& refs, std::uint32_t frame);
// The root position of any animation resource at frame position `frame`, as a
// guard of `character` playing it would sample it; none without the track.
std::optional<Vec3> resource_root_at(const TickRefs& refs, std::uint32_t resource, std::uint32_t character,
                                     float frame);

}  // namespace gw::ai
