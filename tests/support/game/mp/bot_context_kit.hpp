// The goal tests' kit: a bot's surroundings as its goal code reads them (a
// target table, a pick-up table, an objective snapshot and a weapon summary)
// built by field, and a bot standing at a chosen eye point.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/console_math.hpp"
#include "core/rng.hpp"
#include "game/mp/bots/bot_context.hpp"
#include "game/mp/bots/bot_pickup_entry.hpp"
#include "game/mp/bots/mp_bot.hpp"
#include "game/mp/match_start.hpp"
#include "support/game/mp/bot_kit.hpp"

namespace gw::test {

// A bot of `slot` with its eye at `eye`, facing `yaw`, no goal, no last
// pick-up choice and list position 0.
inline mp::MpBot goal_bot(std::uint64_t slot = 4, Vec3 eye = {}, float yaw = 0.0f) {
    Rng rng = Rng::from_seed(1);
    mp::MpBot bot = mp::MpBot::create(mp::BotProfile{}, static_cast<std::uint32_t>(slot), eye, yaw, 1, rng);
    bot.count = 0xFF;
    bot.list_position = 0;
    bot.request_pending = 0;
    bot.requested_state = 0;
    return bot;
}

inline mp::BotTarget bot_target(std::uint64_t slot, Vec3 pos, std::uint32_t flags, float dist2, bool alive = true) {
    mp::BotTarget t;
    t.slot = slot;
    t.pos = pos;
    t.flags = flags;
    t.dist2 = dist2;
    t.alive = alive;
    return t;
}

inline mp::BotPickupEntry pickup_entry(Vec3 pos, std::uint8_t state, std::uint16_t id = 0,
                                       std::uint8_t available = 1) {
    mp::BotPickupEntry e;
    e.pos = pos;
    e.state = state;
    e.id = id;
    e.available = available;
    return e;
}

inline void claim(mp::BotPickupEntry& e, std::size_t column, float value) {
    e.per_bot.at(column) = std::bit_cast<std::uint32_t>(value);
}

// An objective at `pos` that is present in the world.
inline mp::BotObjective objective_at(Vec3 pos, std::uint16_t status = 0) {
    mp::BotObjective o;
    o.state = 0;
    o.position = o.point = o.box_min = o.box_max = pos;
    o.status = status;
    return o;
}

// The context points into this record: build it in place and keep it there.
struct BotScene {
    mp::BotObjectives objectives;
    std::vector<mp::BotPickupEntry> pickups;
    mp::BotWeaponInfo weapons = BotSummaryBuilder{}.info();
    mp::BotContext ctx;

    // Sixteen empty slots; the bot of `slot` on `team` in `scenario`.
    BotScene(std::uint64_t slot, std::uint32_t scenario, std::uint32_t team = 0) {
        objectives.scenario = scenario;
        objectives.teams.fill(0);
        if (slot < objectives.teams.size()) objectives.teams[slot] = team;
        for (std::uint64_t k = 0; k < 16; ++k) ctx.targets.push_back(bot_target(k, {}, 0, 0.0f, false));
        ctx.slot = slot;
        ctx.scenario = scenario;
        ctx.team = team;
        ctx.health = 100.0f;
        ctx.max_health = 100.0f;
        ctx.pickups = &pickups;
        ctx.objectives = &objectives;
        ctx.weapons = &weapons;
    }
    BotScene(const BotScene&) = delete;
    BotScene& operator=(const BotScene&) = delete;
};

}  // namespace gw::test
