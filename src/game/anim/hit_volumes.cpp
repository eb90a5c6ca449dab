/*
 * Walks the collision-bone entries in table order and builds each box from the pose: orientation
 * from one bone matrix, centre from two translations, size from the entry scaled per axis by the
 * skin. Entries whose bones cannot be resolved are skipped, so a volume's position in the result
 * need not match its entry's index.
 */
#include "game/anim/hit_volumes.hpp"

#include "game/anim/bone_parents.hpp"

namespace gw::anim {

std::vector<HitVolume> build_hit_volumes(std::span<const CollisionBone> entries, std::span<const Mat4> bones,
                                         const CharacterSkin& skin) {
    std::vector<HitVolume> out;
    for (std::size_t j = 0; j < entries.size(); ++j) {
        const CollisionBone& e = entries[j];
        // The executable stores the bones as signed halves.
        const auto a = static_cast<std::int16_t>(e.bone_a);
        // 0xFFFF reads as -1 here, which asks for the parent; a negative first bone drops the
        // entry.
        std::int32_t b = static_cast<std::int16_t>(e.bone_b);
        if (a < 0) continue;
        const auto ua = static_cast<std::size_t>(a);
        if (b < 0) {
            if (ua >= skin.bone_map.size()) continue;
            // Only bits 0-6 count: 0x85 gives parent 5, 0xFF gives NO_PARENT.
            b = skin.bone_map[ua] & NO_PARENT;
            if (b == NO_PARENT) continue;
        }
        const auto ub = static_cast<std::size_t>(b);
        if (ua >= bones.size() || ub >= bones.size()) continue;
        const Mat4& ma = bones[ua];
        const Mat4& mb = bones[ub];
        HitVolume v;
        for (std::size_t r = 0; r < 3; ++r) v.matrix[r] = mb[r];
        const float ax = ma[3][0], ay = ma[3][1], az = ma[3][2];
        const float bx = mb[3][0], by = mb[3][1], bz = mb[3][2];
        // With ay 10 and by 8 the first entry's centre lies at y 12, a later entry's at 9.
        v.matrix[3] = j == 0 ? std::array<float, 4>{ax, (ay - by) + ay, az, 1.0f}
                             : std::array<float, 4>{(ax + bx) * 0.5f, (ay + by) * 0.5f, (az + bz) * 0.5f, 1.0f};
        v.size_x = e.size_x * skin.vector[0];
        v.size_y = e.size_y * skin.vector[1];
        v.depth = e.depth * skin.vector[2];
        v.bone = e.bone_a;
        out.push_back(v);
    }
    return out;
}

}  // namespace gw::anim
