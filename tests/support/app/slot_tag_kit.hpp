// Placement tag lists for the slot record reader: a valid list to start
// from, and setters that break one field at a time.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "formats/level/records.hpp"

namespace gw::test {

// The eight values a group's two words A and B pack: A bits 0-7, 8-10,
// 11-18, 19-26, 27-31, B bits 0-7, 8-15, 16.
inline std::array<std::uint32_t, 2> group_words(const std::array<std::uint32_t, 8>& v) {
    return {v[0] | v[1] << 8 | v[2] << 11 | v[3] << 19 | v[4] << 27, v[5] | v[6] << 8 | v[7] << 16};
}

class SlotTagList {
public:
    // Slot `slot`, kind word k = 1 with upper half 10, second word (tag 20)
    // m = 1 with upper half 20, level tag 19 = 3, and the group header at tag
    // 22 with step 3: groups at tags 23-24, 26-27 and 29-30.
    explicit SlotTagList(std::uint32_t slot = 5) {
        set(15, slot).kind(1, 10).set(20, 1 | 20u << 16).set(19, 3).header(0x8001, 9);
        for (std::uint32_t j = 0; j < 3; ++j) {
            const auto [a, b] = group_words(group(j));
            set(23 + 3 * j, a).set(24 + 3 * j, b);
        }
    }
    // The values the list's group j packs.
    static std::array<std::uint32_t, 8> group(std::uint32_t j) { return {j + 1, 7, 200 + j, 255, 31, 40 + j, 255, 1}; }

    // The first pair with `tag` takes the value, or a new pair is added at the end.
    SlotTagList& set(std::uint32_t tag, std::uint32_t value) {
        for (PlacementParam& p : params)
            if (p.tag == tag) {
                p.value = value;
                return *this;
            }
        params.push_back({tag, value});
        return *this;
    }
    SlotTagList& drop(std::uint32_t tag) {
        std::erase_if(params, [tag](const PlacementParam& p) { return p.tag == tag; });
        return *this;
    }
    SlotTagList& kind(std::uint32_t k, std::uint32_t upper) { return set(17, k | upper << 16); }
    SlotTagList& header(std::uint32_t upper, std::uint32_t lower) { return set(22, upper << 16 | lower); }

    std::vector<PlacementParam> params;
};

}  // namespace gw::test
