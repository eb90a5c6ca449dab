// Character skins: how one character model hangs on its skeleton.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "core/buf.hpp"
#include "core/console_math.hpp"

namespace gw {

// A 36-byte attachment record as read: nine 32-bit words, the first two kept
// as words and the other seven as floats. Read it through `attach_points`.
struct SkinRecord {
    std::array<std::uint32_t, 2> words{};
    std::array<float, 7> values{};
};

// A point a held item hangs on: a rotation and an offset on one bone. `kind`
// names what hangs there; a negative bone hangs nothing.
struct AttachPoint {
    Quat rotation{};
    std::uint32_t kind = 0;
    std::int32_t bone = -1;
    Vec3 offset{};
    bool operator==(const AttachPoint&) const = default;
};

using SkinPoseRecord = std::array<float, 7>;  // the first three are the bone's rest position

struct CharacterSkin {
    std::vector<std::uint8_t> bone_map;  // per bone: bit 7 follows the animation, bits 0–6 the parent (0x7F none)
    std::vector<std::optional<std::uint32_t>> part_refs;
    std::vector<std::pair<std::uint8_t, std::optional<std::uint32_t>>> part_bones;
    std::vector<SkinPoseRecord> bone_poses;  // empty when the skin has no part references
    std::vector<SkinRecord> records;
    std::uint32_t id = 0;
    std::array<float, 3> vector{};  // per-axis scale of bone translations
    std::uint8_t skeleton = 0;
    std::uint8_t extra = 0;

    // `bone_counts` maps a skeleton id byte to its bone count.
    static FormatResult<CharacterSkin> parse(Bytes entry, const std::map<std::uint8_t, std::uint8_t>& bone_counts);
};

// The skin's attachment points in record order. Each record's nine words are,
// in this order, the rotation x, y, z, w, the kind, the bone (signed) and the
// offset x, y, z; they are taken bit for bit from the words read.
std::vector<AttachPoint> attach_points(const CharacterSkin& skin);

}  // namespace gw
