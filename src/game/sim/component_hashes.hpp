// The seven hashes of a match's state that peers compare every tick, each
// over one part of the simulation, so that a desync names the part that
// drifted; and the same parts broken down into one hash per slot, bot, record
// or object, so that it names the element.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/console_math.hpp"

namespace gw::sim {

struct Sim;

inline constexpr std::size_t COMPONENT_COUNT = 7;
inline constexpr std::array<std::string_view, COMPONENT_COUNT> COMPONENT_NAMES{
    "frame_rng", "bodies", "vitals", "combat", "match", "bots", "world"};

struct ComponentHashes {
    std::uint64_t frame_rng = 0;
    std::uint64_t bodies = 0;
    std::uint64_t vitals = 0;
    std::uint64_t combat = 0;
    std::uint64_t match = 0;
    std::uint64_t bots = 0;
    std::uint64_t world = 0;

    // The seven in their fixed order.
    std::array<std::uint64_t, COMPONENT_COUNT> values() const {
        return {frame_rng, bodies, vitals, combat, match, bots, world};
    }
    // The one number the session exchanges: FNV-1a over the seven values.
    std::uint64_t combined() const;
    bool operator==(const ComponentHashes&) const = default;
};

// Per component, the hashes of its elements in the component's own order.
struct ComponentBreakdown {
    std::vector<std::uint64_t> frame_rng;
    std::vector<std::uint64_t> bodies;  // one per slot
    std::vector<std::uint64_t> vitals;  // one per slot
    std::vector<std::uint64_t> combat;  // projectile count, projectiles, object count, objects, 16 guided views,
                                        // gun count, guns
    std::vector<std::uint64_t> match;
    std::vector<std::uint64_t> bots;   // one per bot
    std::vector<std::uint64_t> world;  // pick-ups, doors, triggers, channels, props, breakables, movers, hurt zones

    const std::vector<std::uint64_t>& list(std::size_t component) const;
    bool operator==(const ComponentBreakdown&) const = default;
};

// The sizes of the world's eight item lists in the order the world's items
// are listed: pick-ups, doors, triggers, channels, props, breakables, movers
// and hurt zones. Item i of the world belongs to the list whose running sum
// first passes i.
inline constexpr std::size_t WORLD_LISTS = 8;
std::array<std::size_t, WORLD_LISTS> world_item_counts(const Sim& sim);

// The tick's seven hashes; `local_slot` is the slot whose body is the local
// player's. Prints the "[hashdbg]" lines for the frames GW_NET_HASHDBG names.
ComponentHashes net_component_hashes(const Sim& sim, std::uint64_t local_slot);

// The same fields, each element hashed on its own.
ComponentBreakdown component_hashes_all(const Sim& sim, std::uint64_t local_slot);

// One slot's row of the debug dump: what `bodies` feeds of its body.
struct SlotHashRow {
    Vec3 position;
    float heading = 0.0f;
    float pitch = 0.0f;
    std::uint8_t stance = 0;
    std::uint8_t status = 0;
    bool operator==(const SlotHashRow&) const = default;
};

// The rows of slots first .. end - 1. A slot without a body gives its own
// number as the stance and status 2, and repeats the previous row's position
// and angles (zeros for the first row).
std::vector<SlotHashRow> collect_slot_hash_inputs(const Sim& sim, std::uint64_t local_slot, std::uint64_t first,
                                                  std::uint64_t end);

// The two "[hashdbg]" lines of the state (without line ends).
std::array<std::string, 2> hashdbg_lines(const Sim& sim, std::uint64_t local_slot);

}  // namespace gw::sim
