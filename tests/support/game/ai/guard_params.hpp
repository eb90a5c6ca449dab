// Guard placement parameters for the creation and spawner tests: the words
// that name a guard's group, with or without a whole group definition.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/level/records.hpp"

namespace gw::test {

// The parameters that name guard group `slot` with a valid descriptor pair:
// k1 = 1 and k2 = 2, so a definition's header sits at key 23 and, with q = 2,
// its second record at keys 26 and 27.
inline std::vector<PlacementParam> group_params(std::uint32_t slot) {
    return {{15, slot}, {17, 0x10001}, {20, 0x20002}};
}

// Those parameters with a whole definition whose second record gives aim
// error a, group values b, f and g, and health c.
inline std::vector<PlacementParam> defined_group_params(std::uint32_t slot, std::uint32_t a, std::uint32_t b,
                                                        std::uint32_t c, std::uint32_t f, std::uint32_t g) {
    std::vector<PlacementParam> p = group_params(slot);
    p.insert(p.end(), {{23, 0x80010006}, {26, a | b << 8 | c << 11}, {27, f | g << 8}});
    return p;
}

}  // namespace gw::test
