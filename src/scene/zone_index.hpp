// The cel zones bucketed by their x/z extent, so the scene build's many
// "which zone holds this point" questions read the few zones near the point
// instead of every zone of the level.
//
// Exactness: a cell keeps, in their order in the full list, copies of every
// zone whose box can hold a point of the cell. A point's cell is found by a
// function that never decreases along an axis, applied alike to the zone
// boxes' faces when they are filed, so a box holding the point always lies in
// the point's cell. The zone queries of the world then run unchanged on the
// cell's list: the zones holding the point come in the same order as in the
// full list, so the first 64 holders, the smallest of them and the first of
// equal volumes are the same zones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/console_math.hpp"
#include "formats/level/level.hpp"
#include "game/world/cel_graph.hpp"

namespace gw::scene {

class ZoneIndex {
public:
    ZoneIndex() = default;
    explicit ZoneIndex(std::span<const world::CelZone> zones);

    // The zones that can hold `p`, in their order in the full list.
    std::span<const world::CelZone> near(const Vec3& p) const;

    // The same answers as the world's queries over the full list.
    std::optional<std::size_t> smallest_zone(const Vec3& p) const;
    std::optional<world::ZoneColour> zone_colour_at(const Vec3& p, bool second) const;
    // The zone `smallest_zone` picks for `p`; null when no zone holds it.
    const world::CelZone* zone_holding(const Vec3& p) const;
    world::RowLight model_light_point(std::span<const LevelPart> parts, std::uint64_t part, std::uint64_t model,
                                      const Mat4& transform, std::uint8_t tag) const;

    std::size_t cells() const { return starts_.empty() ? 0 : starts_.size() - 1; }

private:
    std::size_t cell_of(const Vec3& p) const;
    std::span<const world::CelZone> cell_zones(std::size_t c) const;  // cell `c`'s zones
    std::size_t column(double v, double origin, double scale, std::size_t count) const;

    double x0_ = 0, z0_ = 0, x_scale_ = 0, z_scale_ = 0;
    std::size_t nx_ = 1, nz_ = 1;
    std::vector<std::size_t> starts_;         // per cell, its first entry; one more at the end
    std::vector<world::CelZone> entries_;     // the cells' zones, cell after cell
    std::vector<std::size_t> full_index_;     // each entry's place in the full list
};

// The index of a zone list kept from call to call while the list stays as
// it was: each `get` compares the list with the one the index was made from.
class ZoneIndexCache {
public:
    ZoneIndexCache();
    ZoneIndexCache(ZoneIndexCache&&) noexcept;
    ZoneIndexCache& operator=(ZoneIndexCache&&) noexcept;
    ~ZoneIndexCache();

    std::shared_ptr<const ZoneIndex> get(std::span<const world::CelZone> zones) const;

private:
    struct Slot;
    std::unique_ptr<Slot> slot_;
};

}  // namespace gw::scene
