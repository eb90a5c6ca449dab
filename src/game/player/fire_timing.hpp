// When the player's weapon lets a shot leave: the refire counter, bursts per
// pull of the trigger, rounds in the clip and in reserve, and the reloads that
// block firing.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/exe/weapon.hpp"

namespace gw::script {

// The current weapon's record as the fire timing reads it, built each tick.
struct FireParams {
    std::uint32_t burst = 0;  // shots per pull
    float refire_ticks = 0.0f;
    std::uint32_t clip_size = 0;
    std::uint32_t per_shot = 0;
    std::uint32_t auto_reload_ticks = 0;
    std::uint32_t manual_reload_ticks = 0;
    std::uint32_t fixed_reload_ticks = 0;  // 0: none
    std::uint32_t word_a = 0;              // not read here
    std::uint32_t word_b = 0;
    std::uint32_t special_a = 0;
    std::uint32_t special_b = 0;
    std::uint32_t special_c = 0;
    std::uint8_t uses_ammo = 0;
};

struct WeaponState {
    static constexpr std::size_t WEAPON_COUNT = 114;
    static constexpr std::uint8_t RELOAD_FIXED = 5;  // a reload of the weapon's fixed time
    static constexpr std::uint8_t RELOAD_OWN = 6;    // a reload of its own time

    std::vector<std::uint8_t> weapon_flags = std::vector<std::uint8_t>(WEAPON_COUNT, 0);
    std::uint32_t clip = 0;
    std::uint32_t reserve = 0;
    float refire = 0.0f;
    std::int32_t burst_left = 0;
    std::uint32_t busy_ticks = 0;
    std::uint8_t held = 0;
    std::uint8_t special_fired = 0;
    std::uint8_t plain_fired = 0;
    std::uint8_t manual_reload = 0;
    std::uint8_t blocked = 0;
    std::uint8_t empty = 0;
    std::uint8_t weapon = 0;
    std::uint8_t busy = 0;  // 0, RELOAD_FIXED or RELOAD_OWN; counted down by the player tick
    std::uint8_t previous_weapon = 0;
    std::uint8_t next_weapon = 0;

    bool operator==(const WeaponState&) const = default;

    static WeaponState make(std::uint8_t weapon, std::uint32_t clip, std::uint32_t reserve);
    // True when a shot leaves this tick.
    bool fire_tick(bool pressed, bool reload_wanted, bool hold_off, const FireParams& params);

private:
    void start_reload(const FireParams& params, bool manual);
};

struct StartWeapon {
    std::uint16_t weapon = 0;
    std::uint32_t rounds = 0;  // two clips
    bool operator==(const StartWeapon&) const = default;
};

// The weapon and rounds a multiplayer start gives for the first weapon of the
// slot's set; an absent table gives weapon 0 and no rounds.
StartWeapon mp_start_weapon(std::uint16_t first_weapon, const WeaponTable* table);

}  // namespace gw::script
