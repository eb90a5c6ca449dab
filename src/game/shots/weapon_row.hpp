// Raw reads of one weapon row by byte offset, for the passes that read fields
// the weapon table does not name.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/buf.hpp"
#include "formats/exe/weapon.hpp"

namespace gw::ai {

// A weapon number past the table gives a row that reads as zeros.
struct WeaponRow {
    const WeaponRecord* r = nullptr;

    std::uint8_t u8(std::size_t at) const { return r ? (*r)[at] : 0; }
    std::uint16_t u16(std::size_t at) const { return r ? static_cast<std::uint16_t>((*r)[at] | (*r)[at + 1] << 8) : 0; }
    std::uint32_t u32(std::size_t at) const {
        return r ? std::uint32_t{(*r)[at]} | std::uint32_t{(*r)[at + 1]} << 8 | std::uint32_t{(*r)[at + 2]} << 16 |
                       std::uint32_t{(*r)[at + 3]} << 24
                 : 0;
    }
    float f32(std::size_t at) const {
        const std::uint32_t bits = u32(at);
        float f = 0.0f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
};

inline WeaponRow weapon_row(const WeaponTable* table, std::uint16_t weapon) {
    if (!table || weapon >= table->weapons.size()) return {};
    return {&table->weapons[weapon]};
}

using Row = WeaponRow;

inline Row row_of(const WeaponTable* table, std::uint16_t weapon) { return weapon_row(table, weapon); }

// Row fields read by more than one pass.
inline constexpr std::size_t ROW_PARAM_A = 0x08, ROW_PARAM_B = 0x0C;
inline constexpr std::size_t ROW_FLAGS_6D = 0x6D, ROW_EFFECT_FLAGS = 0x70;

// Firing flags of the raw record.
inline constexpr std::uint32_t NO_SPREAD = 0x400000;   // word at 0x68
inline constexpr std::uint32_t QUARTER_SPEED = 0x200;  // word at 0x6C

inline float f32_at(const WeaponRecord& w, std::size_t at) { return std::bit_cast<float>(le32(w.data() + at)); }

}  // namespace gw::ai
