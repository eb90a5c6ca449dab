// The match's phases: the clock and the limits end play, the winner is
// decided, the results are shown, and the destructible item's rounds start
// again after a pause.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/console_convert.hpp"
#include "core/rng.hpp"
#include "game/mp/mp_state.hpp"

namespace gw::mp {
namespace {

constexpr float PAUSE_SECONDS = 5.0f;  // the results' wait in elimination and a round's end
constexpr std::int32_t NO_DEATHS_SEEN = 30000;

std::int32_t top_whole_score(const MpState& m, bool with_slots) {
    std::int32_t top = std::max(saturate_i32(m.team_scores[0]), saturate_i32(m.team_scores[1]));
    if (with_slots)
        for (const ScoreRecord& r : m.scores) top = std::max(top, saturate_i32(r.score));
    return top;
}

// Elimination ends play when all slots but one are out, or every human is.
bool everyone_out(const MpState& m) {
    std::uint32_t out = 0, humans_out = 0;
    for (std::size_t k = 0; k < MpState::SLOT_COUNT; ++k) {
        const ScoreRecord& r = m.scores[k];
        if (r.present == 0 || r.dead == 0 || r.deaths < m.setup.score_limit) continue;
        ++out;
        if (k < m.setup.humans) ++humans_out;
    }
    return m.setup.player_total - 1u <= out || humans_out == m.setup.humans;
}

void play(MpState& m, float dt) {
    const std::uint32_t scenario = m.setup.scenario;
    m.run_time += dt;
    if (scenario == SCENARIO_ELIMINATION && everyone_out(m)) m.phase = 1;
    std::int32_t top = 0;
    m.clock += dt;
    if (scenario == SCENARIO_ATTACK_0 || scenario == SCENARIO_ATTACK_1) {
        // A round ends by its own time; only the score limit ends the match.
        if (m.clock >= m.time_limit && m.time_limit > 0.0f && m.time_up == 0) m.phase = 6;
        top = top_whole_score(m, true);
    } else {
        if (m.setup.duration != -1 && m.time_up == 0) m.time_up = m.clock >= m.time_limit ? 1 : 0;
        top = top_whole_score(m, m.setup.team_play == 0);
    }
    m.top_score = top;
    if (scenario != SCENARIO_ELIMINATION && m.setup.score_limit != -1)
        m.limit_reached = m.setup.score_limit <= top ? 1 : 0;
    if (m.limit_reached != 0)
        m.phase = 1;
    else if (m.time_up != 0)
        m.phase = 2;
}

}  // namespace

void MpState::tick_phase(float dt, bool skip, Rng& rng) {
    if (setup.enabled == 0 || setup.running == 0) return;
    for (ScoreRecord& r : scores) {
        if (r.team_hit_timer != 0) --r.team_hit_timer;
        if (r.own_item_timer != 0) --r.own_item_timer;
    }
    if (skip) return;
    switch (phase) {
        case 0: play(*this, dt); break;
        case 1: decide_winner(); break;
        case 2:
            if (setup.scenario == SCENARIO_ELIMINATION)
                decide_winner();
            else
                phase = 3;
            break;
        case 3:
            if (setup.scenario == SCENARIO_ELIMINATION) {
                end_timer += dt;
                if (end_timer < PAUSE_SECONDS) break;
            }
            phase = 4;
            results_shown = 1;
            break;
        case 4:
            finished = 1;
            phase = 5;
            break;
        case 6:
            restart_timer += dt;
            if (restart_timer > PAUSE_SECONDS) {
                phase = 0;
                restarted = 1;
                new_round(rng);
            }
            break;
        default: break;
    }
}

std::optional<std::uint64_t> MpState::decide_winner() {
    phase = 3;
    std::optional<std::uint64_t> winner;
    if (setup.scenario == SCENARIO_ELIMINATION) {
        // A counter of survivors that a tie with the fewest deaths so far
        // sets back to nothing; the first slot with the fewest wins unless it
        // was tied when last counted.
        std::int32_t fewest = NO_DEATHS_SEEN;
        std::uint32_t counter = 0;
        std::optional<std::uint64_t> best;
        for (std::uint64_t k = 0; k < SLOT_COUNT; ++k) {
            const ScoreRecord& r = scores[k];
            if (r.present == 0 || r.deaths >= setup.score_limit) continue;
            ++counter;
            if (r.deaths < fewest) {
                best = k;
                fewest = r.deaths;
            } else if (r.deaths == fewest) {
                counter = 0;
            }
        }
        if (best && counter != 0) winner = best;
    } else if (setup.team_play == 0) {
        const float limit = static_cast<float>(setup.score_limit);
        std::uint32_t qualified = 0;
        for (std::uint64_t k = 0; k < SLOT_COUNT; ++k)
            if (scores[k].score >= limit) {
                ++qualified;
                winner = k;
            }
        if (qualified != 1) winner.reset();
    }
    winner_name = winner ? WinnerName{WinnerName::Kind::Named, setup.slots[*winner].name}
                         : WinnerName{WinnerName::Kind::NoSingleWinner, {}};
    return winner;
}

}  // namespace gw::mp
