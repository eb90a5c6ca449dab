/*
 * Turns a tool's parameter list into one finished guard record. The list is decoded into placement
 * slots, the chosen slot goes into a start record with the two override bytes, and `fill_guard`
 * writes the guard from that. The plain entry point only forwards to the optional one.
 */
#include "game/ai/dev_guard.hpp"

#include <vector>

#include "game/ai/placement_services.hpp"
#include "game/ai/setup/guard_creation.hpp"

namespace gw::ai {

objects::Drone build_dev_guard_opt(const TickRefs& refs, Vec3 position, float heading,
                                   std::optional<std::int32_t> override_value, std::span<const PlacementParam> params,
                                   Rng& rng) {
    const GuardParams q(params);
    // The kind tag reads parameters 3 and 4 as 0.
    std::vector<PlacementParam> tag_params(params.begin(), params.end());
    // Only the copy is zeroed. `q` was made from the caller's list, so `fill_guard` still gets the
    // real parameters 3 and 4.
    for (PlacementParam& p : tag_params)
        if (p.tag == 3 || p.tag == 4) p.value = 0;
    PlacementSlots table{};
    const std::optional<std::uint32_t> base =
        override_value ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*override_value)) : std::nullopt;
    const std::uint32_t group = PlacementSlots::decode(table, tag_params, base);
    const auto mode_arg = static_cast<std::uint8_t>(override_value ? static_cast<std::uint32_t>(*override_value) : q.param(16));
    const auto alt_mode_arg =
        static_cast<std::uint8_t>(override_value ? static_cast<std::uint32_t>(*override_value) : q.param(21));
    // A group above 16 takes slot 0, so group 17 reads `slots[0]` and not past the slots in use.
    const GuardStart start{position, heading, table.slots[group <= 16 ? group : 0], mode_arg, alt_mode_arg};
    objects::Drone g;
    fill_guard(refs, rng, q, start, nullptr, g);
    return g;
}

objects::Drone build_dev_guard(const TickRefs& refs, Vec3 position, float heading, std::uint32_t override_value,
                               std::span<const PlacementParam> params, Rng& rng) {
    // The value is cast back to unsigned before use, so 0xFFFFFFFF arrives intact, and 0 still
    // counts as an override.
    return build_dev_guard_opt(refs, position, heading, static_cast<std::int32_t>(override_value), params, rng);
}

}  // namespace gw::ai
