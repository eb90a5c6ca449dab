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

#include <array>
#include <bit>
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

// The zones `ZoneIndex::zone_holding` found for numbered points (a list's
// items), kept from call to call: a point's kept answer is reused while the
// point has the same bits and the index is the very one it came from. The
// memo holds that index, so a newer index can never share its address.
class ZoneAnswers {
    struct Slot;
    struct Answer {
        std::array<std::uint32_t, 3> point{};  // the bits of the point asked
        const world::CelZone* zone = nullptr;
        bool known = false;
    };

public:
    ZoneAnswers();
    ZoneAnswers(ZoneAnswers&&) noexcept;
    ZoneAnswers& operator=(ZoneAnswers&&) noexcept;
    ~ZoneAnswers();

    // The memo taken for one pass over a list. A lease that found the memo
    // taken by another pass, or made without one, looks every point up.
    class Lease {
    public:
        Lease() = default;
        Lease(Lease&&) noexcept;
        Lease& operator=(Lease&&) noexcept;
        ~Lease();

        // `index.zone_holding(p)` for the item numbered `item`.
        const world::CelZone* zone_holding(const ZoneIndex& index, std::size_t item, const Vec3& p) {
            const std::uint32_t x = std::bit_cast<std::uint32_t>(p.x), y = std::bit_cast<std::uint32_t>(p.y),
                                z = std::bit_cast<std::uint32_t>(p.z);
            if (&index == index_ && item < count_) {
                const Answer& a = answers_[item];
                if (a.known && a.point[0] == x && a.point[1] == y && a.point[2] == z) return a.zone;
            }
            return ask(index, item, p);
        }

    private:
        friend class ZoneAnswers;
        const world::CelZone* ask(const ZoneIndex& index, std::size_t item, const Vec3& p);
        Slot* slot_ = nullptr;
        const ZoneIndex* index_ = nullptr;  // the answers' index while the memo is taken
        Answer* answers_ = nullptr;
        std::size_t count_ = 0;
    };

    // The memo for `index`, with room for `items` items (its answers are
    // dropped when the index is another one).
    Lease take(const std::shared_ptr<const ZoneIndex>& index, std::size_t items) const;

private:
    std::unique_ptr<Slot> slot_;
};

}  // namespace gw::scene
