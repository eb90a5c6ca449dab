// Golden hash of four match slots' guns over 3,000 ticks of scripted weapon,
// trigger, reload and fire inputs, with deaths and respawns that re-equip a
// slot. The same bits in every build, optimised or not, with sanitizers or not.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "game/mp/gun_state.hpp"
#include "support/game/mp/gun_kit.hpp"
#include "support/game/state_hasher.hpp"

namespace gw::mp {
namespace {

namespace kit = test::match_guns;

// A small fixed sequence for the script's choices.
struct GunScript {
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    std::uint32_t below(std::uint32_t n) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return static_cast<std::uint32_t>((state >> 33) % n);
    }
};

// What a respawn leaves a slot with: everything it carried is gone; it holds
// the fists and `weapon` with two clips, idle, and has seen what it holds.
void reequip(GunState& g, const WeaponTable& table, std::uint8_t weapon) {
    objects::Inventory& inv = g.inventory;
    std::ranges::fill(inv.rounds, std::int16_t{0});
    for (std::size_t k = 0; k < std::min<std::size_t>(inv.loaded.size(), 114); ++k) {
        inv.loaded[k] = 0;
        inv.held[k] = 0;
    }
    inv.give(table, kit::FISTS, 0, true);
    inv.give(table, weapon, static_cast<std::int16_t>(2 * table.word_92(weapon)), true);
    g.held_weapon = weapon;
    g.reload_stage = 0;
    g.cooldown = 0.0f;
    g.stage_timer = 0;
    g.trigger = 0;
    g.taken = {};
    for (std::size_t k = 0; k < std::min<std::size_t>(inv.held.size(), 128); ++k)
        if (inv.held[k] != 0) g.taken[k / 64] |= std::uint64_t{1} << (k % 64);
}

void hash_gun(test::StateHasher& h, const GunState& g) {
    const objects::Inventory& inv = g.inventory;
    h.add(inv.rounds).add(inv.loaded).add(inv.held).add(inv.weapon_marks).add(inv.keys);
    h.add(g.taken).add(g.cooldown).add(g.stage_timer).add(g.trigger).add(g.held_weapon).add(g.reload_stage);
}

TEST(GunStateGolden, FourSlotsOverThreeThousandTicksWithRespawns) {
    const WeaponTable table = kit::table();
    const player::GunScripts anims = kit::anims();
    constexpr std::array<std::uint8_t, 6> SPAWN_WEAPONS = {kit::RIFLE, kit::SHOTGUN, kit::PISTOL,
                                                           kit::QUICK, kit::LOST,    kit::CARBINE};
    constexpr std::array<std::uint8_t, 10> CHANGES = {kit::FISTS, kit::RIFLE,   kit::SHOTGUN, kit::PISTOL, kit::QUICK,
                                                      kit::LOST,  kit::NO_KIND, kit::CARBINE, kit::FAR,    200};
    constexpr std::size_t SLOTS = 4;
    constexpr int RESPAWN_TICKS = 60;

    GunScript script;
    std::vector<GunState> guns(SLOTS, GunState::create());
    std::array<std::uint8_t, SLOTS> weapon{}, trigger{};
    std::array<int, SLOTS> dead{};
    for (std::size_t s = 0; s < SLOTS; ++s) {
        reequip(guns[s], table, SPAWN_WEAPONS[s]);
        weapon[s] = guns[s].held_weapon;
    }

    test::StateHasher h;
    int shots = 0, reloads = 0, respawns = 0;
    for (int tick = 0; tick < 3000; ++tick) {
        std::uint32_t fired = 0;
        for (std::size_t s = 0; s < SLOTS; ++s) {
            if (dead[s] != 0) {
                if (++dead[s] >= RESPAWN_TICKS) {
                    dead[s] = 0;
                    reequip(guns[s], table, SPAWN_WEAPONS[script.below(SPAWN_WEAPONS.size())]);
                    weapon[s] = guns[s].held_weapon;
                    ++respawns;
                }
            } else if (script.below(400) == 0) {
                dead[s] = 1;
            }
            if (script.below(40) == 0) weapon[s] = CHANGES[script.below(CHANGES.size())];
            if (script.below(6) == 0) trigger[s] ^= 1;
            const auto reload = static_cast<std::uint8_t>(script.below(50) == 0 ? 1 : 0);

            const std::uint8_t stage_before = guns[s].reload_stage;
            GunState::tick(guns, s, weapon[s], trigger[s], reload, table, &anims);
            if (stage_before == 0 && guns[s].reload_stage != 0) ++reloads;
            if (dead[s] == 0 && trigger[s] != 0 && mp_fire_gate(guns, s, weapon[s], table)) {
                fired |= 1u << s;
                ++shots;
            }
        }
        h.add(fired);
        for (const GunState& g : guns) hash_gun(h, g);
    }
    // The script reaches every part of the gun many times over.
    EXPECT_GT(shots, 500);
    EXPECT_GT(reloads, 100);
    EXPECT_GT(respawns, 10);
    EXPECT_EQ(h.value(), 0x8C0E4AB7243B2B2Eu) << std::hex << "0x" << h.value() << std::dec << " (" << shots
                                              << " shots, " << reloads << " reloads, " << respawns << " respawns)";
}

}  // namespace
}  // namespace gw::mp
