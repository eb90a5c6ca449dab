// A placement's low-numbered parameters read in one pass. The level-object
// builders read several tags of each placement; Placement::param scans the
// whole list once per tag behind two calls, which the build pays thousands of
// times per level. Only a few builders include this.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "formats/level/records.hpp"

namespace gw {

// The values of tags 0 to N-1 as Placement::param and find_param give them:
// the first pair of a tag wins, 0 (or none) when the tag is absent.
template <std::size_t N>
class PlacementTags {
    static_assert(N <= 32, "one presence bit per tag");

public:
    explicit PlacementTags(const Placement& p) {
        for (const PlacementParam& pair : p.params) {
            if (pair.tag >= N) continue;
            const std::uint32_t bit = std::uint32_t{1} << pair.tag;
            if ((present_ & bit) != 0) continue;
            present_ |= bit;
            values_[pair.tag] = pair.value;
        }
    }
    std::uint32_t operator[](std::size_t tag) const { return values_[tag]; }
    std::optional<std::uint32_t> find(std::size_t tag) const {
        if ((present_ >> tag & 1u) == 0) return std::nullopt;
        return values_[tag];
    }

private:
    std::array<std::uint32_t, N> values_{};
    std::uint32_t present_ = 0;
};

}  // namespace gw
