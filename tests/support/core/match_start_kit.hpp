// A match record with every field its own value, as a host could start a
// match: for the tests of the readers and writers that carry the record, so
// a field put in the wrong place or left out shows.
#pragma once

#include <cstdint>
#include <string>

#include "core/match_start.hpp"

namespace gw::test {

inline BotProfile counting_bot(std::uint8_t k) {
    BotProfile p;
    for (std::size_t j = 0; j < p.bytes.size(); ++j) p.bytes[j] = static_cast<std::uint8_t>(k * 18 + j);
    return p;
}

inline MatchStart filled_match_start() {
    MatchStart s;
    for (std::size_t i = 0; i < s.slots.size(); ++i) {
        const auto n = static_cast<std::uint32_t>(i);
        s.slots[i] = {"player " + std::to_string(i), n % 2, n + 3, n * 7, n & 1};
    }
    for (std::uint8_t k = 0; k < 4; ++k) s.bot_profiles.push_back(counting_bot(k));
    // Each word its own value (its offset in the settings block over 4, past the first three).
    s.running = 1;
    s.scenario_alt = 0x400;
    s.human_count = 0xFFFF;
    s.enabled = 2;
    s.active = 3;
    s.team_play = 4;
    s.objective_scoring = 5;
    s.player_total = 6;
    s.score_limit = -1;
    s.duration = -1;
    s.scenario = 0x20000400;
    s.arena = 0x07000023;
    s.humans = 9;
    s.bots = 10;
    s.weapon_set = 11;
    s.triple_damage = 12;
    s.spawn_rule = 13;
    s.player_overlay = 14;
    s.friendly_fire = 15;
    s.locational_damage = 16;
    s.running_word = 0xBEEF;
    s.gun_turrets = 17;
    s.vehicles = 18;
    s.bonus_weapon = 19;
    s.destructibles = 20;
    s.match_seed = 0x9E3779B1;
    return s;
}

}  // namespace gw::test
