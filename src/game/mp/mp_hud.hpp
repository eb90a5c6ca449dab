// The multiplayer HUD's centre line: the message of the round just ended, the
// break notice, or the match's outcome, as pieces that the HUD turns into text
// through the disc's text table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace gw::world {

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
};

}  // namespace gw::world
