// Cover points and AI points: which cover point a guard claims, which postures
// and moves it may use there, the action animation at the point, and the
// search for and walk to AI points. The walking is the route code's.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/console_math.hpp"
#include "core/rng.hpp"
#include "game/ai/cover_point.hpp"
#include "game/ai/states/states.hpp"
#include "game/ai/tick_refs.hpp"
#include "game/objects/drone.hpp"

namespace gw::ai {

// Move families 0..3 a guard may use at a point, and whether only the low pair counts.
struct CoverMoves {
    std::array<bool, 4> family{};
    bool low_only = false;  // bit #16, or the point lacks 0x08
    bool operator==(const CoverMoves&) const = default;
};

CoverMoves cover_moves(const objects::Drone& guard, const TickRefs& refs, std::uint32_t point_flags);

// 0: the guard cannot use the point; else the move kind 1, 2 or 3.
std::uint8_t cover_usable(const objects::Drone& guard, const TickRefs& refs, std::uint64_t point,
                          std::uint8_t move_hint, bool strict);

// Claims the best cover point of the guard's area and starts running to it.
bool claim_cover(objects::Drone& guard, const TickRefs& refs, bool strict);
// Claims the nearest usable cover point within 2.0.
bool claim_cover_nearby(objects::Drone& guard, const TickRefs& refs);

// Requests the animation of one action (kinds 1..7) at the held cover point.
bool cover_action(objects::Drone& guard, const TickRefs& refs, Rng& rng, std::uint8_t kind, DroneState then_state);

// The posture table's animation state for posture p, move kind v and column c.
std::uint16_t posture_anim(std::uint8_t posture, std::uint8_t move, std::uint8_t column);

// The candidates (two move families) that are allowed, in order.
std::vector<std::uint8_t> collect_cover_moves(std::array<std::uint8_t, 2> candidates,
                                              const std::array<bool, 4>& allowed);

bool go_to_ai_point(objects::Drone& guard, const TickRefs& refs);
bool seek_ai_point(objects::Drone& guard, const TickRefs& refs);
void begin_ai_point_search(objects::Drone& guard, const TickRefs& refs);

// An oriented box of the AI volumes.
struct AiBox {
    std::array<Vec3, 3> axes;
    Vec3 centre;
    std::array<float, 3> half{};
    std::uint16_t id = 0;
};
struct BoxHit {
    std::uint16_t id = 0;
    float t = 0.0f;
    bool operator==(const BoxHit&) const = default;
};
// The first box (in order) that the segment start + t·dir, t in [0, 1], enters.
std::optional<BoxHit> box_segment_hit(Vec3 start, Vec3 dir, std::span<const AiBox> boxes);

}  // namespace gw::ai
