// Payloads of the executable's tables for the tests: weapon records filled by an
// initialiser routine, and the byte layouts of the multiplayer, effect and sound tables.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/exe/sfx.hpp"
#include "support/exe/elf_builder.hpp"

namespace gw::test {

// Little-endian writes into a record under construction.
void put_u16_at(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t v);
void put_u32_at(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v);
void put_f32_at(std::vector<std::uint8_t>& bytes, std::size_t at, float v);

// Where the weapon initialiser is put.
inline constexpr std::uint32_t WEAPON_INIT_ADDRESS = 0x00100000;

// Adds `weapon_data` (zero in the file, in a .bss tail), `_GLOBAL_$I$weapon_data`
// (a routine that copies `weapons` into it word by word: the size must be a multiple
// of 4) and, unless `ammo` is empty, `ammo_data` in the file's data.
struct WeaponElfParts {
    std::uint32_t weapon_data = 0;
    std::uint32_t ammo_data = 0;
};
WeaponElfParts add_weapon_tables(ElfBuilder& b, std::span<const std::uint8_t> weapons,
                                 std::span<const std::uint8_t> ammo);

// One 40-byte record of the multiplayer animation table (ten words).
std::vector<std::uint8_t> mp_anim_records(std::span<const std::array<std::uint32_t, 10>> records);

struct EffectPartFields {
    std::uint32_t word_0 = 0, word_4 = 0, word_8 = 0, word_12 = 0, word_16 = 0;
    float float_20 = 0.0f;
    std::uint16_t short_24 = 0;
    std::uint8_t byte_26 = 0, byte_27 = 0;
};
struct EffectInfoFields {
    std::uint32_t word_04 = 0;
    std::array<std::uint32_t, 2> step_effects{};
    std::uint32_t particle = 0;
    std::uint16_t sound_a = 0xFFFF, sound_b = 0xFFFF, sound_c = 0xFFFF;
    std::uint16_t short_26 = 0;
    std::uint32_t word_28 = 0;
    std::array<EffectPartFields, 3> parts{};
    std::uint32_t word_116 = 0;
    float float_120 = 0.0f, float_124 = 0.0f;
    std::uint8_t byte_129 = 0, byte_130 = 0, byte_131 = 0;
    std::uint32_t word_132 = 0;
};
// 136 bytes per record; the bytes the readers skip hold 0xA5 so a misplaced read shows.
std::vector<std::uint8_t> effect_info_records(std::span<const EffectInfoFields> records);

// The records of impact effects: each `EffectInfo` written at the offsets its
// fields come from, through `effect_info_records` (sounds 0xFFFF, skipped bytes 0xA5).
std::vector<std::uint8_t> impact_effect_records(std::span<const EffectInfo> effects);
// The same as one record with its raw bytes, as `load_effect_info` makes it.
// The named fields stay 0: only `EffectInfo::from_record` reads such a record.
EffectRecord impact_effect_record(const EffectInfo& effect);

struct SfxOutputFields {
    float noise_a = 0.0f, noise_b = 0.0f, noise_c = 0.0f, duration = 0.0f;
    std::uint8_t quiet = 0, flag_b = 0;
};
// 24 bytes per record, skipped bytes 0xA5.
std::vector<std::uint8_t> sfx_output_records(std::span<const SfxOutputFields> records);

// 8 bytes per pair.
std::vector<std::uint8_t> snd2lbl_records(std::span<const std::array<std::uint32_t, 2>> pairs);

}  // namespace gw::test
