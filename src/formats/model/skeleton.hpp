// A skeleton entry of a level archive: the rest point of each bone.
#pragma once

#include <cstdint>
#include <vector>

#include "core/buf.hpp"
#include "core/console_math.hpp"

namespace gw {

struct Skeleton {
    std::vector<Vec3> points;  // one rest point per bone
    std::uint32_t word1 = 0;
    std::uint32_t word2 = 0;
    std::uint32_t word3 = 0;
    std::uint16_t id = 0;  // its low byte is the id that skins name
    std::uint8_t bone_count = 0;

    static FormatResult<Skeleton> parse(Bytes entry);
    std::uint8_t id_byte() const { return static_cast<std::uint8_t>(id & 0xFF); }
};

}  // namespace gw
