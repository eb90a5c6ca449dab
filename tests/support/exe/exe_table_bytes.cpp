/*
 * Serialises test records into the tables that readers look up in the executable, mostly by
 * appending fields in layout order to an LeBytes. Nothing pads a record automatically, so the
 * widths appended for one record must add up to its size, and gaps are written out as zeros or
 * filler. Some functions only return bytes for the caller to place, while others append to an
 * ElfBuilder directly. The animation tables also contain addresses, so there the order of
 * appending matters.
 */
#include "support/exe/exe_table_bytes.hpp"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace gw::test {

// Writes the float's IEEE bits, so 0.5 becomes 00 00 00 3F.
LeBytes& LeBytes::f32(float v) { return u32(std::bit_cast<std::uint32_t>(v)); }

std::vector<std::uint8_t> file_list_table(std::span<const FileListRecord> records) {
    LeBytes out;
    for (const FileListRecord& r : records) {
        // A name of exactly 16 bytes is accepted and leaves no terminating zero in its field.
        if (r.name.size() > 16) throw std::logic_error("FileList names hold 16 bytes");
        std::array<std::uint8_t, 16> name{};
        std::copy(r.name.begin(), r.name.end(), name.begin());
        out.raw(name).u32(r.offset).u32(r.size).u32(r.pad24).u32(r.pad28);
    }
    return out.bytes;
}

ElfBuilder tuning_executable(std::span<const std::string_view> missing) {
    ElfBuilder b;
    for (std::size_t i = 0; i < TUNING_SYMBOL_NAMES.size(); ++i) {
        const std::string_view name = TUNING_SYMBOL_NAMES[i];
        // Skipping a name does not renumber the rest: Plr_AimSpeed_Y is 1.5 whether or not
        // Plr_AimSpeed_X is missing. A name in the list that matches no tuning symbol has no
        // effect.
        if (std::find(missing.begin(), missing.end(), name) != missing.end()) continue;
        b.append_table(std::string(name), LeBytes{}.f32(static_cast<float>(i) + 0.5f).bytes, 4);
    }
    return b;
}

std::vector<std::uint8_t> bone_table(std::span<const CollisionBone> bones, bool terminated) {
    LeBytes out;
    for (const CollisionBone& c : bones)
        out.u16(c.bone_a).u16(c.bone_b).u32(0xEEEEEEEE).f32(c.size_x).f32(c.size_y).f32(c.depth);
    // The marker's 2 bytes and 18 zeros make a full 20-byte entry.
    if (terminated) out.u16(0xFFFF).zeros(18);
    return out.bytes;
}

std::vector<std::uint8_t> drone_type_settings(std::span<const DroneTypeRecord> records) {
    LeBytes out;
    for (const DroneTypeRecord& r : records) out.u32(r.word).u32(r.routine).u32(0xEEEEEEEE);
    return out.bytes;
}

std::vector<std::uint8_t> transition_list(std::span<const AnimTransition> entries, bool terminated) {
    LeBytes out;
    // An entry whose event is 0xFF starts with the same byte as the end entry, so avoid it in
    // lists meant to be read to their end.
    for (const AnimTransition& t : entries) out.u8(t.event).u8(t.variants).u16(t.anim_set).u8(t.param).u8(t.param_flag);
    if (terminated) out.u8(0xFF).zeros(5);
    return out.bytes;
}

void add_anim_tables(ElfBuilder& b, const AnimStatesLayout& layout, std::uint32_t n) {
    std::vector<std::array<std::uint8_t, 24>> info(n);
    std::vector<std::array<std::uint16_t, 27>> tables(n);
    for (std::uint32_t j = 0; j < n; ++j) {
        // The value wraps at 256: record 11 starts with 264 - 256 = 8, and record 32 repeats
        // record 0.
        for (std::uint32_t k = 0; k < 24; ++k) info[j][k] = static_cast<std::uint8_t>(j * 24 + k);
        // The shift binds tighter than the mask, so word 5 of record 3 is 0x0305. Since w stays
        // below 27 it never touches the record's byte, which itself repeats after 256 records.
        for (std::uint32_t w = 0; w < 27; ++w) tables[j][w] = static_cast<std::uint16_t>((j << 8 & 0xFF00) | w);
    }
    add_anim_tables(b, layout, info, tables);
}

void add_anim_tables(ElfBuilder& b, const AnimStatesLayout& layout, std::span<const std::array<std::uint8_t, 24>> info,
                     std::span<const std::array<std::uint16_t, 27>> tables) {
    // The lists go after the states in the builder's table segment, whose addresses are known
    // only once appended; the states are therefore written last, into a reserved block.
    LeBytes lists;
    // Holds each state's list position plus one, because the first list really does start at 0 and
    // must differ from no list. If that list has two entries it takes 2 * 6 + 6 = 18 bytes, so the
    // next one is stored as 19 and resolves to lists_at + 18.
    std::array<std::uint32_t, 119> offsets{};
    for (std::size_t k = 0; k < 119; ++k) {
        if (layout.lists[k].empty()) continue;
        offsets[k] = static_cast<std::uint32_t>(lists.bytes.size()) + 1;  // +1: 0 means none
        lists.raw(transition_list(layout.lists[k]));
    }
    // The lists are appended before the states because each state record stores the absolute
    // address of its list.
    const std::uint32_t lists_at = b.append_table("DroneAnimStateLists", lists.bytes, 4);
    LeBytes states;
    // Each state takes 2 + 6 + 4 = 12 bytes, and the - 1 undoes the bias in offsets.
    for (std::size_t k = 0; k < 119; ++k)
        states.u16(layout.anim_sets[k]).zeros(6).u32(offsets[k] ? lists_at + offsets[k] - 1 : 0);
    b.append_table("DroneAnimStates", states.bytes, 4);
    LeBytes info_bytes, table_bytes;
    for (const auto& record : info) info_bytes.raw(record);
    // A record's 27 halfwords are widened to 32-bit words, 108 bytes in all.
    for (const auto& record : tables)
        for (std::uint16_t word : record) table_bytes.u32(0xABCD0000u | word);
    b.append_table("Drone_AnimInfo", info_bytes.bytes, 4);
    b.append_table("Drone_AnimTables", table_bytes.bytes, 4);
}

std::vector<std::uint8_t> drone_sfx_records(std::span<const DroneSfxInfo> records) {
    LeBytes out;
    // The sound is at offset 0, value_b at 4 and repeat_gap at 12; the filler words between and
    // after them keep the record at 32 bytes.
    for (const DroneSfxInfo& r : records)
        out.u32(r.sound).u32(r.value_b).u32(0xEEEEEEEE).u32(r.repeat_gap).u32(0xEEEEEEEE).u32(0xEEEEEEEE).u32(0xEEEEEEEE).u32(0xEEEEEEEE);
    return out.bytes;
}

std::vector<std::uint8_t> map_music_records(std::span<const MapMusicRecord> records) {
    LeBytes out;
    for (const MapMusicRecord& r : records) {
        out.u32(r.level_id).u32(r.music_id);
        for (std::uint32_t w : r.words) out.u32(w);
        // The lists start at offsets 36 and 56 whatever their length. A list of two values gets
        // three filler words, and a full list of five gets none, so nothing marks its end.
        for (const auto* list : {&r.list_a, &r.list_b}) {
            if (list->size() > 5) throw std::logic_error("a MapMusic list holds five values");
            for (std::uint32_t v : *list) out.u32(v);
            for (std::size_t k = list->size(); k < 5; ++k) out.u32(0xFFFFFFFF);
        }
    }
    return out.bytes;
}

std::vector<std::uint8_t> map_drone_records(std::span<const MapDroneDataEntry> records) {
    LeBytes out;
    // The fields take 4 + 2 + 2 + 4 + 4 = 16 bytes with no gaps.
    for (const MapDroneDataEntry& r : records) out.u32(r.level_id).u16(r.half4).u16(r.half6).u32(r.word8).f32(r.value12);
    return out.bytes;
}

std::vector<std::uint8_t> stick_mapping_bytes(std::size_t count) {
    std::vector<std::uint8_t> out(count);
    // Entry 36 is 255 and entry 37 wraps to 6. As 7 is odd, no value repeats within 256 entries,
    // so a lookup that is off by any amount in a table of 129 shows up.
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>(7 * i + 3);
    return out;
}

std::uint32_t append_stick_mapping(ElfBuilder& b, std::span<const std::uint8_t> bytes) {
    // Alignment 1 fits a table of single bytes, which has no need of padding before it.
    return b.append_table(std::string(STICK_MAPPING_SYMBOL), bytes, 1);
}

}  // namespace gw::test
