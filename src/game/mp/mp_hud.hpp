// What the multiplayer HUD and the results page show of a match: the
// per-frame figures (score rows, carriers, team scores, time left, map
// markers, uplinks), the clock text, the ranked and capped score list, the
// centre line, and the debriefing at the end of a match. Everything here
// reads the match state and keeps nothing.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/console_math.hpp"

namespace gw::mp {

struct MpState;

// Side colours as 0xRRGGBBAA words: side 0, side 1, and neutral (every slot
// when teams are not played).
inline constexpr std::uint32_t SIDE_0_COLOUR = 0xD22D35FF;
inline constexpr std::uint32_t SIDE_1_COLOUR = 0x2D61D2FF;
inline constexpr std::uint32_t NEUTRAL_COLOUR = 0x7F7F7FFF;

// One player slot's figures.
struct ScoreRow {
    std::uint64_t slot = 0;
    std::uint32_t team = 0;  // the slot's team word of the settings
    float score = 0.0f;
    std::int32_t kills = 0;
    std::int32_t deaths = 0;
    std::uint8_t hunter_mark = 0;  // 1 for the hunter of the target scenario
    bool operator==(const ScoreRow&) const = default;
};

struct UplinkRow {
    std::uint64_t index = 0;  // position in the match's uplink list
    Vec3 pos{};
    std::uint16_t status = 0;
    std::int16_t holder = 0;
    std::array<std::uint8_t, 3> colour{};  // R, G, B
    bool operator==(const UplinkRow&) const = default;
};

struct MapMarker {
    std::uint64_t slot_marker = 0;  // 1 for a player, 0 for a scenario item
    std::uint64_t slot = 0;         // players only; 0 for items
    Vec3 pos{};
    std::uint32_t colour = 0;
    // 0 player; 1 flag, 2 uplink, 3 destructible item, 4 half, 6 carried item, 7 site.
    std::uint16_t item_kind = 0;
    bool operator==(const MapMarker&) const = default;
};

struct MpHudData {
    std::array<std::optional<std::uint64_t>, 2> flag_carriers{};
    std::optional<std::uint64_t> target;
    std::optional<std::uint64_t> hunter;
    std::vector<ScoreRow> rows;  // one per player slot, in slot order
    std::vector<UplinkRow> uplink_rows;
    std::vector<MapMarker> markers;
    std::uint64_t viewed_slot = 0;
    std::array<float, 2> team_scores{};
    float time_left = 0.0f;
    std::uint32_t scenario = 0;
    std::array<std::uint8_t, 2> half_with_team{};  // a half carried by the viewed slot's team
    std::uint8_t player_overlay = 0;
    std::uint8_t carries_item = 0;
    bool operator==(const MpHudData&) const = default;
};

struct RankedRow {
    std::uint64_t place = 0;  // from 0; tied rows share the first one's place
    std::uint64_t slot = 0;
    std::uint32_t team = 0;
    float key = 0.0f;
    std::int32_t kills = 0;
    std::int32_t deaths = 0;
    std::uint8_t viewed = 0;
    bool operator==(const RankedRow&) const = default;
};

struct RankedRows {
    std::vector<RankedRow> rows;
    std::uint64_t left_out = 0;
    bool operator==(const RankedRows&) const = default;
};

struct DebriefRow {
    // A human slot's name; a bot slot has no name, only its character number.
    std::variant<std::string, std::uint32_t> name;
    std::uint32_t character = 0;
    std::int32_t whole_score = 0;
    std::int32_t kills = 0;
    std::int32_t deaths = 0;
    std::int32_t value = 0;  // what the rows are ranked by
    std::uint8_t slot = 0;
    std::uint8_t place = 0;
    bool operator==(const DebriefRow&) const = default;
};

struct Debrief {
    // No winner, a player's name, or the text id naming the winning side
    // (455 side 0, 456 side 1).
    using Winner = std::variant<std::monostate, std::string, std::uint32_t>;
    std::vector<DebriefRow> rows;  // at most 16, best first
    Winner winner;
    bool operator==(const Debrief&) const = default;
};

// One piece of a HUD line. Pieces own their strings.
struct HudPiece {
    enum class Kind : std::uint8_t {
        Text,     // the text of `id`
        TextArg,  // the text of `id` with `text` in place of its placeholder
        Literal,  // `text` itself
    };
    Kind kind = Kind::Text;
    std::uint32_t id = 0;
    std::string text;

    static HudPiece of_text(std::uint32_t id) { return {Kind::Text, id, {}}; }
    static HudPiece of_text_arg(std::string arg, std::uint32_t id) { return {Kind::TextArg, id, std::move(arg)}; }
    static HudPiece literal(std::string s) { return {Kind::Literal, 0, std::move(s)}; }
    bool operator==(const HudPiece&) const = default;
};

// The outcome of a match.
struct MatchResult {
    enum class Kind : std::uint8_t { Pending, Winner, NoSingleWinner };
    Kind kind = Kind::Pending;
    std::string winner;  // Winner only

    bool operator==(const MatchResult&) const = default;
};

// The match-state fields the centre line reads.
struct CentreMessageInput {
    // 0 runs; 1, 2 just ended; 3 decided; 4, 5 after the match; 6 a break between rounds.
    std::uint32_t phase = 0;
    float break_timer = 0.0f;  // seconds since the break began
    std::optional<std::uint32_t> round_message;
    MatchResult result;
    std::uint32_t scenario = 0;
};

struct MpHud {
    // The line for this frame; empty when there is none. Pure.
    static std::vector<HudPiece> centre_message(const CentreMessageInput& match);
    // The figures of one drawn frame for `viewed_slot`, with the map markers
    // when `with_markers` is set.
    static MpHudData scoreboard(const MpState& state, std::uint64_t viewed_slot, bool with_markers);
    // The time left as "MM:SS", rounded to the nearest second; minutes wrap at 60.
    static std::string time_text(const MpHudData& data);
    // The rows best first, tied rows sharing a place, cut to `cap` rows (0
    // counts as 1) with the viewed slot's row always kept.
    static RankedRows score_rows(const MpHudData& data, std::uint64_t cap);
};

// The ranking value of a slot at the end of a match: its kills where kills
// score, its whole score where the scenario scores otherwise, else 0.
std::int32_t debrief_value(const MpState& state, std::uint64_t slot);

}  // namespace gw::mp
