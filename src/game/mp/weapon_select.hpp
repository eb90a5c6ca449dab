// Which weapon the local player may change to, from what they carry: whether
// a weapon is usable, the variant test, the step to the next or previous
// weapon of a group, the way back to the weapon left in the other group, and
// the best weapon of a preference list. Everything here only answers (one
// variant byte excepted, below); the callers change weapons.
#pragma once

#include <cstdint>
#include <span>

#include "game/player/weapon_rules.hpp"
#include "game/player/weapon_switch.hpp"

namespace gw::mp {

// What the holder carries: reserve rounds per ammunition kind, rounds per
// weapon number, the weapon table, and the kinds of the holder's placed
// objects (a weapon that sets them off is usable while one exists).
using UsableContext = player::RoundContext;
using player::WeaponChoice;

// Whether weapon `w` is usable (`found`), and the weapon that answered: `w`,
// or its group when its rounds are looked up per weapon.
inline WeaponChoice weapon_usable(const UsableContext& ctx, std::uint8_t w) { return player::gun_round_answer(ctx, w); }

// The variant test's packed word: with an offset, (weapon + offset) as a byte
// × 256 + 1 when that weapon is usable, else 0. Without one nothing is usable
// and the word carries the counter instead: 0 for a limit of 1, else
// ((counter + 1, or 0 once its low byte reaches the limit) << 24) + 0x10000.
struct VariantAnswer {
    std::uint32_t packed = 0;
    std::uint8_t weapon = 0;  // the weapon that answered a usable variant; 0 otherwise
    bool operator==(const VariantAnswer&) const = default;
};
VariantAnswer variant_usable(std::uint8_t weapon, std::uint8_t offset, std::uint8_t limit, std::uint8_t counter,
                             const UsableContext& ctx);

// The next (`direction` > 0) or previous (< 0) usable weapon of the firearms
// or, with `gadgets`, the gadgets, from the group of the weapon last asked
// for, wrapping round the group; a weapon counts when it is selectable and
// owned. Each weapon is taken with its chosen variant (gadget 84 always
// plain); a variant that ran dry gives way to its plain weapon, and its
// variant byte is cleared. Direction 0 answers not found (weapon 0); 114 steps
// without a usable weapon answer not found with the last number walked.
WeaponChoice cycle_weapon(player::WeaponState& state, int direction, bool gadgets, std::span<const std::uint8_t> owned,
                          const UsableContext& ctx);

// Back from a gadget to the firearm last put away (`to_gadgets` false), or
// from a firearm to the gadget last put away (true), when that weapon's group
// is selectable and owned and the weapon is usable. Not found answers the
// remembered weapon (0 for none).
WeaponChoice remembered_group_weapon(const player::WeaponState& state, bool to_gadgets,
                                     std::span<const std::uint8_t> owned, const UsableContext& ctx);

// The first entry of `preference` whose group is owned and that has a round
// in `reserve` or `clips`, taken with the variant last chosen for its group
// (group 26 always plain). Placed objects make no weapon usable here, so none
// are asked for.
WeaponChoice first_preferred_weapon(const player::WeaponState& state, std::span<const std::uint16_t> preference,
                                    std::span<const std::uint8_t> owned, std::span<const std::int16_t> reserve,
                                    std::span<const std::int16_t> clips, const WeaponTable& table);

}  // namespace gw::mp
