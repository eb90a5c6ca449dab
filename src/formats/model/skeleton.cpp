#include "formats/model/skeleton.hpp"

#include "formats/level/records.hpp"

namespace gw {

FormatResult<Skeleton> Skeleton::parse(Bytes entry) {
    Skeleton s;
    GW_TRY(s.bone_count, read_u8(entry, 2));
    s.points.reserve(s.bone_count);
    // The bone points are read before the header words, so a short entry
    // reports its first missing point first.
    for (std::uint64_t i = 0; i < s.bone_count; ++i) {
        GW_TRY(const Vec3 p, read_vec3(entry, 16 + 12 * i));
        s.points.push_back(p);
    }
    GW_TRY(s.word1, read_u32_le(entry, 4));
    GW_TRY(s.word2, read_u32_le(entry, 8));
    GW_TRY(s.word3, read_u32_le(entry, 12));
    GW_TRY(s.id, read_u16_le(entry, 0));
    return s;
}

}  // namespace gw
