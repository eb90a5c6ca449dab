// The turret step: a gun that opens, tracks, fires, shakes, closes, smokes
// and can be steered by the player. The step changes only the gun and lists
// what the tick is to carry out as events.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/channels.hpp"
#include "core/console_math.hpp"
#include "core/rng.hpp"
#include "game/shots/turret.hpp"

namespace gw::ai {

// What a turret reads in one step.
struct TurretInput {
    const Channels* channels = nullptr;  // none: every channel reads clear
    std::span<const TurretTarget> targets;
    std::array<float, 2> stick{};  // the player's stick (first, second)
    std::uint8_t control = 2;      // 0 not firing, 1 firing, 2 not controlling
    std::uint8_t release = 0;      // the player lets go of the turret
    std::uint32_t tick = 0;
    std::uint8_t player_present = 0;  // also the target search's near-only flag
};

enum class TurretEventKind : std::uint32_t {
    CooldownDone = 0,
    Destroyed = 1,
    TargetHeld = 2,
    Shot = 3,
    MuzzleFlash = 4,
    Smoke = 5,
    Closed = 6,
    WreckRemoved = 7,
    Shake = 8,
    AnimStart = 9,
};

struct TurretEvent {
    TurretEventKind kind = TurretEventKind::CooldownDone;
    Vec3 pos;                      // 1, 3, 4, 5, 6, 7
    Vec3 dir;                      // 3
    std::uint32_t sound = 0;       // 3
    std::array<float, 2> shake{};  // 8
    bool operator==(const TurretEvent&) const = default;
};

inline constexpr std::uint32_t TURRET_SOUND_MODE_1 = 1255;
inline constexpr std::uint32_t TURRET_SOUND = 266;

// One step of one turret that is not `removed`.
void turret_step(Turret& gun, const TurretInput& input, Rng& rng, std::vector<TurretEvent>& events);

}  // namespace gw::ai
