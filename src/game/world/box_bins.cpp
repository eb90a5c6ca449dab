#include "game/world/box_bins.hpp"

#include <algorithm>
#include <cmath>

namespace gw::world {

namespace {

// At most this many bins along either side.
constexpr std::size_t MAX_BINS_PER_SIDE = 4096;
// A box covering more bins than this (and more than an eighth of them) is seen
// by every lookup instead, so one level-sized box cannot fill every bin.
constexpr std::size_t WIDE_BOX_BINS = 64;

bool finite_xz(const BinnedBox& b) {
    return std::isfinite(b.min.x) && std::isfinite(b.max.x) && std::isfinite(b.min.z) && std::isfinite(b.max.z);
}

// Bin of coordinate v: monotone in v, so a box's bin range holds the bin of
// every point inside it.
std::size_t bin_index(float v, double origin, double scale, std::size_t count) {
    const double t = std::floor((static_cast<double>(v) - origin) * scale);
    if (!(t > 0.0)) return 0;
    if (t >= static_cast<double>(count - 1)) return count - 1;
    return static_cast<std::size_t>(t);
}

}  // namespace

BoxBins::BoxBins(std::span<const BinnedBox> boxes) {
    all_.reserve(boxes.size());
    for (const BinnedBox& b : boxes) all_.push_back(b.index);
    double min_x = 0, max_x = 0, min_z = 0, max_z = 0;
    bool any = false;
    for (const BinnedBox& b : boxes) {
        // A box reversed on x or z holds nothing, but it is kept where every
        // lookup sees it rather than reasoned away.
        if (!finite_xz(b) || b.min.x > b.max.x || b.min.z > b.max.z) continue;
        if (!any) {
            min_x = b.min.x, max_x = b.max.x, min_z = b.min.z, max_z = b.max.z;
            any = true;
        }
        min_x = std::min<double>(min_x, b.min.x);
        max_x = std::max<double>(max_x, b.max.x);
        min_z = std::min<double>(min_z, b.min.z);
        max_z = std::max<double>(max_z, b.max.z);
    }
    // About one bin per box, shaped like the boxes' extent: a level laid out
    // in a long row gets long rows of bins, not a square of mostly empty ones.
    const double width = max_x - min_x, depth = max_z - min_z;
    const double n = static_cast<double>(std::max<std::size_t>(boxes.size(), 1));
    double across = std::sqrt(n);
    if (width > 0.0 && depth > 0.0)
        across = std::sqrt(n * width / depth);
    else if (width > 0.0)
        across = n;
    else if (depth > 0.0)
        across = 1.0;
    columns_ = std::clamp<std::size_t>(static_cast<std::size_t>(std::ceil(across)), 1, MAX_BINS_PER_SIDE);
    rows_ = std::clamp<std::size_t>(static_cast<std::size_t>(std::ceil(n / static_cast<double>(columns_))), 1,
                                    MAX_BINS_PER_SIDE);
    origin_x_ = min_x;
    origin_z_ = min_z;
    scale_x_ = width > 0.0 ? static_cast<double>(columns_) / width : 0.0;
    scale_z_ = depth > 0.0 ? static_cast<double>(rows_) / depth : 0.0;
    const std::size_t bins = columns_ * rows_;
    const std::size_t wide = std::max(WIDE_BOX_BINS, bins / 8);

    struct Span {
        std::size_t c0, c1, r0, r1;
    };
    std::vector<Span> spans(boxes.size());
    std::vector<std::uint8_t> binned(boxes.size(), 0);
    std::vector<std::uint32_t> counts(bins + 1, 0);
    for (std::size_t k = 0; k < boxes.size(); ++k) {
        const BinnedBox& b = boxes[k];
        if (!any || !finite_xz(b) || b.min.x > b.max.x || b.min.z > b.max.z) {
            everywhere_.push_back(b.index);
            continue;
        }
        const Span s{column(b.min.x), column(b.max.x), row(b.min.z), row(b.max.z)};
        if ((s.c1 - s.c0 + 1) * (s.r1 - s.r0 + 1) > wide) {
            everywhere_.push_back(b.index);
            continue;
        }
        spans[k] = s;
        binned[k] = 1;
        for (std::size_t r = s.r0; r <= s.r1; ++r)
            for (std::size_t c = s.c0; c <= s.c1; ++c) ++counts[r * columns_ + c + 1];
    }
    for (std::size_t i = 0; i < bins; ++i) counts[i + 1] += counts[i];
    starts_ = counts;
    items_.resize(starts_[bins]);
    std::vector<std::uint32_t> fill(starts_.begin(), starts_.end() - 1);
    for (std::size_t k = 0; k < boxes.size(); ++k) {
        if (binned[k] == 0) continue;
        const Span& s = spans[k];
        for (std::size_t r = s.r0; r <= s.r1; ++r)
            for (std::size_t c = s.c0; c <= s.c1; ++c) items_[fill[r * columns_ + c]++] = boxes[k].index;
    }
}

std::size_t BoxBins::column(float x) const { return bin_index(x, origin_x_, scale_x_, columns_); }
std::size_t BoxBins::row(float z) const { return bin_index(z, origin_z_, scale_z_, rows_); }

std::optional<std::size_t> BoxBins::bin_of(const Vec3& p) const {
    // No finite box holds a point off the finite range; only the boxes every
    // lookup sees can.
    if (starts_.empty() || !std::isfinite(p.x) || !std::isfinite(p.z)) return std::nullopt;
    return row(p.z) * columns_ + column(p.x);
}

std::vector<std::uint32_t> BoxBins::near_range(const Vec3& low, const Vec3& high) const {
    if (std::isnan(low.x) || std::isnan(high.x) || std::isnan(low.z) || std::isnan(high.z)) return all_;
    std::vector<std::uint32_t> out = everywhere_;
    if (!starts_.empty()) {
        // A range end off the finite line reaches the grid's edge on that side.
        const std::size_t c0 = std::isfinite(low.x) ? column(low.x) : 0;
        const std::size_t c1 = std::isfinite(high.x) ? column(high.x) : columns_ - 1;
        const std::size_t r0 = std::isfinite(low.z) ? row(low.z) : 0;
        const std::size_t r1 = std::isfinite(high.z) ? row(high.z) : rows_ - 1;
        for (std::size_t r = r0; r <= r1; ++r)
            for (std::size_t c = c0; c <= c1; ++c) {
                const std::span<const std::uint32_t> items = bin_items(r * columns_ + c);
                out.insert(out.end(), items.begin(), items.end());
            }
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

}  // namespace gw::world
