// The gun-case pass of the shared passes: each case sees its targets, runs
// the turret step, poses its script objects and raises events that the pass
// then carries out (shots, sparks, blasts, the fold back into a pick-up).
#pragma once

#include <cstdint>
#include <vector>

#include "core/console_math.hpp"
#include "core/rng.hpp"
#include "game/shots/shot_state.hpp"
#include "game/shots/turrets.hpp"
#include "game/objects/particles.hpp"
#include "game/world/rigid_bodies.hpp"

namespace gw::ai {

inline constexpr std::uint32_t CASE_TARGET_FLAGS = 0x72F;
inline constexpr std::uint16_t CASE_WEAPON = 96;
inline constexpr std::uint32_t PLAYER_TARGET = 0xFFFFFFFFu;

// One event of the frame's case-event list, by the case's index before the
// removed cases were deleted.
struct CaseEvent {
    std::size_t gun_case = 0;
    TurretEvent event;
    bool operator==(const CaseEvent&) const = default;
};

// The step's input from the tick's remote-control bytes: the stick as signed
// bytes, the release byte, the player present while alive.
TurretInput gun_case_input(const Channels* channels, std::uint8_t mode, const std::array<std::uint8_t, 3>& bytes,
                           std::uint32_t frame, bool player_alive);

// The step the pass runs per case; tests swap in a scripted one.
using CaseStep = void (*)(Turret&, const TurretInput&, Rng&, std::vector<TurretEvent>&);

// The pass with a given step; `gun_case_pass` runs `turret_step`.
std::vector<CaseEvent> gun_case_pass_with(ShotState& d, const TickArgs& a, CaseStep step);

struct ShotState;
struct TickArgs;

// Its pass slot in the guard tick (tick_passes.hpp gives the order).
void gun_case_pass(ShotState& d, const TickArgs& a);

}  // namespace gw::ai
