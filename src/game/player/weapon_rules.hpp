// The rules a gun keeps for the player and for every slot of a match: the
// figures of a weapon's record that time its shots and reloads, the fire and
// reload machine of the player's weapon, and whether a weapon can fire a
// round with what its holder carries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "game/player/player_state.hpp"

namespace gw {
struct WeaponTable;
}

namespace gw::player {

// A weapon's firing and reload figures, read from its record each tick.
struct GunTiming {
    std::uint32_t rounds_per_pull = 0;  // one of four u16 words, by the selector (at most 3); rapid fire widens it
    std::uint32_t fire_interval = 0;    // ticks between shots
    std::uint16_t capacity = 0;
    std::uint8_t rounds_per_shot = 0;
    std::uint32_t reload_time = 0;       // of a reload the gun starts itself
    std::uint32_t full_reload_time = 0;  // the same without the skipped opening frames
    std::uint32_t start_frames = 0;      // reload start, reload and reload end scripts
    std::uint32_t reload_frames = 0;
    std::uint32_t end_frames = 0;
    std::uint32_t charge_frames = 0;  // fire-script frame at which a delayed shot leaves; 0 on the fire event
    std::uint32_t fire_script = 0;
    std::uint8_t ammo_kind = 0;  // 0: uses no ammunition
    bool round_by_round = false;
    bool operator==(const GunTiming&) const = default;

    // A weapon past the end of the table times as an all-zero record.
    static GunTiming from_record(const WeaponTable& table, std::size_t weapon, std::uint8_t selector,
                                 const GunScripts* scripts);
};

// Ticks of a reload from its opening and loading scripts (0 for none): 60
// whenever a named script is missing from the table.
std::uint32_t reload_time(std::uint32_t opening, std::uint32_t loading, std::uint32_t flags, const GunScripts* scripts);

// What a holder carries, as the round test reads it.
struct RoundContext {
    std::span<const std::int16_t> reserve;  // per ammunition kind
    std::span<const std::int16_t> clips;    // per weapon number
    const WeaponTable& table;
    std::span<const std::uint16_t> live_groups;  // groups of the holder's projectiles still in flight
};

// A weapon to change to.
struct WeaponChoice {
    bool found = false;
    std::uint8_t weapon = 0;  // when not found, the last candidate looked at
    bool operator==(const WeaponChoice&) const = default;
};

// Whether weapon `w` can fire a round now (`found`), and the weapon that
// answered: `w` itself when its reserve, its store (weapon 69) or a shot in
// flight decides, its group when the clip list does.
WeaponChoice gun_round_answer(const RoundContext& ctx, std::uint8_t w);
// The same question without the answering weapon.
inline bool gun_round_for_view(const RoundContext& ctx, std::uint8_t w) { return gun_round_answer(ctx, w).found; }

// The first weapon of `priority` whose group is held, taken with the variant
// last chosen for its group (group 26 always plain), that can fire a round by
// `gun_round_for_view`; when none, the last candidate looked at.
WeaponChoice first_preferred_weapon(const WeaponState& state, std::span<const std::uint16_t> priority,
                                    std::span<const std::uint8_t> held, const RoundContext& ctx);

// The first weapon of `priority` that is held (by its group), taken with the
// variant last chosen for it, and has rounds in reserve or in its clip.
WeaponChoice gun_check_clip(const WeaponState& state, std::span<const std::uint16_t> priority,
                            std::span<const std::uint8_t> held, std::span<const std::int16_t> clips,
                            std::span<const std::int16_t> reserve, const WeaponTable& table);

}  // namespace gw::player
