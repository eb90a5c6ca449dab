// Boxes binned on a coarse x/z grid, so that "which of these boxes hold this
// point" or "which reach this range" costs the few boxes near the point
// rather than a scan of them all. A lookup lists every box a full scan in
// index order could accept, in that same order (a candidate still needs the
// caller's own test), so a query answered through the bins gives exactly the
// answer of the scan, ties and the first-n cut-offs included.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/console_math.hpp"

namespace gw::world {

struct BinnedBox {
    std::uint32_t index = 0;  // the caller's own number; ascending over the list
    Vec3 min, max;
};

class BoxBins {
public:
    BoxBins() = default;
    // `boxes` in ascending index order.
    explicit BoxBins(std::span<const BinnedBox> boxes);

    // Calls `visit(index)` for every box that may hold `p`, in ascending index
    // order, until it returns false. A box that holds `p` is never left out.
    template <class Visit>
    void for_each_near(const Vec3& p, Visit&& visit) const {
        std::span<const std::uint32_t> local;
        if (const std::optional<std::size_t> bin = bin_of(p)) local = bin_items(*bin);
        // Merge the bin's list with the boxes every lookup sees.
        std::size_t i = 0, j = 0;
        while (i < local.size() || j < everywhere_.size()) {
            std::uint32_t next;
            if (j == everywhere_.size() || (i < local.size() && local[i] < everywhere_[j]))
                next = local[i++];
            else
                next = everywhere_[j++];
            if (!visit(next)) return;
        }
    }

    // Every box whose x/z extent may meet [low, high] (ends included), in
    // ascending index order, each once; every box for a range with a NaN end.
    std::vector<std::uint32_t> near_range(const Vec3& low, const Vec3& high) const;

    std::size_t size() const { return all_.size(); }

private:
    std::optional<std::size_t> bin_of(const Vec3& p) const;
    std::size_t column(float x) const;
    std::size_t row(float z) const;
    std::span<const std::uint32_t> bin_items(std::size_t bin) const {
        return {items_.data() + starts_[bin], items_.data() + starts_[bin + 1]};
    }

    std::vector<std::uint32_t> all_;  // every box, for the ranges no bin can answer
    std::size_t columns_ = 0, rows_ = 0;
    double origin_x_ = 0, origin_z_ = 0, scale_x_ = 0, scale_z_ = 0;
    std::vector<std::uint32_t> starts_;      // per bin, its first item; one more at the end
    std::vector<std::uint32_t> items_;       // box indices, ascending within a bin
    std::vector<std::uint32_t> everywhere_;  // boxes too large or too odd to bin, seen by every lookup
};

}  // namespace gw::world
