/*
 * Reads a skin entry whose sections follow one another without stored offsets, so `parse` carries
 * one running position from the bone map through to the attachment records. Section lengths come
 * from count bytes in the header and from the skeleton's bone count, which the caller supplies in
 * `bone_counts`. Part bones and part references are optional sections, and skipping one moves
 * everything behind it. The records are kept raw until `attach_points` turns them into typed
 * points.
 */
#include "formats/model/skin.hpp"

#include <bit>

#include <fmt/core.h>

namespace gw {

namespace {

constexpr std::uint32_t NONE = 0xFFFFFFFFu;

// Only all ones means "no reference"; 0 stays a real value.
std::optional<std::uint32_t> optional_word(std::uint32_t w) {
    if (w == NONE) return std::nullopt;
    return w;
}

// Alignment is relative to the start of the entry.
std::uint64_t align4(std::uint64_t pos) { return (pos + 3) & ~std::uint64_t{3}; }

}  // namespace

FormatResult<CharacterSkin> CharacterSkin::parse(Bytes entry, const std::map<std::uint8_t, std::uint8_t>& bone_counts) {
    GW_TRY(const auto a, read_u8(entry, 16));
    GW_TRY(const auto b, read_u8(entry, 17));
    GW_TRY(const auto skeleton, read_u8(entry, 20));
    const auto found = bone_counts.find(skeleton);
    // The bone map and the poses are measured by this count, so the skeleton has to be known
    // before the skin can be read.
    if (found == bone_counts.end())
        return std::unexpected(
            FormatError::invalid(fmt::format("skin uses skeleton {}, which is not loaded", skeleton)));
    const std::uint64_t v = found->second;

    CharacterSkin s;
    s.skeleton = skeleton;
    GW_TRY(const Bytes bones, sub_slice(entry, 21, v, "skin bones"));
    s.bone_map.assign(bones.begin(), bones.end());
    std::uint64_t pos = 21 + v;

    if (b > 0) {
        GW_TRY(const Bytes part_bytes, sub_slice(entry, pos, b, "skin part bones"));
        // The words start at the next multiple of 4: with 20 bones and 2 parts, the bytes sit at
        // 41 and 42 and the words at 44 to 51.
        pos = align4(pos + b);
        s.part_bones.reserve(b);
        for (std::uint64_t i = 0; i < b; ++i) {
            GW_TRY(const auto ref, read_u32_le(entry, pos + 4 * i));
            s.part_bones.emplace_back(part_bytes[i], optional_word(ref));
        }
        pos += 4 * std::uint64_t{b};
    }
    if (a > 0) {
        pos = align4(pos);
        s.part_refs.reserve(a);
        for (std::uint64_t i = 0; i < a; ++i) {
            GW_TRY(const auto ref, read_u32_le(entry, pos + 4 * i));
            s.part_refs.push_back(optional_word(ref));
        }
        pos += 4 * std::uint64_t{a};
        // Poses are present only together with part references. Reading them outside this branch
        // would move the records by 28 bytes per bone.
        s.bone_poses.reserve(v);
        for (std::uint64_t i = 0; i < v; ++i) {
            SkinPoseRecord pose{};
            for (std::size_t f = 0; f < 7; ++f) {
                GW_TRY(pose[f], read_f32_le(entry, pos + 28 * i + 4 * f));
            }
            s.bone_poses.push_back(pose);
        }
        pos += 28 * v;
    }
    GW_TRY(const auto c, read_u8(entry, 19));
    s.records.reserve(c);
    for (std::uint64_t i = 0; i < c; ++i) {
        const std::uint64_t at = pos + 36 * i;
        SkinRecord r;
        for (std::size_t w = 0; w < 2; ++w) {
            GW_TRY(r.words[w], read_u32_le(entry, at + 4 * w));
        }
        for (std::size_t f = 0; f < 7; ++f) {
            GW_TRY(r.values[f], read_f32_le(entry, at + 8 + 4 * f));
        }
        s.records.push_back(r);
    }
    GW_TRY(s.id, read_u32_le(entry, 0));
    GW_TRY(s.extra, read_u8(entry, 18));
    for (std::size_t i = 0; i < 3; ++i) {
        GW_TRY(s.vector[i], read_f32_le(entry, 4 + 4 * i));
    }
    return s;
}

std::vector<AttachPoint> attach_points(const CharacterSkin& skin) {
    std::vector<AttachPoint> out;
    out.reserve(skin.records.size());
    for (const SkinRecord& r : skin.records) {
        const auto& v = r.values;
        // Casting the bits, not converting the number, matters here: a stored bone 5 reads as a
        // tiny float, and a conversion would make it 0.
        out.push_back({.rotation = {std::bit_cast<float>(r.words[0]), std::bit_cast<float>(r.words[1]), v[0], v[1]},
                       .kind = std::bit_cast<std::uint32_t>(v[2]),
                       .bone = std::bit_cast<std::int32_t>(v[3]),
                       .offset = {v[4], v[5], v[6]}});
    }
    return out;
}

}  // namespace gw
