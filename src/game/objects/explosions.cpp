/*
 * Decides whether an explosion emits on this tick, draws the pieces and turns a piece into a list
 * entry. The gates on type, source, age and frame choose a model list, which goes on to the piece
 * maker. The generator is shared state, so moving a draw or an early return changes the results
 * drawn after it.
 */
#include "game/objects/explosions.hpp"

#include "game/objects/object_helpers.hpp"

namespace gw::objects {

std::vector<ExplosionPiece> explosion_puffs(const Explosion& explosion, Rng& rng, std::uint32_t frame,
                                            std::uint32_t level, bool channel_53) {
    if (explosion.type == 0) return {};
    if (explosion.source != EXPLOSION_SOURCE_ANY && explosion.source != EXPLOSION_SOURCE_EMITTING) return {};
    // Whole-number division: a duration of 90 emits up to age 22, and one below 4 only at age 0.
    if (explosion.age > static_cast<std::uint32_t>(explosion.duration / 4)) return {};
    // The period is drawn anew on each call, so puffs come unevenly: frame 60 emits for a period
    // of 10 or 12, not for 11, 13 or 14.
    const std::uint32_t period = ((draw_low16(rng) * 5u) >> 16) + 10u;  // 10 to 14 ticks
    if (frame % period != 0) return {};
    std::span<const std::uint32_t> kinds;
    switch (explosion.type) {
        case 5:
        case 6: kinds = EXPLOSION_SMOKE_MODELS; break;
        case 8:
        case 10:
        case 11:
            // This refusal comes after the period draw, so it still uses up one number.
            if (level != EXPLOSION_DEBRIS_LEVEL || !channel_53) return {};
            kinds = EXPLOSION_FRAGMENT_MODELS;
            break;
        default: return {};
    }
    return explosion_pieces(rng, 2.0f * explosion.size, explosion.axis_a, explosion.axis_b, EXPLOSION_LIFE_BASE,
                            EXPLOSION_PIECES_PER_PUFF, kinds);
}

std::vector<ExplosionPiece> explosion_pieces(Rng& rng, float spread, const Vec3& axis_a, const Vec3& axis_b,
                                             std::uint32_t life_base, std::uint32_t count,
                                             std::span<const std::uint32_t> kinds) {
    std::vector<ExplosionPiece> pieces;
    if (count == 0 || kinds.empty()) return pieces;
    pieces.reserve(count);
    const std::uint32_t half_life = life_base / 2;
    const std::uint64_t last = kinds.size() - 1;
    for (std::uint32_t i = 0; i < count; ++i) {
        ExplosionPiece piece;
        piece.scale = rng.below(0.1f) + 0.4f;
        // With a base of 180 the life is 90 to 179 ticks.
        piece.life = static_cast<std::uint16_t>(half_life + ((draw_low16(rng) * half_life) >> 16));
        // One speed serves all three components, which keeps the axis_a part along that axis; the
        // axis_b part is drawn per component. With spread 4, a draw of 0.9 gives speed 2.
        const float speed = (rng.below(1.5f) + 0.1f) * spread * 0.5f;
        piece.velocity.x = (axis_b.x * rng.centered(spread) + axis_a.x * speed) / 60.0f;
        piece.velocity.y = (axis_b.y * rng.centered(spread) + axis_a.y * speed) / 60.0f;
        piece.velocity.z = (axis_b.z * rng.centered(spread) + axis_a.z * speed) / 60.0f;
        piece.spin.x = rng.centered(EXPLOSION_SPIN_SPREAD);
        piece.spin.y = rng.centered(EXPLOSION_SPIN_SPREAD);
        piece.spin.z = rng.centered(EXPLOSION_SPIN_SPREAD);
        // A list of one model makes `last` 0 and picks that model.
        piece.model = kinds[static_cast<std::size_t>((draw_low16(rng) * last) >> 16)];
        pieces.push_back(piece);
    }
    return pieces;
}

// The stamp, slot and alpha keep their defaults, and the piece's flag is not carried over.
ExplosionDebris explosion_debris(const Vec3& position, const ExplosionPiece& piece) {
    ExplosionDebris entry;
    entry.model = piece.model;
    entry.position = position;
    entry.velocity = piece.velocity;
    entry.spin = piece.spin;
    entry.life = piece.life;
    entry.scale = piece.scale;
    return entry;
}

}  // namespace gw::objects
