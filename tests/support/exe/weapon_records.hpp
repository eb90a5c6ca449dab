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
    WeaponRecordBuilder& slot(std::uint16_t v) { return u16(0x02, v); }            // id_hi
    WeaponRecordBuilder& level_restricted(std::uint8_t v) { return u8(0x04, v); }  // 1: taken away where not available
    WeaponRecordBuilder& variant(std::uint8_t v) { return u8(0x05, v); }
    WeaponRecordBuilder& real_08(float v) { return f32(0x08, v); }
    WeaponRecordBuilder& real_0c(float v) { return f32(0x0C, v); }
    WeaponRecordBuilder& pellets(std::uint32_t v) { return u32(0x18, v); }
    WeaponRecordBuilder& range(float v) { return f32(0x1C, v); }
    WeaponRecordBuilder& damage(float v) { return f32(0x20, v); }
    WeaponRecordBuilder& spread(float v) { return f32(0x24, v); }
    WeaponRecordBuilder& name_text(std::uint32_t v) { return u32(0x38, v); }
    WeaponRecordBuilder& pickup_text(std::uint32_t v) { return u32(0x3C, v); }    // shown for pick-ups in multiplayer
    WeaponRecordBuilder& fire_interval(std::uint32_t v) { return u32(0x40, v); }  // ticks
    WeaponRecordBuilder& charge_frames(std::uint32_t v) { return u32(0x44, v); }
    WeaponRecordBuilder& muzzle_flash(std::uint32_t v) { return u32(0x48, v); }
    WeaponRecordBuilder& casing_material(std::uint8_t v) { return u8(0x50, v); }
    WeaponRecordBuilder& attachment(std::uint8_t v) { return u8(0x50, v); }  // 255: none; the same byte as above
    WeaponRecordBuilder& flash_colour(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
        return u8(0x54, a).u8(0x55, b).u8(0x56, c);
    }
    WeaponRecordBuilder& flash_radius(float v) { return f32(0x58, v); }
    WeaponRecordBuilder& word_5c(std::uint32_t v) { return u32(0x5C, v); }
    WeaponRecordBuilder& projectile_model(std::uint32_t v) { return u32(0x5C, v); }  // the same word as above
    WeaponRecordBuilder& flags_68(std::uint32_t v) { return u32(0x68, v); }
    WeaponRecordBuilder& behaviour(std::uint32_t v) { return u32(0x6C, v); }
    WeaponRecordBuilder& byte_6d(std::uint8_t v) { return u8(0x6D, v); }
    WeaponRecordBuilder& byte_6e(std::uint8_t v) { return u8(0x6E, v); }
    WeaponRecordBuilder& flags_70(std::uint32_t v) { return u32(0x70, v); }
    WeaponRecordBuilder& tracer_length(std::int16_t v) { return u16(0x76, static_cast<std::uint16_t>(v)); }
    WeaponRecordBuilder& casing_delay(std::uint8_t v) { return u8(0x78, v); }
    WeaponRecordBuilder& effect(std::uint32_t v) { return u32(0x80, v); }  // 0: none
    WeaponRecordBuilder& body_aimed(std::uint8_t v) { return u8(0x84, v); }
    WeaponRecordBuilder& ammo_kind(std::uint8_t v) { return u8(0x90, v); }
    WeaponRecordBuilder& rounds_per_shot(std::uint8_t v) { return u8(0x91, v); }
    WeaponRecordBuilder& clip_size(std::uint16_t v) { return u16(0x92, v); }
    WeaponRecordBuilder& spread_growth(float v) { return f32(0x98, v); }
    // Gun scripts.
    WeaponRecordBuilder& idle_script(std::uint32_t v) { return u32(0xA0, v); }
    WeaponRecordBuilder& reload_script(std::uint32_t v) { return u32(0xA4, v); }
    WeaponRecordBuilder& reload_start_script(std::uint32_t v) { return u32(0xA8, v); }
    WeaponRecordBuilder& reload_end_script(std::uint32_t v) { return u32(0xAC, v); }
    WeaponRecordBuilder& fire_script(std::uint32_t v) { return u32(0xB0, v); }
    WeaponRecordBuilder& alt_fire_script(std::uint32_t v) { return u32(0xB4, v); }
    WeaponRecordBuilder& wind_up_script(std::uint32_t v) { return u32(0xB8, v); }  // 0: no firing phase
    WeaponRecordBuilder& wind_down_script(std::uint32_t v) { return u32(0xBC, v); }
    WeaponRecordBuilder& draw_script(std::uint32_t v) { return u32(0xC0, v); }
    WeaponRecordBuilder& holster_script(std::uint32_t v) { return u32(0xC4, v); }
    WeaponRecordBuilder& swap_script(std::uint32_t v) { return u32(0xC8, v); }
    WeaponRecordBuilder& fidget_script(std::uint32_t v) { return u32(0xCC, v); }
    WeaponRecordBuilder& model(std::uint32_t v) { return u32(0xDC, v); }
    WeaponRecordBuilder& view_offset(float x, float y, float z) { return f32(0xE0, x).f32(0xE4, y).f32(0xE8, z); }
    WeaponRecordBuilder& ejection(float x, float y, float z) { return f32(0xF8, x).f32(0xFC, y).f32(0x100, z); }
    // One of the four words of rounds per trigger pull, by mode 0 to 3.
    WeaponRecordBuilder& rounds_per_pull(std::size_t mode, std::uint16_t v) { return u16(0x28 + 2 * mode, v); }
    WeaponRecordBuilder& id_word(std::uint16_t v) { return u16(0x00, v); }  // the same word as id_lo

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
    // The u32 at byte 8 of the kind's ammunition record: the text id of its name.
    WeaponTableBuilder& ammo_text(std::size_t kind, std::uint32_t text_id);
    WeaponTable build() const;
    // The records as the executable stores them, back to back.
    std::vector<std::uint8_t> weapon_bytes() const;
    std::vector<std::uint8_t> ammo_bytes() const;

private:
    std::vector<WeaponRecordBuilder> records_;
    std::vector<AmmoRecord> ammo_;
};

}  // namespace gw::test
