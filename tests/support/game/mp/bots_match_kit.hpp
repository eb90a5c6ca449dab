// A match of one human and bots on the open arena, in one of three
// scenarios (kills, team flags, uplinks), with four pick-ups; the bots
// step, the human is placed by the caller. Inline, so the support library
// needs no simulation code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/rng.hpp"
#include "game/mp/mp_state.hpp"
#include "game/sim/sim.hpp"
#include "support/game/mp/combat_scenario_kit.hpp"
#include "support/game/mp/match_kit.hpp"

namespace gw::test::bots_match {

inline ItemPlacement item(std::uint32_t type, std::uint32_t side, Vec3 pos) {
    return {pos, {}, type, side, box_volume({-1, 0, -1}, {1, 2, 1}), 0};
}

inline ai::Pickup pickup(Vec3 at, std::uint16_t kind, std::uint16_t weapon, std::int16_t rounds) {
    ai::Pickup p;
    p.matrix[3] = {at.x, at.y, at.z, 1.0f};
    p.kind = kind;
    p.weapon = weapon;
    p.rounds = rounds;
    return p;
}

// `bots` bots after the one human; `pickups` pick-ups beyond the four
// standard ones, spread over the arena.
inline sim::Sim make_sim(std::uint32_t scenario, std::uint32_t bots = 7, std::size_t pickups = 0) {
    Arena arena;
    for (int k = 0; k < 8; ++k)
        arena.spawn({-28.0f + 8.0f * static_cast<float>(k), 1.0f, k % 2 == 0 ? -12.0f : 12.0f}, 0.0f,
                    static_cast<std::uint16_t>(k % 2));
    if (scenario == mp::SCENARIO_TEAM_FLAGS) {
        arena.item(item(0, 0, {-40, 0, 0})).item(item(0, 1, {40, 0, 0}));
        arena.item(item(1, 0, {-45, 0, 6})).item(item(1, 1, {45, 0, 6}));
    } else if (scenario == mp::SCENARIO_UPLINKS) {
        for (const float z : {-20.0f, 0.0f, 20.0f}) arena.item(item(2, 0, {0, 0, z}));
    }
    MatchStartBuilder b;
    b.scenario(scenario).humans(1).bots(bots);
    for (std::size_t k = 0; k < 16; ++k) b.team(k, static_cast<std::uint32_t>(k % 2));
    mp::MatchStart settings = b.build();
    settings.team_play = (scenario & mp::TEAM_BIT) != 0 ? 1 : 0;
    Rng rng = Rng::from_seed(2024);
    sim::Sim s;
    s.mp = arena.load(settings, rng);
    s.world = std::move(arena.world);
    s.drones.rng = rng;
    s.weapons = combat_scenario::weapons();
    s.player.replay_stream.parked = Rng{};
    s.mp->local_slot = 0;
    s.local_slot.body = world::Body::spawn(*s.world, {0.0f, 1.0f, -30.0f}, 0.0f);
    s.drones.pickups = {pickup({-10, 0.5f, 0}, 0, 4, 4), pickup({10, 0.5f, 0}, 1, 2, 30),
                        pickup({0, 0.5f, 10}, 3, 0, 0), pickup({0, 0.5f, -10}, 0, 43, 2)};
    for (std::size_t k = 0; k < pickups; ++k) {
        const float x = -45.0f + static_cast<float>(k % 10) * 10.0f, z = -45.0f + static_cast<float>(k / 10 % 10) * 10.0f;
        s.drones.pickups.push_back(pickup({x, 0.5f, z}, static_cast<std::uint16_t>(k % 2), 2, 10));
    }
    return s;
}

}  // namespace gw::test::bots_match
