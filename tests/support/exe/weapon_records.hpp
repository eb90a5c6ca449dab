// Weapon tables made in memory: 268-byte weapon records with each field the
// player's code reads set on its own (byte offsets as the record lays them out),
// and the maximum rounds per ammunition kind beside them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/exe/weapon.hpp"

namespace gw::test {

// One record; every setter writes only its own bytes, so fields that share a
// word (the behaviour word at 0x6C and the bytes 0x6D, 0x6E) stay independent.
class WeaponRecordBuilder {
public:
    WeaponRecord bytes{};

    WeaponRecordBuilder& id_lo(std::uint16_t v) { return u16(0x00, v); }
    WeaponRecordBuilder& slot(std::uint16_t v) { return u16(0x02, v); }  // id_hi
    WeaponRecordBuilder& variant(std::uint8_t v) { return u8(0x05, v); }
    WeaponRecordBuilder& real_08(float v) { return f32(0x08, v); }
    WeaponRecordBuilder& real_0c(float v) { return f32(0x0C, v); }
    WeaponRecordBuilder& pellets(std::uint32_t v) { return u32(0x18, v); }
    WeaponRecordBuilder& range(float v) { return f32(0x1C, v); }
    WeaponRecordBuilder& damage(float v) { return f32(0x20, v); }
    WeaponRecordBuilder& spread(float v) { return f32(0x24, v); }
    WeaponRecordBuilder& casing_material(std::uint8_t v) { return u8(0x50, v); }
    WeaponRecordBuilder& word_5c(std::uint32_t v) { return u32(0x5C, v); }
    WeaponRecordBuilder& flags_68(std::uint32_t v) { return u32(0x68, v); }
    WeaponRecordBuilder& behaviour(std::uint32_t v) { return u32(0x6C, v); }
    WeaponRecordBuilder& byte_6d(std::uint8_t v) { return u8(0x6D, v); }
    WeaponRecordBuilder& byte_6e(std::uint8_t v) { return u8(0x6E, v); }
    WeaponRecordBuilder& flags_70(std::uint32_t v) { return u32(0x70, v); }
    WeaponRecordBuilder& tracer_length(std::int16_t v) { return u16(0x76, static_cast<std::uint16_t>(v)); }
    WeaponRecordBuilder& casing_delay(std::uint8_t v) { return u8(0x78, v); }
    WeaponRecordBuilder& ammo_kind(std::uint8_t v) { return u8(0x90, v); }
    WeaponRecordBuilder& clip_size(std::uint16_t v) { return u16(0x92, v); }
    WeaponRecordBuilder& model(std::uint32_t v) { return u32(0xDC, v); }
    WeaponRecordBuilder& ejection(float x, float y, float z) { return f32(0xF8, x).f32(0xFC, y).f32(0x100, z); }

    WeaponRecordBuilder& u8(std::size_t at, std::uint8_t v);
    WeaponRecordBuilder& u16(std::size_t at, std::uint16_t v);
    WeaponRecordBuilder& u32(std::size_t at, std::uint32_t v);
    WeaponRecordBuilder& f32(std::size_t at, float v);
};

// A table of `count` all-zero records (model 0: no weapon) that tests fill one by one.
class WeaponTableBuilder {
public:
    explicit WeaponTableBuilder(std::size_t count = 0) : records_(count) {}
    // Record n, growing the table when n lies past its end.
    WeaponRecordBuilder& weapon(std::size_t n);
    WeaponTableBuilder& max_rounds(std::size_t kind, std::uint16_t rounds);
    WeaponTable build() const;

private:
    std::vector<WeaponRecordBuilder> records_;
    std::vector<std::uint16_t> max_rounds_;
};

}  // namespace gw::test
