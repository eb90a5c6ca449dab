// The short-lived effects of the level age by one tick: the particle list,
// the timed sprites, the scorch marks and the flying debris; then the shell
// casings step, the guards' casings leaving from their guard's gun.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "game/ai/guard_state.hpp"
#include "core/console_math.hpp"
#include "game/objects/casings.hpp"
#include "game/objects/effects.hpp"

namespace gw::ai {

struct Drones;
struct TickRefs;

// A sprite that lives a given number of ticks; a drifting one creeps by
// 0.001 on both floats of both pairs every tick it lives on.
struct TimedSprite {
    std::uint32_t state = 0;  // 1 live, 0 dead (dead records stay in the list)
    std::array<float, 2> first{};
    std::array<float, 2> second{};
    std::int16_t remaining = 0;
    std::uint8_t drift = 0;
    bool operator==(const TimedSprite&) const = default;
};

// The player's gun while it ejects casings.
struct PlayerGunFrame {
    Mat4 frame{};
    float ground = 0.0f;
};

void age_timed_sprites(std::vector<TimedSprite>& sprites);
void age_scorch_marks(std::vector<ScorchMark>& marks);
// Moves with the velocity of the tick before, then falls; the life counts as a
// signed 16-bit value, so a piece made with life 0 goes in the same tick.
void age_debris(std::vector<objects::Debris>& debris);
// One gun frame per guard that holds a waiting casing (ring order, first
// request wins), each asked of the guard set-up once.
std::vector<objects::GuardEject> guard_eject_frames(const Drones& d, const TickRefs& refs);

}  // namespace gw::ai
