// Placements of the mechanism and marker kinds, weapon records of the game's
// 268-byte layout, and a level that holds any placements in its primary part.
#pragma once

#include <cstdint>
#include <vector>

#include "core/console_math.hpp"
#include "formats/exe/weapon.hpp"
#include "formats/level/level.hpp"

namespace gw::test {

// The fields of a weapon record that shots read; everything else is zero.
struct WeaponSpec {
    std::uint16_t id_lo = 0;  // byte 0
    std::uint16_t id_hi = 0;  // byte 2
    float fire = 0.0f;        // byte 0x0c
    float impact = 0.0f;      // byte 0x1c
    float damage = 0.0f;      // byte 0x20
    float spread = 0.0f;      // byte 0x24
    std::uint32_t word_68 = 0;
    std::uint32_t word_6c = 0;  // bytes 0x6d and 0x6e are its bits 8-15 and 16-23
    std::uint32_t word_70 = 0;
};
WeaponRecord weapon_record(const WeaponSpec& spec);
WeaponTable weapon_table(const std::vector<WeaponSpec>& specs);

// Kind 0x71: turns by `rate` per tick until channel `stop` (tag 1) is set.
Placement spinner_placement(Vec3 rate, std::uint32_t stop);
// Kind 0x41: clears channel `clear` (tag 1) while `watch` (tag 0) is set.
Placement channel_clear_placement(std::uint32_t watch, std::uint32_t clear);
// Kind 0xD2: fires weapon `weapon` (tag 1) once channel `channel` (tag 0) is set.
Placement gun_placement(Vec3 position, Vec3 angles, std::uint32_t channel, std::uint32_t weapon);
// Kind 0x3B on entity `entity_index` (or the id `entity_id` when not -1).
Placement marked_placement(Vec3 position, Vec3 angles, std::uint32_t channel_a, std::uint32_t channel_b,
                           std::uint32_t range, std::uint32_t mode, std::uint16_t entity_index = 0,
                           std::int32_t entity_id = -1);
// Kind 0xE7 along key-path block `block`, key-path word `length`.
Placement track_placement(std::uint32_t id, std::uint16_t length, std::uint16_t block, std::uint32_t tag1 = 0);
// Kind 0xFB with the given tags (rules need tags 0 and 2).
Placement rule_placement(std::vector<PlacementParam> tags);
// Kind 0xD5 on entity `entity_index`.
Placement pointer_placement(Vec3 position, Vec3 angles, std::uint16_t entity_index);
// Kind 0x2E with tags 0 (lock kind), 1 (key), 3, 4 (sounds), 5 (channel), 6 (easy unlock).
Placement lock_placement(Vec3 position, Vec3 angles, std::vector<PlacementParam> tags,
                         std::uint16_t entity_index = 0xFFFF);
// Kind 0x31 with tags 0 to 4.
Placement script_object_placement(Vec3 position, std::vector<PlacementParam> tags, std::uint16_t entity_index = 0xFFFF);
// Kind 0x3A.
Placement sphere_marker_placement(Vec3 position, std::uint16_t entity_index = 0xFFFF);
// Kind 0xFE with tags 0, 1, 3, 4, 5.
Placement triangle_object_placement(Vec3 position, Vec3 angles, std::vector<PlacementParam> tags,
                                    std::uint16_t entity_index = 0xFFFF);

// A level whose part 0 (the primary one) holds the entities, placements and
// key-path blocks; entity ids other than -1 go into the id map.
Level placed_level(const std::vector<LevelEntity>& entities, const std::vector<Placement>& placements,
                   const std::vector<std::vector<std::uint8_t>>& key_blocks = {});

// A level archive whose primary chain holds a solid model (id 0x44) and a bare
// one, placements of every mechanism and marker kind on them and without
// entity, and one key-path block of three keys.
std::vector<std::uint8_t> mechanism_archive();

}  // namespace gw::test
