#include "game/nav/door_links.hpp"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace gw::ai {

namespace {

constexpr std::uint32_t DOOR_NODE = 0x2;

// The other end of each entry of node n's link list that crosses a door.
template <typename F>
void for_each_door_entry(const NavPath& path, std::size_t n, F&& f) {
    if ((path.nodes[n].flags & DOOR_NODE) == 0) return;
    const std::vector<std::uint16_t>& entries = path.node_links[n];
    for (std::size_t e = 0; e < entries.size(); ++e) {
        const nav::NavLink& l = path.links[entries[e]];
        const std::uint16_t other = l.from == n ? l.to : l.from;
        if (other < path.nodes.size() && (path.nodes[other].flags & DOOR_NODE) != 0) f(e, path.nodes[other].position());
    }
}

float squared_distance(Vec3 a, Vec3 b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return (dx * dx + dy * dy) + dz * dz;
}

// The first door of the list nearest to p: every door tried in order.
std::size_t nearest_door_by_scan(std::span<const Vec3> doors, Vec3 p) {
    std::size_t best = 0;
    float nearest = squared_distance(doors[0], p);
    for (std::size_t i = 1; i < doors.size(); ++i) {
        const float d2 = squared_distance(doors[i], p);
        if (d2 < nearest) {  // strictly nearer: the first door keeps a tie
            nearest = d2;
            best = i;
        }
    }
    return best;
}

bool finite(Vec3 p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// The same answer as the scan, trying only the doors whose x is near enough.
// With the doors sorted by x, the rounded square of the x difference never
// exceeds the rounded squared distance and grows away from p.x, so a walk in
// either direction stops at the first door whose x difference alone is
// farther than the best distance so far. Equal distances still go to the
// lower door index.
class DoorsByX {
public:
    explicit DoorsByX(std::span<const Vec3> doors) : doors_(doors), order_(doors.size()) {
        for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = i;
        std::ranges::stable_sort(order_, {}, [&](std::size_t i) { return doors[i].x; });
        xs_.reserve(order_.size());
        for (std::size_t i : order_) xs_.push_back(doors[i].x);
    }

    std::size_t nearest(Vec3 p) const {
        const std::size_t start = static_cast<std::size_t>(std::ranges::lower_bound(xs_, p.x) - xs_.begin());
        std::size_t best = doors_.size();
        float nearest = 0.0f;
        auto consider = [&](std::size_t k) {
            const float dx = xs_[k] - p.x;
            if (best != doors_.size() && dx * dx > nearest) return false;
            const std::size_t i = order_[k];
            const float d2 = squared_distance(doors_[i], p);
            if (best == doors_.size() || d2 < nearest || (d2 == nearest && i < best)) {
                nearest = d2;
                best = i;
            }
            return true;
        };
        for (std::size_t k = start; k < xs_.size() && consider(k); ++k) {}
        for (std::size_t k = start; k > 0 && consider(k - 1); --k) {}
        return best;
    }

private:
    std::span<const Vec3> doors_;
    std::vector<std::size_t> order_;  // door indices by x, equal x by index
    std::vector<float> xs_;
};

}  // namespace

DoorLinkMap DoorLinkMap::build(const NavGraph& graph, std::span<const Vec3> door_points) {
    DoorLinkMap map;
    if (door_points.empty()) return map;
    // A NaN or an infinity orders nothing; such levels take the plain scan.
    const bool doors_finite = std::ranges::all_of(door_points, finite);
    const DoorsByX by_x(doors_finite ? door_points : std::span<const Vec3>{});
    for (std::size_t pi = 0; pi < graph.paths.size(); ++pi) {
        const NavPath& path = graph.paths[pi];
        for (std::size_t n = 0; n < path.nodes.size(); ++n)
            for_each_door_entry(path, n, [&](std::size_t e, Vec3 p) {
                const std::size_t door =
                    doors_finite && finite(p) ? by_x.nearest(p) : nearest_door_by_scan(door_points, p);
                // Paths, nodes and entries are visited in order, so the list stays sorted.
                map.links_.push_back({pi, n, static_cast<std::uint32_t>(e), door});
            });
    }
    return map;
}

std::optional<std::uint64_t> DoorLinkMap::door_of(std::uint64_t path, std::uint64_t node, std::uint32_t entry) const {
    const auto key = std::tuple{path, node, entry};
    const auto it = std::ranges::lower_bound(links_, key, {}, [](const DoorLink& l) {
        return std::tuple{l.path, l.node, l.entry};
    });
    if (it == links_.end() || std::tuple{it->path, it->node, it->entry} != key) return std::nullopt;
    return it->door;
}

void BlockedLinks::rebuild(const DoorLinkMap& map, std::span<const objects::Door> doors, const Channels& channels) {
    links_.clear();
    bool sorted = true;
    for (const DoorLink& l : map.links()) {
        const std::uint16_t lock = l.door < doors.size() ? doors[l.door].ch_lock : 0;
        if (lock == 0 || channels.is_set(lock)) continue;
        const BlockedLink b{l.path, l.node, static_cast<std::uint16_t>(l.entry)};
        if (!links_.empty() && !(links_.back() < b)) sorted = false;
        links_.push_back(b);
    }
    // Entries beyond 65535 wrap to the same 16-bit entry as a lower one: keep one.
    if (!sorted) {
        std::ranges::sort(links_);
        const auto dup = std::ranges::unique(links_);
        links_.erase(dup.begin(), dup.end());
    }
}

bool BlockedLinks::contains(std::uint64_t path, std::uint64_t node, std::uint16_t entry) const {
    return std::ranges::binary_search(links_, BlockedLink{path, node, entry});
}

}  // namespace gw::ai
