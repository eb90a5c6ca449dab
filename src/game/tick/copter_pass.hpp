// The helicopters' tick around their own step, and the passes after the
// scripts head: piece sets, the sound attachments' clean-up, the flying
// fragments and the burning explosions that keep throwing them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/console_math.hpp"
#include "game/objects/copter.hpp"
#include "game/objects/event_objects.hpp"
#include "game/objects/explosions.hpp"
#include "game/script/script_queries.hpp"

namespace gw::ai {

// A helicopter's hit: the blast it leaves.
inline constexpr std::int64_t COPTER_BLAST_OWNER = -2;
inline constexpr float COPTER_BLAST_RADIUS = 10.0f, COPTER_BLAST_STRENGTH = 67.4f, COPTER_BLAST_SCALE = 10.0f;
inline constexpr std::uint32_t COPTER_BLAST_EFFECT = 0x6000052;
inline constexpr std::uint16_t COPTER_BLAST_MATERIAL = 6;
inline constexpr std::uint32_t PIECE_HURT_SOUND = 136;
inline constexpr float PIECE_HURT_DAMAGE = 5.0f;

// An explosion that keeps throwing fragments for its duration.
struct BurningExplosion {
    objects::Explosion explosion;    // `age` is the tick counter
    std::uint8_t inclusive_end = 0;  // 1: it still burns in the tick its counter reaches the duration
};

// The step's time factor by difficulty: 1.5, 2.0 and 4.0 at 2, 3 and 4, else 1.0.
float copter_factor(std::uint32_t difficulty);

// The guns and the launcher of a helicopter from its bound points and
// matrices (slots 0, 1 and 2): where both slots are present, the centre, the
// matrix's third row as the direction and the radius as the speed.
void copter_mounts(objects::CopterContext& cx, const script::BoundPoints& points, const script::BoundMatrices& m);

// The helicopter's part spheres and their mask from its bound points: a
// present point is a part of kind 1. The player's bullets read them from the
// record, as the last helicopter pass left them.
void copter_parts(objects::Copter& c, const script::BoundPoints& points);

// One tick of the fragments: those with life below 1 or a step count below 2
// go; the rest count both down, move, then fall.
void fragments_step(std::vector<objects::ExplosionDebris>& fragments);

}  // namespace gw::ai
