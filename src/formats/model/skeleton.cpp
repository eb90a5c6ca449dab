#include "formats/model/skeleton.hpp"

#include "formats/level/records.hpp"

namespace gw {

FormatResult<Skeleton> Skeleton::parse(Bytes entry) {
    GW_TRY(const auto bones, read_u8(entry, 2));
    Skeleton s;
    s.bone_count = bones;
    s.points.reserve(bones);
    // The bone points are read before the header words, so a short entry
    // reports its first missing point first.
    for (std::uint64_t i = 0; i < bones; ++i) {
        GW_TRY(const auto p, read_vec3(entry, 16 + 12 * i));
        s.points.push_back(p);
    }
    GW_TRY(const auto w1, read_u32_le(entry, 4));
    GW_TRY(const auto w2, read_u32_le(entry, 8));
    GW_TRY(const auto w3, read_u32_le(entry, 12));
    GW_TRY(const auto id, read_u16_le(entry, 0));
    s.word1 = w1;
    s.word2 = w2;
    s.word3 = w3;
    s.id = id;
    return s;
}

}  // namespace gw
