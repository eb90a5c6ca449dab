// The weapon and ammunition records of the game executable. The weapon records
// are filled by a static initialiser at start-up, so they are read from the
// interpreter's memory after that routine ran.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/buf.hpp"

namespace gw {

class Executable;

inline constexpr std::size_t WEAPON_RECORD_SIZE = 268;
inline constexpr std::size_t AMMO_RECORD_SIZE = 12;
// Bounds the initialiser's run; a routine that does not return within it is broken.
inline constexpr std::uint64_t WEAPON_INIT_STEP_LIMIT = 2'000'000;

using WeaponRecord = std::array<std::uint8_t, WEAPON_RECORD_SIZE>;
using AmmoRecord = std::array<std::uint8_t, AMMO_RECORD_SIZE>;

// A weapon's light: the word at byte 76 and the colour bytes 86, 85, 84 in that order.
struct WeaponLight {
    std::uint32_t word = 0;
    std::array<std::uint8_t, 3> colour{};
    bool operator==(const WeaponLight&) const = default;
};

// A weapon's effect: the word at byte 128 and the byte at 80.
struct WeaponEffect {
    std::uint32_t word = 0;
    std::uint8_t byte = 0;
    bool operator==(const WeaponEffect&) const = default;
};

// The records are kept as raw bytes (game code reads a few bytes directly); the
// accessors decode them and answer a fixed default for a number past the end.
struct WeaponTable {
    std::vector<WeaponRecord> weapons;      // index: weapon number
    std::vector<std::uint16_t> ammo_words;  // u16 at byte 2 of every ammunition record
    std::vector<AmmoRecord> ammo_records;   // index: ammunition kind

    std::uint16_t id_lo(std::size_t n) const;
    std::uint16_t id_hi(std::size_t n) const;
    std::uint16_t word_92(std::size_t n) const;
    // The same three where no table may have been loaded: 0 without one.
    static std::uint16_t id_lo(const WeaponTable* table, std::size_t n) { return table ? table->id_lo(n) : 0; }
    static std::uint16_t id_hi(const WeaponTable* table, std::size_t n) { return table ? table->id_hi(n) : 0; }
    static std::uint16_t word_92(const WeaponTable* table, std::size_t n) { return table ? table->word_92(n) : 0; }

    float fire_real(std::uint16_t n) const;
    std::uint32_t word_at(std::size_t n, std::size_t k) const;  // u32 at 48 + 4k, k ≤ 54
    std::uint32_t name_text_id(std::size_t n) const;
    std::uint32_t word_3c(std::size_t n) const;
    std::optional<WeaponLight> light(std::uint8_t n) const;
    std::uint32_t word_5c(std::size_t n) const;
    std::uint32_t word_68(std::size_t n) const;
    bool flag_68_3(std::size_t n) const;
    bool lacks_flag_6d_3(std::size_t n) const;
    bool flag_6e_2(std::size_t n) const;
    std::uint32_t word_70(std::size_t n) const;
    std::uint32_t word_80(std::size_t n) const;
    std::optional<WeaponEffect> effect(std::uint8_t n) const;
    std::uint8_t byte_84(std::uint8_t n) const;
    float real_88(std::size_t n) const;
    float real_8c(std::size_t n) const;
    std::uint8_t ammo_type(std::size_t n) const;
    std::uint32_t clip_size(std::size_t n) const;
    std::uint32_t idle_script(std::size_t n) const;  // u32 at 0xA0, the bytes `clip_size` reads; the clip's capacity is `word_92`
    std::uint32_t word_b0(std::size_t n) const;
    std::uint32_t word_b8(std::size_t n) const;
    std::uint32_t word_c0(std::size_t n) const;
    std::uint32_t word_c4(std::size_t n) const;
    std::uint32_t word_c8(std::size_t n) const;
    std::uint32_t model_id(std::size_t n) const;
    std::uint32_t ammo_text_id(std::size_t kind) const;

    // Fields read by the player's picks, inventory, shots and casings. Each
    // answers 0 outside the table unless its line names another default.
    std::uint8_t variant(std::size_t n) const;  // byte 5: not 0 for a variant of the weapon in its slot
    float real_08(std::size_t n) const;
    float real_0c(std::size_t n) const;  // copied into bullets
    std::uint32_t pellet_count(std::size_t n) const;
    float real_1c(std::size_t n) const;  // the weapon's range; 5.0 outside the table
    float damage(std::size_t n) const;
    float base_spread(std::size_t n) const;
    float spread(std::size_t n) const { return base_spread(n); }  // f32 at 0x24; 0 outside the table
    std::uint8_t casing_material(std::size_t n) const;
    std::uint32_t behaviour_word(std::size_t n) const;  // u32 at 0x6C
    bool passes_class16(std::size_t n) const;           // bit 3 of byte 0x6D clear; true outside the table
    std::int16_t tracer_length(std::size_t n) const;
    std::uint16_t burst_length(std::size_t n) const;  // u16 at 44: shots in a guard's burst
    std::int16_t burst_pause(std::size_t n) const;    // i16 at 64: ticks between a burst's shots
    std::uint8_t casing_delay(std::size_t n) const;
    // What a shot costs and how soon the next may follow, as the match's gun
    // gate reads them; 0 outside the table.
    std::uint32_t fire_interval(std::size_t n) const;   // u32 at 0x40, in ticks
    std::uint8_t rounds_per_shot(std::size_t n) const;  // byte 0x91
    std::array<float, 3> ejection(std::size_t n) const;
    // Fields without a name of their own, by their offset; 0 outside the table.
    std::uint16_t half_28(std::size_t n, std::size_t k) const;  // u16 at 0x28 + 2k, k ≤ 3: rounds per pull by selector
    std::uint8_t byte_54(std::size_t n) const;                  // 0x54 to 0x56: the muzzle flash's colour
    std::uint8_t byte_55(std::size_t n) const;
    std::uint8_t byte_56(std::size_t n) const;
    float real_58(std::size_t n) const;  // the muzzle flash's radius
    float real_98(std::size_t n) const;  // how much each shot of a pull widens the spread
    std::uint8_t byte_04(std::size_t n) const;   // 1: kept only where the level or match offers the weapon
    std::uint8_t byte_06(std::size_t n) const;   // the bots' kind of the weapon
    double double_08(std::size_t n) const;       // the eight bytes at 0x08 as one double, as a thrown object keeps them
    std::uint16_t half_10(std::size_t n) const;  // hit kind; bit 0 also keeps the player's sphere out of a shot's way
    float real_14(std::size_t n) const;          // the aim assist's strength, in hundredths
    std::uint16_t half_60(std::size_t n) const;  // the sound of a match slot's shot
    std::uint8_t byte_69(std::size_t n) const;   // bit 0x40: a charge that goes off when hit
    std::uint8_t byte_6d(std::size_t n) const;
    std::uint8_t byte_6e(std::size_t n) const;
    std::uint16_t half_74(std::size_t n) const;  // ticks between a trail's marks
    // The most rounds of an ammunition kind a taker may carry; 0 past the list.
    std::uint16_t max_rounds(std::size_t kind) const { return kind < ammo_words.size() ? ammo_words[kind] : 0; }

    // The weapon whose loaded count weapon `n` uses: a variant sharing the
    // ammunition of its class's weapon uses that weapon's, any other its own.
    std::size_t base_of(std::size_t n) const;
    // True when a newly taken weapon should replace the current one: both
    // classes ranked in the preference list and the new one earlier. The
    // current weapon's number is taken as 8 bits.
    bool prefers(std::size_t current, std::size_t taken) const;

    // Weapon 1's model and weapon 55's linked-weapon offset differ per level and in multiplayer.
    void patch_for_level(std::uint32_t level_id);
    void patch_for_multiplayer();
};

// Runs `_GLOBAL_$I$weapon_data` and reads `weapon_data` and `ammo_data` from the result.
FormatResult<WeaponTable> load_weapon_data(const Executable& exe);
// The word at byte 4 of every ammunition record, straight from the file (nothing is run):
// the casing model of each ammunition kind, for levels that eject casings.
FormatResult<std::vector<std::uint32_t>> load_ammo_data(const Executable& exe);

}  // namespace gw
