// Queries of the guard tick's shared passes that the navigation, target and
// trigger code answer. Every operation has a neutral default, so a fake
// overrides only what it watches and a level without those systems still runs.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "core/console_math.hpp"
#include "game/ai/tick.hpp"

namespace gw::ai {

// The nearest registered target of a guard.
struct NearestTarget {
    float distance = std::numeric_limits<float>::max();
    std::int32_t id = -1;  // -1: none
};

class SharedPassServices {
public:
    virtual ~SharedPassServices() = default;

    // The guards' floor references. Without a floor table the step is skipped.
    virtual bool has_floor_table(const world::World* /*world*/) { return false; }
    virtual std::optional<std::uint64_t> volume_at(const world::World* /*world*/, Vec3 /*point*/) {
        return std::nullopt;
    }
    // Moves a reference from one point to another; none when the way is lost.
    virtual std::optional<std::uint64_t> track_volume(const world::World* /*world*/, std::uint64_t /*from_ref*/,
                                                      Vec3 /*from*/, Vec3 /*to*/) {
        return std::nullopt;
    }

    // The navigation nodes the player can see, one entry per node.
    virtual std::vector<std::uint64_t> player_view_nodes(const NavGraph* /*nav*/, const world::World* /*world*/,
                                                         const PlayerView& /*view*/) {
        return {};
    }
    // The two per-node mark lists of the navigation graph, rebuilt every tick.
    virtual std::pair<std::vector<std::vector<std::uint16_t>>, std::vector<std::vector<std::uint16_t>>> node_lists(
        const NavGraph* /*nav*/) {
        return {};
    }
    // Marks the nodes within `radius` of the point in the second mark lists.
    virtual void mark_danger(std::vector<std::vector<std::uint16_t>>& /*marks*/, const NavGraph* /*nav*/,
                             Vec3 /*point*/, float /*radius*/, std::uint16_t /*mark*/) {}

    virtual NearestTarget nearest_target(const Drones& /*d*/, std::uint64_t /*guard*/) { return {}; }
    // The distance from a guard to the guard its threat id names, when that one
    // is a live armed guard on its feet; else the largest float.
    virtual float distance_to_near_guard(const Drones& d, std::uint64_t guard);

    // The guards near the player.
    virtual void guards_near_point(Drones& /*d*/, Vec3 /*point*/) {}

    static SharedPassServices& neutral();
};

inline SharedPassServices& shared_services(const TickRefs& refs) {
    return refs.shared_services != nullptr ? *refs.shared_services : SharedPassServices::neutral();
}

}  // namespace gw::ai
