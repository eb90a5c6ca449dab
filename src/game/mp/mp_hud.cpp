/*
 * Turns match state into what the screens show: the centre message, the clock, ranked score rows,
 * map markers and the final debrief. The scoreboard step copies the live state into a snapshot,
 * and the clock and score rows are then made from that snapshot alone. The debrief works straight
 * from the match state instead. Both rankings share one stable sort and give equal neighbours the
 * same place, but the debrief compares whole numbers where the score rows compare floats. The
 * match state is only read here.
 */
#include "game/mp/mp_hud.hpp"

#include <algorithm>
#include <cstddef>
#include <span>
#include <utility>

#include <fmt/core.h>

#include "core/console_convert.hpp"
#include "game/mp/mp_state.hpp"

namespace gw::mp {
namespace {

constexpr std::uint32_t BREAK_NOTICE = 0x2000049;
constexpr std::uint32_t OUTCOME_PENDING = 0x2000028;
constexpr std::uint32_t NO_SINGLE_WINNER = 0x2000023;
constexpr std::uint32_t OUTCOME_LEAD = 0x2000024;
constexpr std::uint32_t WINNER_SINGLE = 0x2000022;
constexpr std::uint32_t WINNER_TAIL = 0x2000027;
constexpr std::uint32_t SCENARIO_SINGLE_LINE = 0x10;

// Moves each element left past every element whose key is smaller: the
// largest first, equal keys in their old order. A key that compares false
// with everything (NaN) stays where it is, so the order is always defined.
// The lists are a handful of rows, where this beats a merge sort's buffer.
template <class T, class Key>
void sort_descending(std::span<T> items, Key key) {
    // The strict comparison is what keeps ties in order: with keys 3, 5, 5 both fives pass the
    // three, but the second five stops behind the first.
    for (std::size_t i = 1; i < items.size(); ++i) {
        T moving = std::move(items[i]);
        const auto k = key(moving);
        std::size_t j = i;
        for (; j > 0 && key(items[j - 1]) < k; --j) items[j] = std::move(items[j - 1]);
        items[j] = std::move(moving);
    }
}

// The number of player slots: the humans (at most 16), then as many of the
// bots as fit.
std::size_t player_count(const MatchStart& setup) {
    // Capping the humans first also keeps the subtraction below from wrapping. For example, 12
    // humans and 8 bots give 12 + min(8, 4) = 16.
    const std::size_t h = std::min<std::size_t>(setup.humans, MpState::SLOT_COUNT);
    return h + std::min<std::size_t>(setup.bots, MpState::SLOT_COUNT - h);
}

std::uint32_t status_colour(std::uint16_t status) {
    return status == 0 ? SIDE_0_COLOUR : status == 1 ? SIDE_1_COLOUR : NEUTRAL_COLOUR;
}

bool in_play(const ObjectiveItem& item) { return item.state != ObjectiveItem::ABSENT; }

// Items leave the first two fields at 0 and set a kind, while the player markers built in
// scoreboard set 1, the slot and kind 0.
MapMarker item_marker(Vec3 pos, std::uint32_t colour, std::uint16_t kind) { return {0, 0, pos, colour, kind}; }

// Adds markers for the current scenario's own items only; a scenario without a case adds none.
void add_item_markers(const MpState& state, std::vector<MapMarker>& out) {
    const std::array<ObjectiveItem, 7>& o = state.objectives;
    switch (state.setup.scenario) {
        case SCENARIO_TEAM_FLAGS:
            if (in_play(o[FLAG_0])) out.push_back(item_marker(o[FLAG_0].pos, SIDE_0_COLOUR, 1));
            if (in_play(o[FLAG_1])) out.push_back(item_marker(o[FLAG_1].pos, SIDE_1_COLOUR, 1));
            break;
        case SCENARIO_ATTACK_0:
        case SCENARIO_ATTACK_1:
            if (in_play(o[TARGET_ITEM])) out.push_back(item_marker(o[TARGET_ITEM].pos, NEUTRAL_COLOUR, 3));
            break;
        case SCENARIO_CARRY:
            if (in_play(o[CARRIED_ITEM])) out.push_back(item_marker(o[CARRIED_ITEM].pos, NEUTRAL_COLOUR, 6));
            if (state.sites[0]) out.push_back(item_marker(*state.sites[0], SIDE_0_COLOUR, 7));
            if (state.sites[1]) out.push_back(item_marker(*state.sites[1], SIDE_1_COLOUR, 7));
            break;
        case SCENARIO_UPLINKS:
            for (const ObjectiveItem& u : state.uplinks)
                if (in_play(u)) out.push_back(item_marker(u.pos, status_colour(u.status), 2));
            break;
        case SCENARIO_HALVES:
            // A half with any status other than 0 or 2 gets no marker, even while it is in play.
            for (const std::size_t h : {HALF_0, HALF_1})
                if (in_play(o[h]) && (o[h].status == 0 || o[h].status == 2))
                    out.push_back(item_marker(o[h].pos, NEUTRAL_COLOUR, 4));
            break;
        default: break;
    }
}

enum class RankedBy : std::uint8_t { Kills, WholeScore, Nothing };

// An unlisted scenario ranks by nothing: each value is then 0, so the stable sort leaves the slots
// in order and they all share place 0.
RankedBy ranked_by(std::uint32_t scenario) {
    switch (scenario) {
        case SCENARIO_KILLS:
        case SCENARIO_TEAM_KILLS: return RankedBy::Kills;
        case SCENARIO_ELIMINATION:
        case SCENARIO_TARGET:
        case SCENARIO_TEAM_FLAGS:
        case SCENARIO_ATTACK_0:
        case SCENARIO_ATTACK_1:
        case SCENARIO_CARRY:
        case SCENARIO_HALVES:
        case SCENARIO_HILL:
        case SCENARIO_UPLINKS:
        case SCENARIO_TEAM_HILL: return RankedBy::WholeScore;
        default: return RankedBy::Nothing;
    }
}

std::int32_t ranking_value(RankedBy by, const ScoreRecord& r) {
    switch (by) {
        case RankedBy::Kills: return r.kills;
        // Compared as whole numbers, so scores such as 4.2 and 4.4 tie here, though score_rows
        // would rank them apart.
        case RankedBy::WholeScore: return saturate_i32(r.score);
        case RankedBy::Nothing: break;
    }
    return 0;
}

}  // namespace

// Phases 0 to 2 and 6 show the round message, if there is one; the other phases show the result.
// In phase 6 the break notice takes over once the timer reaches 2.5.
std::vector<HudPiece> MpHud::centre_message(const CentreMessageInput& match) {
    // A NaN timer fails the comparison and falls through to the round message.
    if (match.phase == 6 && match.break_timer >= 2.5f) return {HudPiece::of_text(BREAK_NOTICE)};
    if (match.phase <= 2 || match.phase == 6) {
        if (match.round_message) return {HudPiece::of_text(*match.round_message)};
        return {};
    }
    // This scenario gets a one-piece message without the lead line, and its winner's name goes in
    // as a text argument rather than as a piece of its own.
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

std::string MpHud::time_text(const MpHudData& data) {
    // The rounded value is never negative, where truncation is the floor;
    // NaN and negative times read as 0.
    const std::uint32_t s = saturate_u32(data.time_left + 0.5f);
    // Rounded to the nearest second: 59.4 reads 00:59 and 59.5 reads 01:00. Minutes wrap at the
    // hour, so 3600 seconds reads 00:00.
    return fmt::format("{:02}:{:02}", s / 60 % 60, s % 60);
}

RankedRows MpHud::score_rows(const MpHudData& data, std::uint64_t cap) {
    const bool by_kills = data.scenario == 1 || data.scenario == 0x20000002;
    RankedRows out;
    out.rows.reserve(data.rows.size());
    for (const ScoreRow& r : data.rows) {
        const float key = by_kills ? static_cast<float>(r.kills) : r.score;
        out.rows.push_back(
            {0, r.slot, r.team, key, r.kills, r.deaths, static_cast<std::uint8_t>(r.slot == data.viewed_slot ? 1 : 0)});
    }
    sort_descending(std::span(out.rows), [](const RankedRow& r) { return r.key; });
    // Places count from 0 and a tie uses up the places it covers: keys 9, 7, 7, 5 get 0, 1, 1, 3.
    // This needs the sorted order, since only neighbours are compared.
    for (std::size_t i = 0; i < out.rows.size(); ++i)
        out.rows[i].place = i > 0 && out.rows[i].key == out.rows[i - 1].key ? out.rows[i - 1].place : i;

    // A cap of 0 counts as 1, which keeps the index c - 1 below valid.
    const std::uint64_t c = cap == 0 ? 1 : cap;
    if (out.rows.size() > c) {
        out.left_out = out.rows.size() - c;
        // The row count stands for "not found", so a viewed slot without a row replaces nothing.
        std::size_t viewed = out.rows.size();
        for (std::size_t i = 0; i < out.rows.size(); ++i)
            if (out.rows[i].slot == data.viewed_slot) {
                viewed = i;
                break;
            }
        // The viewed player stays visible by taking the last kept row, with the true place. With
        // six rows, a cap of 4 and the viewed row at index 5, rows 0, 1, 2 and 5 remain. This has
        // to happen before the resize drops that row.
        if (viewed >= c && viewed < out.rows.size()) out.rows[c - 1] = out.rows[viewed];
        out.rows.resize(c);
    }
    return out;
}

MpHudData MpHud::scoreboard(const MpState& state, std::uint64_t viewed_slot, bool with_markers) {
    const MatchStart& setup = state.setup;
    const std::size_t n = player_count(setup);
    MpHudData d;
    // One index picks both the flag and its entry in flag_carriers. A flag that is not carried
    // leaves its entry at the default.
    for (const std::size_t f : {FLAG_0, FLAG_1})
        if (state.objectives[f].state == ObjectiveItem::CARRIED) d.flag_carriers[f] = state.objectives[f].carrier;
    d.target = state.target;
    d.hunter = state.hunter;
    d.rows.reserve(n);
    for (std::size_t s = 0; s < n; ++s) {
        const ScoreRecord& r = state.scores[s];
        // The hunter slot marks a row only in the target scenario, whatever it holds in the
        // others.
        const bool hunter = setup.scenario == SCENARIO_TARGET && state.hunter == s;
        d.rows.push_back(
            {s, setup.slots[s].team, r.score, r.kills, r.deaths, static_cast<std::uint8_t>(hunter ? 1 : 0)});
    }
    if (setup.scenario == SCENARIO_UPLINKS) {
        d.uplink_rows.reserve(state.uplinks.size());
        for (std::size_t i = 0; i < state.uplinks.size(); ++i) {
            const ObjectiveItem& u = state.uplinks[i];
            // Grey stays for every status other than 0 and 1.
            std::array<std::uint8_t, 3> rgb{127, 127, 127};
            if (u.status == 0) rgb = {210, 45, 53};
            if (u.status == 1) rgb = {45, 97, 210};
            d.uplink_rows.push_back({i, u.pos, u.status, u.holder, rgb});
        }
    }
    if (with_markers) {
        for (std::size_t s = 0; s < n; ++s) {
            const ScoreRecord& r = state.scores[s];
            // The viewed slot and dead slots get no marker. A slot with the low present bit clear
            // still gets one, at a default position.
            if (s == viewed_slot || r.dead != 0) continue;
            const Vec3 pos = (r.present & 1) != 0 ? r.pos : Vec3{};
            const std::uint32_t colour = setup.team_play == 0       ? NEUTRAL_COLOUR
                                         : setup.slots[s].team != 0 ? SIDE_1_COLOUR
                                                                    : SIDE_0_COLOUR;
            d.markers.push_back({1, s, pos, colour, 0});
        }
        add_item_markers(state, d.markers);
    }
    d.viewed_slot = viewed_slot;
    d.team_scores = state.team_scores;
    // A clock that has run past the limit reads as 0 rather than negative.
    d.time_left = std::max(state.time_limit - state.clock, 0.0f);
    d.scenario = setup.scenario;
    // A half counts for the viewed slot's team when its carrier plays on it;
    // a viewed slot beyond the slots has no team.
    if (viewed_slot < MpState::SLOT_COUNT) {
        const std::uint32_t team = setup.slots[viewed_slot].team;
        // HALF_0 + h relies on the second half following the first directly in objectives. The
        // carrier is checked against the slot count before it is used as an index.
        for (std::size_t h = 0; h < 2; ++h) {
            const ObjectiveItem& half = state.objectives[HALF_0 + h];
            if (half.state == ObjectiveItem::CARRIED && half.carrier < MpState::SLOT_COUNT &&
                setup.slots[half.carrier].team == team)
                d.half_with_team[h] = 1;
        }
    }
    d.player_overlay = setup.player_overlay != 0 || setup.scenario == SCENARIO_TARGET ? 1 : 0;
    const ObjectiveItem& item = state.objectives[CARRIED_ITEM];
    // The carrier counts only while the state says the item is carried.
    d.carries_item = item.state == ObjectiveItem::CARRIED && item.carrier == viewed_slot ? 1 : 0;
    return d;
}

// Gives the same value build_debrief ranks this slot by. A slot outside the scores makes at()
// throw.
std::int32_t debrief_value(const MpState& state, std::uint64_t slot) {
    return ranking_value(ranked_by(state.setup.scenario), state.scores.at(slot));
}

Debrief MpState::build_debrief() const {
    const std::size_t n = player_count(setup);
    const std::size_t humans = std::min<std::size_t>(setup.humans, SLOT_COUNT);
    struct Ranked {
        std::int32_t value;
        std::size_t slot;
    };
    // Only the first n entries are filled, so the sort gets a span of just those; the zeroed rest
    // would otherwise mix with real rows.
    std::array<Ranked, SLOT_COUNT> order{};
    const RankedBy by = ranked_by(setup.scenario);
    for (std::size_t s = 0; s < n; ++s) order[s] = {ranking_value(by, scores[s]), s};
    // The results page ranks by neighbour swaps while the left value is
    // smaller, until a pass swaps nothing: largest first, equal values in
    // slot order, which is exactly the order of a stable insertion.
    sort_descending(std::span(order.data(), n), [](const Ranked& r) { return r.value; });

    Debrief out;
    out.rows.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t s = order[i].slot;
        const ScoreRecord& r = scores[s];
        DebriefRow& row = out.rows.emplace_back();
        // Humans hold the lowest slots, so any slot from humans up is a bot and is shown by its
        // character instead of a name.
        if (s < humans)
            row.name = setup.slots[s].name;
        else
            row.name = setup.slots[s].character;
        row.character = setup.slots[s].character;
        row.whole_score = saturate_i32(r.score);
        row.kills = r.kills;
        row.deaths = r.deaths;
        row.value = order[i].value;
        row.slot = static_cast<std::uint8_t>(s);
        // Ties share a place as in score_rows: values 8, 8, 3 get 0, 0, 2. With at most 16 slots,
        // the place and the slot both fit in a byte.
        row.place =
            i > 0 && order[i].value == order[i - 1].value ? out.rows[i - 1].place : static_cast<std::uint8_t>(i);
    }

    // Team scenarios compare the raw team scores, and a draw leaves the winner at its default.
    // Otherwise the top row wins only if the second row's value differs, and a lone slot wins
    // outright. That winner is given by the slot's name, even for a bot.
    if ((setup.scenario & TEAM_BIT) != 0) {
        if (team_scores[0] > team_scores[1]) out.winner = SIDE_0_NAME;
        if (team_scores[1] > team_scores[0]) out.winner = SIDE_1_NAME;
    } else if (n > 0 && !(n >= 2 && order[0].value == order[1].value)) {
        out.winner = setup.slots[order[0].slot].name;
    }
    return out;
}

}  // namespace gw::mp
