// The match equipment's kit: weapon availability lists (one byte per weapon
// number, 1 when the level loads the weapon's model) and a weapon table in
// which every weapon has a model, is its own base weapon, and has an
// ammunition kind and clip size of its own that a test can tell apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "formats/exe/weapon.hpp"
#include "support/exe/weapon_records.hpp"

namespace gw::test {

// A list of `count` bytes (114 by default, the weapon numbers a level checks),
// every weapon available until changed.
class AvailabilityBuilder {
public:
    static constexpr std::size_t WEAPON_NUMBERS = 114;

    explicit AvailabilityBuilder(std::size_t count = WEAPON_NUMBERS, std::uint8_t fill = 1) : bytes_(count, fill) {}

    AvailabilityBuilder& without(std::initializer_list<std::size_t> weapons) { return set(weapons, 0); }
    AvailabilityBuilder& with(std::initializer_list<std::size_t> weapons) { return set(weapons, 1); }
    std::vector<std::uint8_t> build() const { return bytes_; }

private:
    AvailabilityBuilder& set(std::initializer_list<std::size_t> weapons, std::uint8_t value) {
        for (const std::size_t w : weapons) {
            if (w >= bytes_.size()) bytes_.resize(w + 1, 0);
            bytes_[w] = value;
        }
        return *this;
    }

    std::vector<std::uint8_t> bytes_;
};

// The equipment table: records 0..114. Weapon 1 (the empty hand's slot
// weapon) has no ammunition and no clip; every other weapon k has kind
// `equip_kind(k)` (1..31, weapons 26, 27, 59 and 80 apart) and clip
// `equip_clip(k)`, and every kind may hold 999 rounds. Tests change single
// records through the builder.
constexpr std::uint8_t equip_kind(std::size_t k) { return k == 1 ? 0 : static_cast<std::uint8_t>(1 + k % 31); }
constexpr std::uint16_t equip_clip(std::size_t k) { return k == 1 ? 0 : static_cast<std::uint16_t>(k + 4); }
constexpr std::uint32_t equip_model(std::size_t k) { return 0x05000000u + static_cast<std::uint32_t>(k); }
inline constexpr std::size_t EQUIP_TABLE_SIZE = 115;
inline constexpr std::uint16_t EQUIP_MAX_ROUNDS = 999;

inline WeaponTableBuilder equip_table_builder() {
    WeaponTableBuilder b(EQUIP_TABLE_SIZE);
    for (std::size_t k = 1; k < EQUIP_TABLE_SIZE; ++k)
        b.weapon(k)
            .model(equip_model(k))
            .slot(static_cast<std::uint16_t>(k))
            .ammo_kind(equip_kind(k))
            .clip_size(equip_clip(k));
    for (std::size_t kind = 0; kind < 34; ++kind) b.max_rounds(kind, EQUIP_MAX_ROUNDS);
    return b;
}

}  // namespace gw::test
