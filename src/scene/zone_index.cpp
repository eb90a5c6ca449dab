/*
 * Lays a grid over the x/z plane and answers point queries from the zones filed in the one cell a
 * point falls in. The constructor picks the cell counts, coarsens them until the filed copies fit
 * a budget, then packs the cells back to back behind a table of starts. Filing and lookup must
 * both go through `column`. Two mutex-guarded stores sit on top: one rebuilds the index when the
 * zone list changes, the other lends out remembered answers tied to one index.
 */
#include "scene/zone_index.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <bit>
#include <mutex>
#include <utility>

namespace gw::scene {

namespace {

// A box with a NaN face or a face past its opposite holds no point: filing
// it nowhere changes no answer.
bool can_hold(const world::CelZone& z) {
    return z.box_min.x <= z.box_max.x && z.box_min.y <= z.box_max.y && z.box_min.z <= z.box_max.z;
}

// Entries a grid may file before it is made coarser: big zones are filed in
// every cell they cover.
std::size_t entry_budget(std::size_t zones) { return 8 * zones + 64; }

}  // namespace

// Never decreasing in `v`: a difference, a product by a positive scale and
// the rounding of each are monotone, and the clamps keep the order. A NaN
// (only a point's own coordinate can be one) lands in column 0, where no box
// holds it anyway.
std::size_t ZoneIndex::column(double v, double origin, double scale, std::size_t count) const {
    const double f = (v - origin) * scale;
    if (!(f >= 0.0)) return 0;
    // Tested before the cast, because converting a double too large for the integer type is
    // undefined. With origin -10, scale 0.5 and 4 columns, -3 gives 3.5 and column 3; -2 gives 4.0
    // and column 3 as well.
    if (f >= static_cast<double>(count)) return count - 1;
    return std::min(static_cast<std::size_t>(f), count - 1);
}

std::size_t ZoneIndex::cell_of(const Vec3& p) const {
    return column(p.z, z0_, z_scale_, nz_) * nx_ + column(p.x, x0_, x_scale_, nx_);
}

ZoneIndex::ZoneIndex(std::span<const world::CelZone> zones) {
    // The grid spans the finite faces of the zones that can hold a point.
    double lo_x = INFINITY, hi_x = -INFINITY, lo_z = INFINITY, hi_z = -INFINITY;
    std::size_t filed = 0;
    for (const world::CelZone& z : zones) {
        if (!can_hold(z)) continue;
        ++filed;
        // Infinite faces would spoil the span the scale is made from; `column` clamps them to an
        // end of the grid instead.
        for (const float x : {z.box_min.x, z.box_max.x})
            if (std::isfinite(x)) lo_x = std::min(lo_x, double{x}), hi_x = std::max(hi_x, double{x});
        for (const float v : {z.box_min.z, z.box_max.z})
            if (std::isfinite(v)) lo_z = std::min(lo_z, double{v}), hi_z = std::max(hi_z, double{v});
    }
    const double span_x = hi_x > lo_x ? hi_x - lo_x : 0.0, span_z = hi_z > lo_z ? hi_z - lo_z : 0.0;
    x0_ = std::isfinite(lo_x) ? lo_x : 0.0;
    z0_ = std::isfinite(lo_z) ? lo_z : 0.0;

    // About one cell per zone, shared between the axes as their spans are.
    const auto cells_along = [](double span, double other, std::size_t n) -> std::size_t {
        // A flat axis gets one column. For 100 zones over 400 by 100 units, x gets sqrt(100 * 400
        // / 100) = 20 cells and z gets sqrt(100 * 100 / 400) = 5.
        if (!(span > 0.0) || !std::isfinite(span)) return 1;
        if (!(other > 0.0) || !std::isfinite(other)) return std::max<std::size_t>(1, n);
        const double c = std::ceil(std::sqrt(static_cast<double>(n) * span / other));
        return static_cast<std::size_t>(std::clamp(c, 1.0, static_cast<double>(std::max<std::size_t>(1, n))));
    };
    nx_ = cells_along(span_x, span_z, filed);
    nz_ = cells_along(span_z, span_x, filed);
    if (nx_ * nz_ > std::max<std::size_t>(1, 2 * filed)) nz_ = std::max<std::size_t>(1, 2 * filed / nx_);

    const auto ranges_total = [&] {
        std::size_t total = 0;
        for (const world::CelZone& z : zones) {
            if (!can_hold(z)) continue;
            const std::size_t ax = column(z.box_min.x, x0_, x_scale_, nx_), bx = column(z.box_max.x, x0_, x_scale_, nx_);
            const std::size_t az = column(z.box_min.z, z0_, z_scale_, nz_), bz = column(z.box_max.z, z0_, z_scale_, nz_);
            total += (bx - ax + 1) * (bz - az + 1);
        }
        return total;
    };
    // The scales must be set before counting, since `ranges_total` depends on them. If 100 zones
    // each cover a whole 20 by 5 grid, 10000 entries exceed the budget of 864; 10 by 2 needs 2000,
    // and 5 by 1 needs 500 and stops. One cell always ends the loop.
    while (true) {
        x_scale_ = span_x > 0.0 && std::isfinite(span_x) ? static_cast<double>(nx_) / span_x : 0.0;
        z_scale_ = span_z > 0.0 && std::isfinite(span_z) ? static_cast<double>(nz_) / span_z : 0.0;
        if ((nx_ == 1 && nz_ == 1) || ranges_total() <= entry_budget(filed)) break;
        nx_ = std::max<std::size_t>(1, nx_ / 2);
        nz_ = std::max<std::size_t>(1, nz_ / 2);
    }

    // Counted, then filed in zone order, so each cell lists its zones in order.
    std::vector<std::size_t> counts(nx_ * nz_ + 1, 0);
    const auto each_cell = [&](const world::CelZone& z, auto&& visit) {
        const std::size_t ax = column(z.box_min.x, x0_, x_scale_, nx_), bx = column(z.box_max.x, x0_, x_scale_, nx_);
        const std::size_t az = column(z.box_min.z, z0_, z_scale_, nz_), bz = column(z.box_max.z, z0_, z_scale_, nz_);
        for (std::size_t cz = az; cz <= bz; ++cz)
            for (std::size_t cx = ax; cx <= bx; ++cx) visit(cz * nx_ + cx);
    };
    // Counting one place to the right lets the running sum turn sizes into starts: cells of 2, 0
    // and 3 zones give 0, 2, 0, 3, then 0, 2, 2, 5.
    for (const world::CelZone& z : zones)
        if (can_hold(z)) each_cell(z, [&](std::size_t c) { ++counts[c + 1]; });
    for (std::size_t c = 1; c < counts.size(); ++c) counts[c] += counts[c - 1];
    // Copied before filing, which uses `counts` as each cell's write position and so changes it.
    starts_ = counts;
    entries_.resize(starts_.back());
    full_index_.resize(starts_.back());
    for (std::size_t i = 0; i < zones.size(); ++i) {
        if (!can_hold(zones[i])) continue;
        each_cell(zones[i], [&](std::size_t c) {
            const std::size_t at = counts[c]++;
            entries_[at] = zones[i];
            full_index_[at] = i;
        });
    }
}

std::span<const world::CelZone> ZoneIndex::near(const Vec3& p) const {
    // A default-made index has no starts; one built from an empty list still has a single empty
    // cell.
    if (starts_.empty()) return {};
    return cell_zones(cell_of(p));
}

std::span<const world::CelZone> ZoneIndex::cell_zones(std::size_t c) const {
    return std::span<const world::CelZone>(entries_).subspan(starts_[c], starts_[c + 1] - starts_[c]);
}

std::optional<std::size_t> ZoneIndex::smallest_zone(const Vec3& p) const {
    if (starts_.empty()) return std::nullopt;
    const std::size_t c = cell_of(p);
    const std::optional<std::size_t> k = world::smallest_zone(cell_zones(c), p);
    if (!k) return std::nullopt;
    // `k` counts within the cell: with a start of 40, a `k` of 2 reads `full_index_[42]`.
    return full_index_[starts_[c] + *k];
}

std::optional<world::ZoneColour> ZoneIndex::zone_colour_at(const Vec3& p, bool second) const {
    return world::zone_colour_at(near(p), p, second);
}

// The pointer leads into this index's own copies, not the caller's list, so it is good only while
// the index lives.
const world::CelZone* ZoneIndex::zone_holding(const Vec3& p) const {
    if (starts_.empty()) return nullptr;
    const std::size_t c = cell_of(p);
    const std::optional<std::size_t> k = world::smallest_zone(cell_zones(c), p);
    return k ? &entries_[starts_[c] + *k] : nullptr;
}

struct ZoneIndexCache::Slot {
    std::mutex lock;
    std::vector<world::CelZone> zones;  // as the index was made from them
    std::shared_ptr<const ZoneIndex> index;
};

ZoneIndexCache::ZoneIndexCache() : slot_(std::make_unique<Slot>()) {}
ZoneIndexCache::ZoneIndexCache(ZoneIndexCache&&) noexcept = default;
ZoneIndexCache& ZoneIndexCache::operator=(ZoneIndexCache&&) noexcept = default;
ZoneIndexCache::~ZoneIndexCache() = default;

std::shared_ptr<const ZoneIndex> ZoneIndexCache::get(std::span<const world::CelZone> zones) const {
    // The lock covers both the comparison and the rebuild. Callers still holding an earlier index
    // keep it alive through their own pointer.
    const std::lock_guard guard(slot_->lock);
    if (!slot_->index || !std::ranges::equal(slot_->zones, zones)) {
        slot_->zones.assign(zones.begin(), zones.end());
        slot_->index = std::make_shared<const ZoneIndex>(zones);
    }
    return slot_->index;
}

struct ZoneAnswers::Slot {
    std::mutex lock;
    std::shared_ptr<const ZoneIndex> index;  // the answers' index
    std::vector<Answer> answers;
};

ZoneAnswers::ZoneAnswers() : slot_(std::make_unique<Slot>()) {}
ZoneAnswers::ZoneAnswers(ZoneAnswers&&) noexcept = default;
ZoneAnswers& ZoneAnswers::operator=(ZoneAnswers&&) noexcept = default;
ZoneAnswers::~ZoneAnswers() = default;

ZoneAnswers::Lease::Lease(Lease&& other) noexcept
    : slot_(std::exchange(other.slot_, nullptr)),
      index_(std::exchange(other.index_, nullptr)),
      answers_(std::exchange(other.answers_, nullptr)),
      count_(std::exchange(other.count_, 0)) {}
ZoneAnswers::Lease& ZoneAnswers::Lease::operator=(Lease&& other) noexcept {
    if (this != &other) {
        if (slot_ != nullptr) slot_->lock.unlock();
        slot_ = std::exchange(other.slot_, nullptr);
        index_ = std::exchange(other.index_, nullptr);
        answers_ = std::exchange(other.answers_, nullptr);
        count_ = std::exchange(other.count_, 0);
    }
    return *this;
}
ZoneAnswers::Lease::~Lease() {
    // Releases the lock `take` acquired, so a lease must end on the thread that took it and before
    // its `ZoneAnswers` is destroyed.
    if (slot_ != nullptr) slot_->lock.unlock();
}

ZoneAnswers::Lease ZoneAnswers::take(const std::shared_ptr<const ZoneIndex>& index, std::size_t items) const {
    Lease out;
    // A busy memo is not waited for: the empty lease simply looks its points up directly.
    if (!slot_ || !index || !slot_->lock.try_lock()) return out;
    // Set as soon as the lock is held, so the lease's destructor unlocks it if the resize below
    // throws.
    out.slot_ = slot_.get();
    // Kept answers point into the old index's entries, so they must go along with it.
    if (slot_->index != index) {
        slot_->index = index;
        slot_->answers.clear();
    }
    // Resizing may move the storage, so `data()` is read only afterwards.
    if (slot_->answers.size() < items) slot_->answers.resize(items);
    out.index_ = slot_->index.get();
    out.answers_ = slot_->answers.data();
    out.count_ = slot_->answers.size();
    return out;
}

const world::CelZone* ZoneAnswers::Lease::ask(const ZoneIndex& index, std::size_t item, const Vec3& p) {
    // Only the lease's own index has kept answers.
    const world::CelZone* zone = index.zone_holding(p);
    if (&index != index_ || item >= count_) return zone;
    // A null zone is kept as known too, so a point outside the zones is not searched for again.
    // Comparing bits lets a NaN match itself, while 0.0 and -0.0 count as different points.
    answers_[item] = {
        {std::bit_cast<std::uint32_t>(p.x), std::bit_cast<std::uint32_t>(p.y), std::bit_cast<std::uint32_t>(p.z)},
        zone,
        true};
    return zone;
}

world::RowLight ZoneIndex::model_light_point(std::span<const LevelPart> parts, std::uint64_t part,
                                             std::uint64_t model, const Mat4& transform, std::uint8_t tag) const {
    // The point the world's function looks up: the model's centre placed.
    Vec3 at{};
    // An index out of range leaves `at` at its initial value, and the cell is then chosen from
    // that.
    if (part < parts.size() && model < parts[part].entities.size())
        at = transform_point(transform, parts[part].entities[model].bounds_centre);
    return world::model_light_point(parts, near(at), part, model, transform, tag);
}

}  // namespace gw::scene
