/*
 * Builds a ScriptTimer from a placement's tagged parameters, fetching each value by numeric key.
 */
#include "game/objects/drones.hpp"

namespace gw::objects {

namespace {

// The first entry with the key wins. A missing key gives 0, the same as a stored 0, so callers
// cannot tell the two apart.
std::uint32_t lookup(std::span<const PlacementParam> params, std::uint32_t key) {
    for (const PlacementParam& p : params)
        if (p.tag == key) return p.value;
    return 0;
}

}  // namespace

ScriptTimer ScriptTimer::from_params(std::uint64_t placement_index, std::span<const PlacementParam> params) {
    ScriptTimer t;
    t.placement = placement_index;
    t.script_a = lookup(params, 0);
    t.script_b = lookup(params, 1);
    t.final_script = lookup(params, 2);
    t.duration_init = static_cast<float>(lookup(params, 3));
    t.end_delay = static_cast<float>(lookup(params, 4));
    // The cast keeps the low 16 bits: 0x10005 becomes channel 5.
    t.end_channel = static_cast<std::uint16_t>(lookup(params, 5));
    t.stop_channel = static_cast<std::uint16_t>(lookup(params, 6));
    t.enable_channel = static_cast<std::uint16_t>(lookup(params, 7));
    t.duration = static_cast<float>(lookup(params, 3));
    return t;
}

}  // namespace gw::objects
