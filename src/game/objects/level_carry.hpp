// What play carries from one level to the next (inventory, trigger channels,
// health and a few optional blocks), and the choice of the next level's start
// point, whose gate channels let the carried state pick the entrance.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/channels.hpp"
#include "core/console_math.hpp"
#include "formats/level/level.hpp"
#include "game/objects/health.hpp"

namespace gw::objects {

struct CarryExtras {
    std::vector<std::uint32_t> ids;
    std::array<std::uint64_t, 3> words{};
};

// The source of `LevelCarry::with_flattened_extras`: lists of ids and three words.
struct CarryExtrasSource {
    std::vector<std::vector<std::uint32_t>> lists;
    std::array<std::uint64_t, 3> words{};
};

// The inventory lists the carry copies, borrowed from the running level.
struct CarryInventory {
    std::span<const std::uint16_t> rounds;  // one per ammo kind
    std::span<const std::uint16_t> clips;   // one per weapon
    std::span<const std::uint8_t> held;     // one per weapon
    std::span<const std::uint8_t> bytes;    // the 256-byte list
};

// Every list is an owned copy, so dropping the record frees each exactly once
// and nothing is shared with the level it came from.
struct LevelCarry {
    std::vector<std::uint16_t> rounds;
    std::vector<std::uint16_t> clips;
    std::vector<std::uint8_t> held;
    std::vector<std::uint8_t> inventory_bytes;
    std::vector<std::uint8_t> channel_values;
    std::vector<std::uint32_t> channel_sources;
    std::optional<CarryExtras> extras;
    std::optional<std::array<std::uint8_t, 52>> level_block;  // filled by the application update
    std::optional<std::vector<std::uint8_t>> caller_block;    // filled by the callers
    float health = 0.0f;
    float armour = 0.0f;
    std::uint32_t word = 0;
    std::uint8_t status = 0;  // handed back when the record is restored

    static LevelCarry capture(const Health& health, std::uint8_t status, const CarryInventory& inventory,
                              const Channels& channels);
    static LevelCarry with_extras(LevelCarry carry, CarryExtras extras);
    static LevelCarry with_flattened_extras(LevelCarry carry, const CarryExtrasSource& source);
};

struct StartPoint {
    Vec3 position;
    std::uint32_t yaw = 0;   // the placement's heading, bit for bit
    std::uint32_t word = 0;  // parameter 3
    std::uint16_t gate = 0;  // parameter 0: a trigger channel, 0 for none
    std::uint16_t kind = 0;  // 1: placement kind 0x24; 0: kind 0x2D
    bool operator==(const StartPoint&) const = default;
};

// The primary part's start placements in order; none without a primary part.
std::vector<StartPoint> collect_start_points(const Level& level);

struct StartPick {
    bool found = false;
    std::size_t index = 0;  // the number of points when none is found
    bool operator==(const StartPick&) const = default;
};

// The first kind-1 point whose gate is 0 or set; else the first kind-1 point.
// Kind-0 points are never picked.
StartPick pick_start_point(std::span<const StartPoint> points, const Channels& channels);

}  // namespace gw::objects
