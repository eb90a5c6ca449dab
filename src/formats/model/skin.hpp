// Character skins: how one character model hangs on its skeleton.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "core/buf.hpp"

namespace gw {

struct SkinRecord {
    std::array<std::uint32_t, 2> words{};
    std::array<float, 7> values{};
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

}  // namespace gw
