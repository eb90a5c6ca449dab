// The multiplayer match state that the guard system and the head-up display
// read and reset: the scenario, its objectives and points, the bot setting,
// and the figures the HUD draws for the local player.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/console_math.hpp"

namespace gw::mp {

// Scenario codes named by the objective reset and the HUD.
inline constexpr std::uint32_t SCENARIO_1024 = 1024;
inline constexpr std::uint32_t SCENARIO_TEAM_FLAGS = 0x20000004;

struct ObjectiveRecord {
    std::uint32_t state = 0;  // 2: at its base
    std::uint32_t word = 0;   // cleared whenever the state is set to 2
    bool operator==(const ObjectiveRecord&) const = default;
};

struct LinkedPair {
    std::uint32_t active = 0;
    std::uint32_t linked = 0;
    bool operator==(const LinkedPair&) const = default;
};

struct ScenarioPoint {
    std::uint32_t claim = 0;
    bool operator==(const ScenarioPoint&) const = default;
};

// A match slot's score record and team.
struct MpSlot {
    std::uint32_t in_match = 0;  // first word of the score record: non-zero while the slot plays
    std::uint8_t out_flag = 0;
    std::uint32_t team = 0;
    bool operator==(const MpSlot&) const = default;
};

// What a bot keeps of the match's bot setting.
struct MpBot {
    std::uint8_t mode = 2;
    std::uint16_t counter = 12;
    // The bot's body, as the drawn frame poses it.
    std::uint64_t slot = 0;
    std::uint8_t weapon = 0;
    std::uint8_t dead = 0;  // 1 dying, 0 alive
    Vec3 pos{};
    float heading = 0.0f;
    std::uint32_t death_mark = 0;  // the dying ticks count from 180 frames before it
    float body_height = 0.0f;      // 0 or less: the standing eye height
    bool operator==(const MpBot&) const = default;
};

struct MpState {
    static constexpr std::size_t SLOT_COUNT = 16;

    std::uint32_t scenario = 0;
    std::array<ObjectiveRecord, 7> objectives{};
    std::array<LinkedPair, 2> carriers{};
    std::array<LinkedPair, 2> second_pairs{};
    std::vector<ScenarioPoint> points;
    std::vector<std::uint64_t> changes;  // tagged ids the network layer sends
    std::array<MpSlot, SLOT_COUNT> slots{};
    std::uint16_t bot_setting_on = 0;  // 1: set
    std::uint8_t bot_setting_mode = 0;
    std::int16_t bot_setting_count = 0;
    std::uint32_t human_slots = 0;  // slots below it belong to people, the rest to bots
    std::uint64_t local_slot = 0;
    std::vector<MpBot> bots;

    // Hands the match's bot setting to a bot the match creates.
    void apply_bot_setting(MpBot& bot) const;
    // Puts the objective that the tagged id names back; true (and the id
    // logged in `changes`) when something changed.
    bool reset_objective(std::uint64_t tagged);

    bool operator==(const MpState&) const = default;
};

// What the HUD reads of the match.
struct MpPlayerFigures {
    std::uint64_t player = 0;
    float value = 0.0f;  // shown as a whole number in some scenarios
    std::int32_t first = 0;
    std::int32_t second = 0;
};
struct ObjectiveHolder {
    std::uint8_t held = 0;
    std::uint64_t holder = 0;
};
struct FlagHolder {
    std::uint32_t flag = 0;
    std::uint64_t holder = 0;
};
struct ObjectivePointView {
    std::uint64_t index = 0;
    std::int16_t state = 0;
};
struct MpFiguresView {
    std::vector<MpPlayerFigures> players;
    std::uint64_t local_player = 0;
    std::array<float, 2> team_scores{};
    std::uint32_t scenario = 0;
    std::array<ObjectiveHolder, 2> holders{};
    std::array<FlagHolder, 2> flags{};
    std::array<std::uint8_t, 4> objective_bytes{};
    std::vector<ObjectivePointView> points;
};

struct HudIcon {
    std::uint64_t slot = 0;
    std::uint32_t sprite = 0;
    float x = 0.0f;
    float y = 0.0f;
    std::uint32_t colour = 0;  // 0xRRGGBBAA, 0x80 full intensity
    std::uint32_t layer = 30;
    std::uint8_t lit = 0;
    bool operator==(const HudIcon&) const = default;
};

struct HudFigures {
    std::string text;
    std::vector<HudIcon> icons;
    float text_x = 40.0f;
    float text_y = 13.0f;
    std::uint32_t frame_colour = 0x7F7F7FFF;
    std::uint32_t text_colour = 0;
    bool operator==(const HudFigures&) const = default;
};

// The local player's status icons, figures and objective icons. `team_game`
// adds the score line, `status` selects the three status icons like it, and
// `own_team` (0 or 1) is the local player's team.
HudFigures hud_game_figures(const MpFiguresView& view, std::uint32_t team_game, std::uint32_t status,
                            std::uint32_t own_team);

// The slots in [first, end) that play in the match and are on team `team`
// (team 2: any team), without `excluded`.
std::vector<std::uint64_t> collect_team_slots(const MpState& mp, std::size_t first, std::size_t end, std::uint32_t team,
                                              std::optional<std::uint64_t> excluded);
// The slots in [first, end) of team `team` that play and are not out.
std::vector<std::uint64_t> collect_active_team_slots(const MpState& mp, std::size_t first, std::size_t end,
                                                     std::uint32_t team);

}  // namespace gw::mp
