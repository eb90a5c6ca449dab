// What a bot perceives of the match during its step: the table of the 16
// slots (and the objective entry), the scenario items in the bots' own form,
// the bots' pick-up table and the world, gathered by the bot step before each
// bot's brain runs.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/console_math.hpp"
#include "game/mp/bots/bot_pickup_entry.hpp"
#include "game/mp/bots/bot_weapons.hpp"

namespace gw::world {
class World;
struct WalkContext;
}
namespace gw::nav {
struct NavGraph;
}

namespace gw::mp {

// Target flags.
inline constexpr std::uint32_t TARGET_HOSTILE = 1u << 1;
inline constexpr std::uint32_t TARGET_VISIBLE = 1u << 2;
inline constexpr std::uint32_t TARGET_TEAM_MATE = 1u << 3;
// The target-table index of the destructible item.
inline constexpr std::uint64_t OBJECTIVE_ENTRY = 16;

// One slot as a bot sees it.
struct BotTarget {
    std::uint64_t slot = 0;  // 16 for the objective entry
    Vec3 pos;                // a human's body raised by 0.7; a bot's own eye point
    std::uint32_t team = 0;
    std::uint32_t flags = 0;  // TARGET_*
    float dist2 = 0.0f;       // from the observing bot
    float hp = 0.0f;
    float score = 0.0f;
    float yaw = 0.0f;
    bool alive = false;
    bool operator==(const BotTarget&) const = default;
};

// One scenario item in the bots' form.
struct BotObjective {
    std::uint64_t state = 2;  // 0 in the world, 1 carried, 2 absent
    std::uint64_t carrier = 0;
    Vec3 position;
    Vec3 point;  // the position moved by the volume's offset
    float radius = 0.0f;
    Vec3 box_min, box_max;
    std::uint16_t status = 0;
    std::uint16_t flag2 = 0;
    bool operator==(const BotObjective&) const = default;
};

// A bot's second goal as the other bots see it.
struct BotGoalRow {
    std::uint64_t slot = 0;
    std::uint8_t kind = 0;
    std::uint64_t target = 0;
    bool operator==(const BotGoalRow&) const = default;
};

// Slot carry flags: a flag, the carried item, the first and the second
// half, standing in the hill.
inline constexpr std::uint16_t CARRY_FLAG = 1u << 0, CARRY_ITEM = 1u << 1, CARRY_HALF_0 = 1u << 2,
                               CARRY_HALF_1 = 1u << 3, CARRY_HILL = 1u << 4;

// The tick's scenario items and teams, read once from the match.
struct BotObjectives {
    std::optional<std::uint64_t> target;  // scenario 0x400 only
    std::optional<std::uint64_t> hunter;
    std::array<BotObjective, 2> flags{};
    std::array<BotObjective, 2> bases{};
    BotObjective hill;
    BotObjective item;  // the destructible item
    std::array<BotObjective, 2> halves{};
    BotObjective carried;
    std::array<BotObjective, 2> sites{};
    std::vector<BotObjective> uplinks;
    std::vector<BotGoalRow> goal_rows;  // one per bot, in list order
    std::array<std::uint16_t, 16> slot_carry{};
    std::array<std::uint32_t, 16> teams{};
    std::uint32_t scenario = 0;
    std::array<std::uint16_t, 2> team_carry{};
    std::uint8_t objective_team = 1;  // the side that defends the destructible item
    std::uint8_t team_play = 0;
    bool operator==(const BotObjectives&) const = default;
};

// Everything one bot's step reads besides its own record.
struct BotContext {
    std::vector<BotPickupEntry>* pickups = nullptr;  // the bots' pick-up table
    std::vector<BotTarget> targets;                  // this bot's copy: 16 entries, 17 with the objective
    std::uint64_t slot = 0;
    const nav::NavGraph* nav = nullptr;
    const BotObjectives* objectives = nullptr;
    const BotWeaponInfo* weapons = nullptr;
    const world::World* world = nullptr;
    world::World* body_world = nullptr;           // the same world, for the body's walk
    const world::WalkContext* walk = nullptr;     // what the body meets besides the world
    std::uint32_t zero_word = 0;
    std::uint32_t scenario = 0;
    std::uint32_t team = 0;
    float health = 0.0f;  // before the step
    float max_health = 0.0f;
    std::uint8_t preferred_weapon = 0;
    std::uint8_t no_walk = 0;  // 1: the bot may not walk
    std::uint8_t search = 1;   // the opponent search tests perception
};

}  // namespace gw::mp
