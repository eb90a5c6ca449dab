// The settings of one match as the front end and the network session fill
// them: the 16 slot records, the bot profiles, the scenario and its limits,
// the humans and bots, and the level options (weapon set, turrets, vehicles,
// destructibles) with the seed of the match's own random choices. Every
// machine of a match starts its simulation from the same record, so its
// fields are the shared contract of the match. It lives below both the game
// and the network session, which carries it on the wire and may not see the
// game.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace gw {

struct MatchSlot {
    std::string name;
    std::uint32_t team = 0;  // side 0 or 1; in scenario 0x400 the target mark
    std::uint32_t character = 0;
    std::uint32_t health_bonus = 0;  // added to the spawn health of 100
    std::uint32_t map_markers = 1;   // nonzero: the HUD shows this slot the map markers
    bool operator==(const MatchSlot&) const = default;
};

// One bot's settings, 18 bytes as the front end stores them and the network
// carries them. Bytes 0, 2, 6, 8, 10, 11, 12 and 16 go into the bot record;
// the rest are named below.
struct BotProfile {
    std::array<std::uint8_t, 18> bytes{};

    // The health figure of bytes 4..5, low byte first; 0 means the standard 100.
    std::uint16_t health() const { return static_cast<std::uint16_t>(bytes[4] | bytes[5] << 8); }
    // The bot's side when the match is not played in teams.
    std::uint8_t side() const { return bytes[15]; }
    std::uint8_t character() const { return bytes[16]; }

    bool operator==(const BotProfile&) const = default;
};

struct MatchStart {
    std::array<MatchSlot, 16> slots{};
    std::vector<BotProfile> bot_profiles;
    std::uint32_t enabled = 1;  // 0: every rule does nothing
    std::uint32_t active = 0;
    std::uint32_t team_play = 0;
    std::uint32_t objective_scoring = 0;
    std::uint32_t player_total = 0;
    std::int32_t score_limit = 10;  // -1: none
    std::int32_t duration = 600;    // seconds; -1: none
    std::uint32_t scenario = 1;
    std::uint32_t scenario_alt = 0;  // a scenario override writes it beside `scenario`
    std::uint32_t arena = 0;         // the level id played
    std::uint32_t humans = 1;
    std::uint16_t human_count = 1;  // the humans as the front end set the match up
    std::uint32_t bots = 0;
    std::uint32_t weapon_set = 0;  // below 10: a preset set; else drawn from the match seed
    std::uint32_t spawn_rule = 0;  // 0 nearest free, 1 farthest, 2 random free
    std::uint32_t player_overlay = 1;
    std::uint32_t friendly_fire = 0;
    std::uint32_t gun_turrets = 0;  // nonzero keeps the level's gun turrets
    std::uint32_t vehicles = 0;
    std::uint32_t bonus_weapon = 0;
    std::uint32_t destructibles = 0;  // nonzero keeps the level's destructible objects
    std::uint32_t match_seed = 0;
    std::uint8_t running = 0;        // the per-tick rules run only while it is set
    std::uint16_t running_word = 0;  // cleared with `running` when a match state is made
    std::uint32_t locational_damage = 1;
    std::uint32_t triple_damage = 0;

    // The settings of a new match before the front end fills them in.
    static MatchStart defaults() { return MatchStart{}; }

    bool operator==(const MatchStart&) const = default;
};

}  // namespace gw
