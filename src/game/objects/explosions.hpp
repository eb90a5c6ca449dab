// Explosions: while one is young it throws smoke and fragments into the
// explosion piece list, which shares the 128 render slots with the impact
// debris and the breakables' chunks. Every piece is drawn from the level's
// generator in a fixed order, ten draws a piece.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/console_math.hpp"
#include "core/rng.hpp"

namespace gw::objects {

// The only source words that let an explosion throw pieces.
inline constexpr std::uint32_t EXPLOSION_SOURCE_ANY = 0;
inline constexpr std::uint32_t EXPLOSION_SOURCE_EMITTING = 0x6000052;
// Types 8, 10 and 11 throw only on this level while trigger channel 0x53 is set.
inline constexpr std::uint32_t EXPLOSION_DEBRIS_LEVEL = 0x7000008;
inline constexpr std::uint32_t EXPLOSION_LIFE_BASE = 180;
inline constexpr std::uint32_t EXPLOSION_PIECES_PER_PUFF = 3;
// 13.5 degrees as the table stores it, one ulp away from 3π/40.
inline constexpr float EXPLOSION_SPIN_SPREAD = float_from_bits(0x3E71463Bu);  // 0.23561947

// The fields of an explosion record that the pieces read; the record belongs
// to the guards' tick, which ages it before asking for pieces.
struct Explosion {
    Vec3 position;
    float size = 0.0f;
    std::uint32_t age = 0;     // ticks since it began
    std::uint32_t source = 0;  // 0 or EXPLOSION_SOURCE_EMITTING throw pieces
    Vec3 axis_a, axis_b;
    std::uint16_t duration = 0;  // ticks
    std::uint16_t type = 0;      // 0 = none
};

struct ExplosionPiece {
    Vec3 velocity;  // per tick
    Vec3 spin;
    float scale = 0.0f;
    std::uint32_t model = 0;
    std::uint16_t life = 0;  // ticks
    std::uint8_t flag = 16;
    bool operator==(const ExplosionPiece&) const = default;
};

// One entry of the explosion piece list. Its first two fields are the render
// slot holder's: a stamp and a slot (0xFFFF until one is given).
struct ExplosionDebris {
    std::uint32_t stamp = 0;
    std::uint16_t slot = 0xFFFF;
    std::uint32_t model = 0;
    Vec3 position;
    std::array<std::uint32_t, 3> zero{};
    Vec3 velocity;
    Vec3 spin;
    std::uint16_t life = 0;
    float scale = 0.0f;
    std::uint8_t alpha = 255;
};

// The model lists of types 5 and 6, and of 8, 10 and 11. The last entry of
// each is never picked: the index scales by one less than the list length.
inline constexpr std::array<std::uint32_t, 4> EXPLOSION_SMOKE_MODELS{0x2000414, 0x2000415, 0x2000416, 0x200041B};
inline constexpr std::array<std::uint32_t, 4> EXPLOSION_FRAGMENT_MODELS{0x2000664, 0x2000665, 0x2000666, 0x2000664};

// The pieces one explosion throws this tick. No draw at all unless its type,
// source and age let it emit; then one draw for the period, and ten a piece
// when it emits. `channel_53` tells whether trigger channel 0x53 is set.
std::vector<ExplosionPiece> explosion_puffs(const Explosion& explosion, Rng& rng, std::uint32_t frame,
                                            std::uint32_t level, bool channel_53);

// `count` pieces, ten draws each; nothing and no draw when `count` is 0 or
// `kinds` is empty.
std::vector<ExplosionPiece> explosion_pieces(Rng& rng, float spread, const Vec3& axis_a, const Vec3& axis_b,
                                             std::uint32_t life_base, std::uint32_t count,
                                             std::span<const std::uint32_t> kinds);

// The list entry the guards' tick makes of a piece at the explosion's position.
ExplosionDebris explosion_debris(const Vec3& position, const ExplosionPiece& piece);

}  // namespace gw::objects
