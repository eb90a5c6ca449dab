// Borrowing weapon assets from other archives of the disc: the mesh maps a
// level lacks, the parts that carry them, and the skins and scripts the
// weapons in play name. `WeaponAssets::merge` and `resolve_models` (declared
// with the index) are built on these.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/exe/weapon.hpp"
#include "formats/level/weapon_assets.hpp"

namespace gw {

struct Level;

// Props that every level may show whatever its weapons.
inline constexpr std::array<std::uint32_t, 8> FIXED_WEAPON_MESH_IDS{0x020009D0, 0x02000900, 0x020001F7, 0x02000929,
                                                                    0x020009E6, 0x020009FF, 0x02000A14, 0x02000A13};

// Appends `id` unless it is 0 or 0xFFFFFFFF, the level's id table holds it, or
// the list has it already.
void note_missing_mesh(const Level& level, std::uint32_t id, std::vector<std::uint32_t>& wanted);
// The weapon-model mesh ids the level lacks: the five model words of every
// record (0x80, 0x4C, 0x48, 0x5C, 0x7C), the fixed props, then `extra`; each
// once, in the order first found.
std::vector<std::uint32_t> merge_mesh_ids(const Level& level, std::span<const WeaponRecord> weapons,
                                          std::span<const std::uint32_t> extra);
// Appends a copy of every part of `source` that holds a wanted id and enters
// all of those parts' ids the level lacks in its id table (ids it has keep
// their entry). Returns the number of parts appended.
std::uint64_t merge_session_meshes(Level& level, const Level& source, std::span<const std::uint32_t> wanted);

// The skins the selected weapons are drawn with, and four the game always
// shows, that the level lacks; each once, in order.
std::vector<std::uint32_t> needed_skins(const Level& level, const WeaponTable& weapons,
                                        const WeaponSelection& selection);
// The scripts the selected weapons' records name (the fourteen words from
// 0xA0); each once, in order.
std::vector<std::uint32_t> needed_scripts(const WeaponTable& weapons, const WeaponSelection& selection);

}  // namespace gw
