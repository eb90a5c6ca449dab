#include "game/mp/mp_hud.hpp"

namespace gw::world {
namespace {

constexpr std::uint32_t BREAK_NOTICE = 0x2000049;
constexpr std::uint32_t OUTCOME_PENDING = 0x2000028;
constexpr std::uint32_t NO_SINGLE_WINNER = 0x2000023;
constexpr std::uint32_t OUTCOME_LEAD = 0x2000024;
constexpr std::uint32_t WINNER_SINGLE = 0x2000022;
constexpr std::uint32_t WINNER_TAIL = 0x2000027;
constexpr std::uint32_t SCENARIO_SINGLE_LINE = 0x10;

}  // namespace

std::vector<HudPiece> MpHud::centre_message(const CentreMessageInput& match) {
    // A NaN timer fails the comparison and falls through to the round message.
    if (match.phase == 6 && match.break_timer >= 2.5f) return {HudPiece::of_text(BREAK_NOTICE)};
    if (match.phase <= 2 || match.phase == 6) {
        if (match.round_message) return {HudPiece::of_text(*match.round_message)};
        return {};
    }
    const bool single = match.scenario == SCENARIO_SINGLE_LINE;
    switch (match.result.kind) {
        case MatchResult::Kind::Pending: return {HudPiece::of_text(OUTCOME_PENDING)};
        case MatchResult::Kind::NoSingleWinner:
            if (single) return {HudPiece::of_text(NO_SINGLE_WINNER)};
            return {HudPiece::of_text(OUTCOME_LEAD), HudPiece::of_text(NO_SINGLE_WINNER)};
        case MatchResult::Kind::Winner:
            if (single) return {HudPiece::of_text_arg(match.result.winner, WINNER_SINGLE)};
            return {HudPiece::of_text(OUTCOME_LEAD), HudPiece::literal(match.result.winner), HudPiece::literal(" "),
                    HudPiece::of_text(WINNER_TAIL)};
    }
    return {};
}

}  // namespace gw::world
