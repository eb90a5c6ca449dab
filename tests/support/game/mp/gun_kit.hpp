// The match gun's test kit: a small arsenal whose reloads cover every path of
// a slot's gun (opening, loading and closing animations, a lone loading
// animation, one round at a time, no animation at all, animations the table
// lacks, an ammunition kind past the spare list, a weapon numbered past 128)
// and the table of animation lengths they name. Inline, so the support
// library needs no simulation code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/exe/weapon.hpp"
#include "game/player/player_state.hpp"
#include "support/exe/weapon_records.hpp"
#include "support/game/player/gun_script_kit.hpp"

namespace gw::test::match_guns {

// Animation ids and their lengths in ticks.
inline constexpr std::uint32_t OPEN = 0x04000100;     // 3
inline constexpr std::uint32_t LOAD = 0x04000200;     // 4
inline constexpr std::uint32_t CLOSE = 0x04000300;    // 2
inline constexpr std::uint32_t LOAD_20 = 0x04000400;  // 20: a lone loading animation, 15 ticks at its rate
inline constexpr std::uint32_t MISSING = 0x04000999;  // not in the table: 60
inline constexpr std::uint16_t OPEN_TICKS = 3, LOAD_TICKS = 4, CLOSE_TICKS = 2, LOAD_20_TICKS = 20;

// Weapons, each its own base weapon with the model the gift needs.
inline constexpr std::uint8_t FISTS = 1;     // no ammunition, no clip
inline constexpr std::uint8_t RIFLE = 3;     // kind 1, clip 6, 1 a shot, 4 ticks apart: open, load, close
inline constexpr std::uint8_t SHOTGUN = 4;   // kind 2, clip 4, 1 a shot, one round a step: load, close
inline constexpr std::uint8_t PISTOL = 5;    // kind 1, clip 10, 2 a shot, 2 ticks apart: a lone loading of 20
inline constexpr std::uint8_t QUICK = 7;     // kind 3, clip 5, 3 a shot, 1 tick apart: no animation
inline constexpr std::uint8_t LOST = 8;      // kind 3, clip 5, 1 a shot: opening and loading missing
inline constexpr std::uint8_t NO_KIND = 9;   // kind 40 (past the spare list), clip 5, 1 a shot
inline constexpr std::uint8_t CARBINE = 10;  // a rifle variant loading the rifle's clip, 4 a shot, one-by-one
inline constexpr std::uint8_t FAR = 128;     // the first without a seen bit; in the rifle's class, kind 1, 0 a shot
inline constexpr std::size_t TABLE_SIZE = 129;

inline constexpr std::uint16_t MAX_ROUNDS = 400;

inline WeaponTable table() {
    WeaponTableBuilder b(TABLE_SIZE);
    const auto weapon = [&](std::uint8_t n, std::uint16_t base, std::uint8_t kind, std::uint16_t clip,
                            std::uint8_t per_shot, std::uint32_t interval) -> WeaponRecordBuilder& {
        return b.weapon(n)
            .slot(base)
            .model(0x05000000u + n)
            .ammo_kind(kind)
            .clip_size(clip)
            .rounds_per_shot(per_shot)
            .fire_interval(interval);
    };
    weapon(FISTS, FISTS, 0, 0, 0, 1);
    weapon(RIFLE, RIFLE, 1, 6, 1, 4).reload_start_script(OPEN).reload_script(LOAD).reload_end_script(CLOSE);
    weapon(SHOTGUN, SHOTGUN, 2, 4, 1, 6).flags_68(0x100).reload_script(LOAD).reload_end_script(CLOSE);
    weapon(PISTOL, PISTOL, 1, 10, 2, 2).reload_script(LOAD_20);
    weapon(QUICK, QUICK, 3, 5, 3, 1);
    weapon(LOST, LOST, 3, 5, 1, 3).reload_start_script(MISSING).reload_script(MISSING);
    weapon(NO_KIND, NO_KIND, 40, 5, 1, 3);
    weapon(CARBINE, RIFLE, 1, 6, 4, 5).variant(1).flags_68(0x100).reload_script(LOAD).reload_end_script(CLOSE);
    weapon(FAR, RIFLE, 1, 6, 0, 4);
    for (std::size_t kind = 1; kind <= 3; ++kind) b.max_rounds(kind, MAX_ROUNDS);
    return b.build();
}

inline player::GunScripts anims() {
    player::GunScripts s;
    add_gun_script(s, OPEN, OPEN_TICKS);
    add_gun_script(s, LOAD, LOAD_TICKS);
    add_gun_script(s, CLOSE, CLOSE_TICKS);
    add_gun_script(s, LOAD_20, LOAD_20_TICKS);
    return s;
}

}  // namespace gw::test::match_guns
