/*
 * Turns plain spec structs into the little-endian bytes of level records, so that tests can state
 * a level's content field by field. The functions share no state: each fills a fresh LeWriter in
 * storage order and hands its bytes over, except append_name_object, which adds to a buffer the
 * caller owns. Counts normally come from the vectors' sizes. Where a count can be overridden, only
 * the stated number changes and the records written stay the same, which lets a test build input
 * whose count disagrees with its data.
 */
#include "support/level/level_records.hpp"

namespace gw::test {

namespace {
// `s` zero-padded or cut to `width` bytes.
void fixed_text(LeWriter& w, const std::string& s, std::size_t width) {
    // A string of `width` bytes or more fills the field completely and leaves no zero at its end.
    for (std::size_t i = 0; i < width; ++i) w.u8(i < s.size() ? static_cast<std::uint8_t>(s[i]) : 0);
}
}  // namespace

// No record count is written in front, so the payload's length and the parameter counts alone tell
// where the records end.
std::vector<std::uint8_t> placements_payload(const std::vector<PlacementSpec>& placements) {
    LeWriter w;
    for (const PlacementSpec& p : placements) {
        w.u16(p.entity_index).u16(p.id16).i32(p.entity_id).u32(p.kind_word);
        for (float f : p.position) w.f32(f);
        for (float f : p.angles) w.f32(f);
        for (float f : p.orientation) w.f32(f);
        for (float f : p.scale) w.f32(f);
        w.u32(p.key_path_word).u32(p.key_path_index);
        // An override changes this word only. With two pairs in params and an override of 5, the
        // record states 5 and still holds two pairs.
        w.u32(p.count_override.value_or(static_cast<std::uint32_t>(p.params.size())));
        for (const auto& [tag, value] : p.params) w.u32(tag).u32(value);
    }
    // w.bytes is a member, not a local variable, so without std::move the return would copy it.
    return std::move(w.bytes);
}

// Each sound takes 32 bytes: a filler word, the sound word and six floats.
std::vector<std::uint8_t> map_sounds_payload(const std::vector<MapSoundSpec>& sounds, std::optional<std::uint32_t> count) {
    LeWriter w;
    w.u32(count.value_or(static_cast<std::uint32_t>(sounds.size())));
    for (const MapSoundSpec& s : sounds) {
        w.u32(0xDEADBEEF).u32(s.sound);
        for (float f : s.values) w.f32(f);
    }
    return std::move(w.bytes);
}

std::vector<std::uint8_t> lights_payload(const std::vector<LightSpec>& lights, std::optional<std::uint32_t> count) {
    LeWriter w;
    w.u32(count.value_or(static_cast<std::uint32_t>(lights.size())));
    for (const LightSpec& l : lights) {
        for (float f : l.position) w.f32(f);
        // The radius goes out as given, so the caller does the squaring: a radius of 3 is passed
        // as 9.
        w.f32(l.squared_radius).u32(0xDEADBEEF);
        for (float f : l.colour) w.f32(f);
    }
    return std::move(w.bytes);
}

// Eight bytes a reference, the second word being filler, and no count in front. An empty list
// gives an empty payload.
std::vector<std::uint8_t> entity_refs_payload(const std::vector<std::int32_t>& refs) {
    LeWriter w;
    for (std::int32_t r : refs) w.i32(r).u32(0xDEADBEEF);
    return std::move(w.bytes);
}

std::vector<std::uint8_t> portals_payload(const std::vector<PortalSpec>& portals) {
    LeWriter w;
    w.u32(static_cast<std::uint32_t>(portals.size()));
    for (const PortalSpec& p : portals) {
        for (const auto& c : p.corners)
            for (float f : c) w.f32(f);
        // The filler completes the record at 56 bytes: 48 for the four corners and 8 for these
        // shorts.
        w.u16(p.cel_a).u16(p.cel_b).u16(p.aux).u16(0xBEEF);
    }
    return std::move(w.bytes);
}

std::vector<std::uint8_t> point_sets_payload(const std::vector<PointSetSpec>& sets, std::optional<std::uint32_t> count) {
    LeWriter w;
    w.u32(count.value_or(static_cast<std::uint32_t>(sets.size())));
    for (const PointSetSpec& s : sets) {
        w.u32(s.type_word).u32(s.word1).u32(s.link1).u32(s.link2).u16(s.short1).u16(s.short2);
        for (float f : s.values) w.f32(f);
        // This count closes a 64-byte set header and cannot be overridden. Each point adds 20
        // bytes, so a set of two points takes 104.
        w.u32(static_cast<std::uint32_t>(s.points.size()));
        for (const PointSpec& p : s.points) {
            for (float f : p.xyz) w.f32(f);
            w.u32(p.word).f32(p.value);
        }
    }
    return std::move(w.bytes);
}

std::vector<std::uint8_t> skeleton_entry(const SkeletonSpec& s) {
    LeWriter w;
    // The point count has one byte, so at most 255 points can be stated; 256 would be written as
    // 0. The header is 16 bytes long and each point adds 12.
    w.u16(s.id).u8(static_cast<std::uint8_t>(s.points.size())).u8(0).u32(s.word1).u32(s.word2).u32(s.word3);
    for (const auto& p : s.points)
        for (float f : p) w.f32(f);
    return std::move(w.bytes);
}

std::vector<std::uint8_t> ai_paths_payload(const std::vector<AiPathSpec>& paths, std::uint32_t version) {
    LeWriter w;
    w.u32(version).u32(static_cast<std::uint32_t>(paths.size()));
    for (const AiPathSpec& p : paths) {
        // Bit 0 changes nodes and links in opposite directions: nodes shrink from 64 to 32 bytes,
        // while links grow from 16 to 20.
        const bool short_layout = (p.flags & 1) != 0;
        fixed_text(w, p.name, 128);
        w.u32(p.flags);
        for (std::uint32_t word : p.words) w.u32(word);
        // The node count and the size of the extra bytes both come before those bytes, and the
        // nodes follow them without padding.
        w.u32(static_cast<std::uint32_t>(p.nodes.size())).u32(static_cast<std::uint32_t>(p.extra.size())).raw(p.extra);
        for (const AiNodeSpec& n : p.nodes) {
            // Lets a test list only the leading values it cares about. Values beyond the layout's
            // ten, or two in the short one, are not written.
            auto value = [&](std::size_t i) { return i < n.values.size() ? n.values[i] : 0u; };
            w.u32(0xAAAAAAAA).u32(value(0)).u32(0xBBBBBBBB).u32(0xCCCCCCCC);
            for (float f : n.position) w.f32(f);
            const std::size_t further = short_layout ? 1 : 9;
            for (std::size_t i = 0; i < further; ++i) w.u32(value(1 + i));
        }
        w.u32(static_cast<std::uint32_t>(p.links.size()));
        for (const auto& [a, b] : p.links) {
            w.u32(0x11111111).u32(0x22222222).u16(a).u16(b).u32(0x33333333);
            if (short_layout) w.u32(0x44444444);
        }
    }
    return std::move(w.bytes);
}

// Adds exactly 11 bytes: the opcode, the four-byte id and six zero bytes.
void append_name_object(std::vector<std::uint8_t>& code, std::uint32_t id) {
    LeWriter w;
    w.u8(7).u32(id).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0);
    code.insert(code.end(), w.bytes.begin(), w.bytes.end());
}

std::vector<std::uint8_t> nis_script_entry(const NisScriptSpec& s) {
    LeWriter w;
    w.u16(0x1C).u16(s.flag).u16(s.stream_count.value_or(static_cast<std::uint16_t>(s.streams.size())));
    w.u16(s.loop_start).u16(s.end_time);
    // The stated length is four more than the code's own size, so 8 bytes of code are stated as
    // 12.
    for (const NisStreamSpec& st : s.streams)
        w.u16(st.param_a).u16(st.param_b).u32(static_cast<std::uint32_t>(st.code.size() + 4)).raw(st.code);
    // The key count and the gap are stated first, then the filler bytes, then 48 bytes for each
    // key.
    w.u32(static_cast<std::uint32_t>(s.keys.size())).u32(s.gap);
    for (std::uint32_t i = 0; i < s.gap; ++i) w.u8(0xEE);
    for (const NisKeySpec& k : s.keys) {
        for (float f : k.values) w.f32(f);
        for (std::uint8_t b : k.tag) w.u8(b);
        w.f32(k.extra).f32(k.time);
    }
    return std::move(w.bytes);
}

std::vector<std::uint8_t> skin_entry(const SkinSpec& s) {
    LeWriter w;
    w.u32(s.id);
    for (float f : s.vector) w.f32(f);
    // The counts of refs and bones come before the arrays, refs first, although the bones' data is
    // written first. Each is cut to one byte.
    w.u8(static_cast<std::uint8_t>(s.part_refs.size())).u8(static_cast<std::uint8_t>(s.part_bones.size()));
    w.u8(s.extra).u8(static_cast<std::uint8_t>(s.records.size())).u8(s.skeleton).raw(s.bone_map);
    if (!s.part_bones.empty()) {
        // All bone bytes come first, then padding, then all refs, so the pairs are not stored side
        // by side.
        for (const auto& [bone, ref] : s.part_bones) w.u8(bone);
        w.align(4);
        for (const auto& [bone, ref] : s.part_bones) w.u32(ref);
    }
    if (!s.part_refs.empty()) {
        w.align(4);
        for (std::uint32_t r : s.part_refs) w.u32(r);
        // The entry states no pose count; the caller must supply the number its reader expects.
        for (const auto& pose : s.bone_poses)
            for (float f : pose) w.f32(f);
    }
    for (const auto& [words, values] : s.records) {
        for (std::uint32_t x : words) w.u32(x);
        for (float f : values) w.f32(f);
    }
    return std::move(w.bytes);
}

}  // namespace gw::test
