#include "support/exe/weapon_records.hpp"

#include <bit>

namespace gw::test {

WeaponRecordBuilder& WeaponRecordBuilder::u8(std::size_t at, std::uint8_t v) {
    bytes.at(at) = v;
    return *this;
}

WeaponRecordBuilder& WeaponRecordBuilder::u16(std::size_t at, std::uint16_t v) {
    bytes.at(at) = static_cast<std::uint8_t>(v);
    bytes.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
    return *this;
}

WeaponRecordBuilder& WeaponRecordBuilder::u32(std::size_t at, std::uint32_t v) {
    for (std::size_t k = 0; k < 4; ++k) bytes.at(at + k) = static_cast<std::uint8_t>(v >> (8 * k));
    return *this;
}

WeaponRecordBuilder& WeaponRecordBuilder::f32(std::size_t at, float v) {
    return u32(at, std::bit_cast<std::uint32_t>(v));
}

WeaponRecordBuilder& WeaponTableBuilder::weapon(std::size_t n) {
    if (n >= records_.size()) records_.resize(n + 1);
    return records_[n];
}

WeaponTableBuilder& WeaponTableBuilder::max_rounds(std::size_t kind, std::uint16_t rounds) {
    if (kind >= max_rounds_.size()) max_rounds_.resize(kind + 1);
    max_rounds_[kind] = rounds;
    return *this;
}

WeaponTable WeaponTableBuilder::build() const {
    WeaponTable t;
    for (const WeaponRecordBuilder& r : records_) t.weapons.push_back(r.bytes);
    t.ammo_words = max_rounds_;
    t.ammo_records.resize(max_rounds_.size());
    for (std::size_t k = 0; k < max_rounds_.size(); ++k) {
        t.ammo_records[k][2] = static_cast<std::uint8_t>(max_rounds_[k]);
        t.ammo_records[k][3] = static_cast<std::uint8_t>(max_rounds_[k] >> 8);
    }
    return t;
}

}  // namespace gw::test
