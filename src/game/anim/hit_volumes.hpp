// The boxes a posed character is hit in: one per collision-bone entry, placed
// between two bones and sized by the skin's scale.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/console_math.hpp"
#include "formats/exe/exe_tables.hpp"
#include "formats/model/skin.hpp"

namespace gw::anim {

struct HitVolume {
    Mat4 matrix{};  // rows 0-2 the orientation, row 3 the centre and 1
    float size_x = 0.0f;
    float size_y = 0.0f;
    float depth = 0.0f;
    std::uint16_t bone = 0;  // the entry's first bone
    bool operator==(const HitVolume&) const = default;
};

// One volume per entry whose bones the pose has, oriented as its second bone
// (a negative second bone standing for the first one's parent) and centred
// between the two; the first entry sits as far beyond its first bone, in
// height, as the second lies below it. Entries without a volume still count.
std::vector<HitVolume> build_hit_volumes(std::span<const CollisionBone> entries, std::span<const Mat4> bones,
                                         const CharacterSkin& skin);

}  // namespace gw::anim
