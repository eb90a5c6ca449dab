/*
 * Stands in for the state code during dispatch: the hooks funnel into act, which logs the call and
 * then carries out the first row for that state and message. group turns the outcome into the
 * three-way answer some hooks give, while the others return a bool or nothing. dispatch_seen runs
 * alongside and tracks how deep dispatches nest and how many state changes belong to each level;
 * act stamps its records with that depth. The hooks are const, so the log and the counters are
 * mutable members.
 */
#include "support/game/ai/states/fake_brain.hpp"

#include <algorithm>

#include "game/ai/states/dispatch.hpp"

namespace gw::test {

std::vector<BrainCall> FakeBrain::calls_of(BrainHook hook) const {
    std::vector<BrainCall> out;
    std::ranges::copy_if(calls_, std::back_inserter(out), [&](const BrainCall& c) { return c.hook == hook; });
    return out;
}

// Returns the row that acted, or null when none matched. The pointer goes into rows_, so it is
// good only until on() adds another row.
const BrainRow* FakeBrain::act(BrainHook hook, Guard& guard, std::uint32_t now, ai::DroneState s, ai::DroneMsg m,
                               ai::DroneState return_state) const {
    // Recorded before the row acts and even when no row matches, so the entry shows the guard as
    // the hook received it. A row that writes state 0x2E still logs the old state in current.
    calls_.push_back(BrainCall{
        .hook = hook,
        .depth = depth_,
        .state = s,
        .msg = m,
        .current = guard.state,
        .entering = guard.entering_state,
        .last = guard.last_state,
        .sight = guard.sight_enabled,
        .watchful = guard.watchful,
        .muted = guard.reaction_muted,
        .state_timer = guard.state_timer.has_value(),
        .second_timer = guard.second_timer.has_value(),
        .random_timer = guard.random_timer.has_value(),
        .damage_factor = guard.damage_factor,
        .return_state = return_state,
        .log_size = guard.state_log.size(),
    });
    // The hook is not part of the match: a row for state 0x10 and Update acts in each hook called
    // with that pair, so its requests and timers can happen more than once in one dispatch.
    const auto row = std::ranges::find_if(rows_, [&](const BrainRow& r) { return r.state == s && r.msg == m; });
    if (row == rows_.end()) return nullptr;
    // Called for each matching row, with 0 when the row asks for nothing.
    ai::request_state(guard, row->request);
    if (row->post != ai::DroneMsg::None) guard.posted_msg = ai::msg_kind(row->post);
    // The timer holds an absolute deadline. Ticks of 0 arm it for now itself, which differs from
    // leaving arm_timer empty.
    if (row->arm_timer) guard.state_timer = now + *row->arm_timer;
    if (row->set_sight) guard.sight_enabled = 1;
    // A direct write that bypasses the request. It comes last, so request_state above still sees
    // the state the guard had on entry.
    if (row->write_state) guard.state = *row->write_state;
    return &*row;
}

// 2 means no row matched, 1 that the row answers and 0 that it declines. Tests can thus tell a
// state without code from one that refuses.
std::uint8_t FakeBrain::group(BrainHook hook, Guard& guard, std::uint32_t now, ai::DroneState s, ai::DroneMsg m) const {
    const BrainRow* row = act(hook, guard, now, s, m);
    if (row == nullptr) return 2;
    return row->answer ? 1 : 0;
}

// With a bool answer, a missing row and a declining row look the same to the caller; the call log
// is where the call shows up in both cases.
bool FakeBrain::reaction(Guard& g, const ai::TickRefs&, Rng&, std::uint32_t now, ai::DroneState s,
                         ai::DroneMsg m) const {
    const BrainRow* row = act(BrainHook::Reaction, g, now, s, m);
    return row != nullptr && row->answer;
}
std::uint8_t FakeBrain::stun_a(Guard& g, const ai::TickRefs&, Rng&, std::uint32_t now, ai::DroneState s,
                               ai::DroneMsg m) const {
    return group(BrainHook::StunA, g, now, s, m);
}
void FakeBrain::stunned(Guard& g, const ai::TickRefs&, Rng&, std::uint32_t now, ai::DroneState s,
                        ai::DroneMsg m) const {
    act(BrainHook::Stunned, g, now, s, m);
}
bool FakeBrain::nearby_event(Guard& g, const ai::TickRefs&, Rng&, std::uint32_t now, ai::DroneState s,
                             ai::DroneMsg m) const {
    const BrainRow* row = act(BrainHook::Nearby, g, now, s, m);
    return row != nullptr && row->answer;
}
// This hook gets no message, so rows meant for it must be written for FleeExplosive. The return
// state is logged but changes nothing here.
void FakeBrain::flee(Guard& g, const ai::TickRefs&, Rng&, std::uint32_t now, ai::DroneState s,
                     ai::DroneState return_state) const {
    act(BrainHook::Flee, g, now, s, ai::DroneMsg::FleeExplosive, return_state);
}
std::uint8_t FakeBrain::death(Guard& g, const ai::TickRefs&, Rng&, std::uint32_t now, ai::DroneState s,
                              ai::DroneMsg m) const {
    return group(BrainHook::Death, g, now, s, m);
}
std::uint8_t FakeBrain::collapse(Guard& g, const ai::TickRefs&, Rng&, std::uint32_t now, ai::DroneState s,
                                 ai::DroneMsg m) const {
    return group(BrainHook::Collapse, g, now, s, m);
}
std::uint8_t FakeBrain::watch(Guard& g, const ai::TickRefs&, Rng&, std::uint32_t now, ai::DroneState s,
                              ai::DroneMsg m) const {
    return group(BrainHook::Watch, g, now, s, m);
}
std::uint8_t FakeBrain::hit(Guard& g, const ai::TickRefs&, Rng&, std::uint32_t now, ai::DroneState s,
                            ai::DroneMsg m) const {
    return group(BrainHook::Hit, g, now, s, m);
}
std::uint8_t FakeBrain::retreat(Guard& g, const ai::TickRefs&, Rng&, std::uint32_t now, ai::DroneState s,
                                ai::DroneMsg m) const {
    return group(BrainHook::Retreat, g, now, s, m);
}
std::uint8_t FakeBrain::cover(Guard& g, const ai::TickRefs&, Rng&, std::uint32_t now, ai::DroneState s,
                              ai::DroneMsg m) const {
    return group(BrainHook::Cover, g, now, s, m);
}
std::uint8_t FakeBrain::turn_2d(Guard& g, const ai::TickRefs&, Rng&, std::uint32_t now, ai::DroneState s,
                                ai::DroneMsg m) const {
    return group(BrainHook::Turn2D, g, now, s, m);
}
std::uint8_t FakeBrain::stun_b(Guard& g, const ai::TickRefs&, Rng&, std::uint32_t now, ai::DroneState s,
                               ai::DroneMsg m) const {
    return group(BrainHook::StunB, g, now, s, m);
}
std::uint8_t FakeBrain::dash(Guard& g, const ai::TickRefs&, Rng&, std::uint32_t now, ai::DroneState s,
                             ai::DroneMsg m) const {
    return group(BrainHook::Dash, g, now, s, m);
}
bool FakeBrain::state_code(Guard& g, const ai::TickRefs&, Rng&, std::uint32_t now, ai::DroneState s,
                           ai::DroneMsg m) const {
    const BrainRow* row = act(BrainHook::StateCode, g, now, s, m);
    return row != nullptr && row->answer;
}
void FakeBrain::dispatch_seen(Guard& guard, int depth, bool entered) const {
    // On leaving, the depth falls back to that of the enclosing dispatch: leaving depth 1 restores
    // 0, and leaving the outermost gives -1, the value before any dispatch.
    depth_ = entered ? depth : depth - 1;
    max_depth_ = std::max(max_depth_, depth_);
    if (entered) {
        levels_.push_back({guard.state_log.size(), 0});
        return;
    }
    // A leave without a matching enter has no level to close and is ignored.
    if (levels_.empty()) return;
    const Level level = levels_.back();
    levels_.pop_back();
    // Own changes are the log's growth minus what nested dispatches added. If the outer level
    // enters at log size 0, a nested one runs from 1 to 3 and the outer leaves at 4, the nested
    // level made 2 changes and the outer 4 - 2 = 2. The log must not shrink in between, as the
    // sizes are unsigned.
    const std::size_t all = guard.state_log.size() - level.log_at_entry;
    max_changes_ = std::max(max_changes_, all - level.nested_changes);
    // The parent is charged the full growth, deeper levels included, so a grandchild's changes
    // reach each ancestor once.
    if (!levels_.empty()) levels_.back().nested_changes += all;
}

objects::Drone brain_guard(ai::DroneState state, std::uint16_t weapon_class) {
    objects::Drone guard;
    guard.state = state;
    guard.weapon_class = weapon_class;
    return guard;
}

DroneAnimTables anim_tables(std::size_t count, const std::vector<std::uint16_t>& any_class,
                            const std::vector<std::pair<std::uint16_t, std::uint16_t>>& for_class,
                            const std::vector<std::uint16_t>& row_missing) {
    DroneAnimTables t;
    t.states.resize(count);
    t.tables.emplace_back();  // row 0: no animation for any class
    const auto own_row = [&](std::uint16_t state, std::uint16_t column) {
        if (state >= t.states.size()) return;
        // The row's index is the table size before the push, so the first named state gets row 1.
        // A state named again gets a new row and its earlier one is no longer used: two for_class
        // pairs for one state leave just the second column animated.
        t.states[state].anim_set = static_cast<std::uint16_t>(t.tables.size());
        std::array<std::uint16_t, 27> row{};
        // The column must be below 27; it is not checked.
        row[column] = static_cast<std::uint16_t>(0x100 + state);
        t.tables.push_back(row);
    };
    for (const std::uint16_t s : any_class) own_row(s, 0);
    for (const auto& [s, c] : for_class) own_row(s, c);
    // Runs last so that a state also named in the other lists still ends up without a row.
    for (const std::uint16_t s : row_missing)
        if (s < t.states.size()) t.states[s].anim_set = 0xFFFF;
    return t;
}

DroneTypes drone_types(std::vector<std::uint16_t> descs, std::vector<std::uint32_t> masks) {
    DroneTypes t;
    t.bit_descs = std::move(descs);
    t.bit_masks = std::move(masks);
    return t;
}

}  // namespace gw::test
