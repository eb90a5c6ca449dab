// Raw reads of one weapon row by byte offset, for the passes that read fields
// the weapon table does not name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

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

}  // namespace gw::ai
