#include "game/mp/weapon_set.hpp"

#include <algorithm>

namespace gw::mp {
namespace {

constexpr std::array<WeaponSet, 10> PRESETS{{
    {6, 28, 30, 24, 44},
    {2, 6, 10, 16, 66},
    {18, 21, 24, 28, 82},
    {14, 30, 17, 36, 50},
    {42, 44, 58, 46, 26},
    {53, 52, 58, 55, 59},
    {2, 17, 55, 36, 66},
    {10, 30, 82, 26, 50},
    {26, 59, 50, 58, 44},
    {21, 22, 55, 17, 36},
}};

// The first pick reaches only the first 26 entries, so the last is never the first weapon.
constexpr std::array<std::uint16_t, 27> DRAW_LIST{2,  6,  10, 12, 14, 16, 18, 20, 22, 25, 26, 28, 30, 36,
                                                  42, 44, 46, 51, 55, 53, 54, 52, 58, 59, 66, 17, 82};

constexpr std::uint32_t SEED_MASK = 0x77CF1CB8u;
// The generator has two fixed points (0 and 0x78B6FFFF, reached from the seeds
// that map to them); there it repeats one weapon for ever, so the draws for
// one place stop after this many tries and take the first unused weapon of the
// list instead. No other seed comes near the cap.
constexpr int MAX_TRIES = 1000;

std::uint32_t step(std::uint32_t h) { return (h & 0xFFFFu) * 30903u + (h >> 16); }
std::uint32_t pick(std::uint32_t h, std::uint32_t n) { return ((h & 0xFFFFu) * n) >> 16; }

}  // namespace

WeaponSet mp_weapon_set(const MatchStart& settings) {
    if (settings.weapon_set < PRESETS.size()) return PRESETS[settings.weapon_set];
    std::uint32_t h = step(settings.match_seed ^ SEED_MASK);
    WeaponSet set{};
    set[0] = DRAW_LIST[pick(h, 26)];
    // Each later pick repeats until it differs from those chosen.
    for (std::size_t k = 1; k < set.size(); ++k) {
        const auto chosen = [&](std::uint16_t w) {
            return std::find(set.begin(), set.begin() + static_cast<std::ptrdiff_t>(k), w) !=
                   set.begin() + static_cast<std::ptrdiff_t>(k);
        };
        std::uint16_t candidate = 0;
        int tries = 0;
        do {
            h = step(h);
            candidate = DRAW_LIST[pick(h, 27)];
        } while (chosen(candidate) && ++tries < MAX_TRIES);
        if (chosen(candidate)) candidate = *std::find_if_not(DRAW_LIST.begin(), DRAW_LIST.end(), chosen);
        set[k] = candidate;
    }
    return set;
}

}  // namespace gw::mp
