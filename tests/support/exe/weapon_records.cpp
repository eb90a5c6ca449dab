/*
 * Packs values low byte first into raw weapon and ammunition records, then hands the table out
 * either as a WeaponTable or as flat bytes. Both forms come from the same stored records, so they
 * agree, and building copies them, which leaves the builder free for further changes.
 */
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
    // Growing may move the records, so a reference kept from an earlier call must not be used
    // after a call that grows the table.
    if (n >= records_.size()) records_.resize(n + 1);
    return records_[n];
}

WeaponTableBuilder& WeaponTableBuilder::max_rounds(std::size_t kind, std::uint16_t rounds) {
    if (kind >= ammo_.size()) ammo_.resize(kind + 1);
    // 300 rounds (0x012C) become 0x2C in byte 2 and 0x01 in byte 3.
    ammo_[kind][2] = static_cast<std::uint8_t>(rounds);
    ammo_[kind][3] = static_cast<std::uint8_t>(rounds >> 8);
    return *this;
}

WeaponTableBuilder& WeaponTableBuilder::ammo_text(std::size_t kind, std::uint32_t text_id) {
    if (kind >= ammo_.size()) ammo_.resize(kind + 1);
    for (std::size_t k = 0; k < 4; ++k) ammo_[kind][8 + k] = static_cast<std::uint8_t>(text_id >> (8 * k));
    return *this;
}

WeaponTable WeaponTableBuilder::build() const {
    WeaponTable t;
    for (const WeaponRecordBuilder& r : records_) t.weapons.push_back(r.bytes);
    t.ammo_records = ammo_;
    // Joins bytes 2 and 3 again, so a kind that only got a text id, or was skipped over while
    // growing, has 0 rounds.
    for (const AmmoRecord& a : ammo_) t.ammo_words.push_back(static_cast<std::uint16_t>(a[2] | a[3] << 8));
    return t;
}

std::vector<std::uint8_t> WeaponTableBuilder::weapon_bytes() const {
    std::vector<std::uint8_t> out;
    for (const WeaponRecordBuilder& r : records_) out.insert(out.end(), r.bytes.begin(), r.bytes.end());
    return out;
}

std::vector<std::uint8_t> WeaponTableBuilder::ammo_bytes() const {
    std::vector<std::uint8_t> out;
    for (const AmmoRecord& a : ammo_) out.insert(out.end(), a.begin(), a.end());
    return out;
}

}  // namespace gw::test
