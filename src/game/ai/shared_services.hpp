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
#include "game/ai/guard_state.hpp"

namespace gw::ai {

class SharedPassServices {
public:
    virtual ~SharedPassServices() = default;

    // Marks the links within `radius` of the point in the second lists of link counters.
    virtual void mark_danger(std::vector<std::vector<std::uint16_t>>& /*marks*/, const NavGraph* /*nav*/,
                             Vec3 /*point*/, float /*radius*/, std::uint16_t /*mark*/) {}

    // The distance from a guard to the guard its threat id names, when that one
    // is a live armed guard on its feet; else the largest float.
    virtual float distance_to_near_guard(const GuardState& d, std::uint64_t guard);


    static SharedPassServices& neutral();
};

inline SharedPassServices& shared_services(const TickRefs& refs) {
    return refs.shared_services != nullptr ? *refs.shared_services : SharedPassServices::neutral();
}

}  // namespace gw::ai
