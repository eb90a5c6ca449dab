/*
 * Ends one quiet player bullet on command and queues its explosion among the guards' impact
 * effects, with radius and strength read from the weapon table.
 */
#include "game/ai/scene_services.hpp"

#include "game/ai/blasts.hpp"
#include "game/ai/bullets.hpp"

namespace gw::ai {

namespace {

constexpr std::size_t DETONATE_BYTE = 0x69;
constexpr std::uint8_t DETONATE_BIT = 0x40;
constexpr std::size_t FLAGS_WORD = (0x70 - 48) / 4;  // `word_at` counts from byte 48
constexpr std::uint32_t DETONATE_FLAGS = 0x80204;

}  // namespace

bool detonate_first_quiet(Drones& d, const WeaponTable& weapons) {
    for (PlayerBullet& b : d.player_bullets) {
        if (b.quiet != 1 || b.done == 1) continue;
        const std::size_t n = b.weapon;
        if (n >= weapons.weapons.size() || (weapons.weapons[n][DETONATE_BYTE] & DETONATE_BIT) == 0 ||
            (weapons.word_at(n, FLAGS_WORD) & DETONATE_FLAGS) == 0)
            return false;
        // Marking the bullet done makes the next call pass over it, so repeated calls set off
        // quiet bullets one after another in list order.
        b.done = 1;
        const float radius = weapons.real_08(n);
        d.impact_effects.push_back(
            {BLAST_NO_SOURCE, b.pos, radius, weapons.real_0c(n), EFFECT_EXPLOSION, radius, b.weapon, 0});
        return true;
    }
    return false;
}

}  // namespace gw::ai
