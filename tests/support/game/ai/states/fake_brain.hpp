// A guard brain for tests: state code given as rows of (state, message) ->
// answer and a few actions, recording every call with what the guard looked
// like at that moment. Any hook without a matching row answers as a state
// without code does.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "formats/exe/drone.hpp"
#include "game/ai/states/states.hpp"
#include "game/tick/tick.hpp"
#include "game/objects/drones.hpp"

namespace gw::test {

enum class BrainHook : std::uint8_t {
    Reaction,
    StunA,
    Stunned,
    Nearby,
    Flee,
    Death,
    Collapse,
    Watch,
    Hit,
    Retreat,
    Cover,
    Turn2D,
    StunB,
    Dash,
    StateCode,
};

// One piece of state code: what (state, message) answers and does. Built as
// `BrainRow(0x10, DroneMsg::Update).requests(0x2E).posts(DroneMsg::TalkTurn)`.
struct BrainRow {
    ai::DroneState state = 0;
    ai::DroneMsg msg = ai::DroneMsg::Update;
    bool answer = true;                         // a group hook answers 1 or 0
    ai::DroneState request = 0;                 // asked through `request_state`
    ai::DroneMsg post = ai::DroneMsg::None;     // posted to the guard itself
    std::optional<std::uint32_t> arm_timer;     // `state_timer` deadline: now + this
    bool set_sight = false;                     // sets `sight_enabled`
    std::optional<ai::DroneState> write_state;  // writes `state`, as exit code may

    BrainRow() = default;
    BrainRow(ai::DroneState s, ai::DroneMsg m) : state(s), msg(m) {}
    BrainRow& declines() {
        answer = false;
        return *this;
    }
    BrainRow& answers(bool a) {
        answer = a;
        return *this;
    }
    BrainRow& requests(ai::DroneState s) {
        request = s;
        return *this;
    }
    BrainRow& posts(ai::DroneMsg m) {
        post = m;
        return *this;
    }
    BrainRow& arms_timer(std::uint32_t ticks) {
        arm_timer = ticks;
        return *this;
    }
    BrainRow& sets_sight() {
        set_sight = true;
        return *this;
    }
    BrainRow& writes_state(ai::DroneState s) {
        write_state = s;
        return *this;
    }
};

// The guard as one hook saw it.
struct BrainCall {
    BrainHook hook = BrainHook::StateCode;
    int depth = 0;
    ai::DroneState state = 0;  // the state the hook acts for
    ai::DroneMsg msg = ai::DroneMsg::None;
    ai::DroneState current = 0;  // `state`
    ai::DroneState entering = 0;
    ai::DroneState last = 0;
    std::uint8_t sight = 0, watchful = 0, muted = 0;
    bool state_timer = false, second_timer = false, random_timer = false;  // their set words
    float damage_factor = 0.0f;
    ai::DroneState return_state = 0;  // the flee's
    std::size_t log_size = 0;         // records in `state_log`
};

class FakeBrain final : public ai::StateHandlers {
public:
    FakeBrain() : StateHandlers(true) {}
    FakeBrain(std::initializer_list<BrainRow> rows) : StateHandlers(true), rows_(rows) {}
    explicit FakeBrain(std::vector<BrainRow> rows) : StateHandlers(true), rows_(std::move(rows)) {}

    // Rows are matched first to last; later rows for the same pair never act.
    FakeBrain& on(const BrainRow& row) {
        rows_.push_back(row);
        return *this;
    }
    const std::vector<BrainCall>& calls() const { return calls_; }
    void clear_calls() const { calls_.clear(); }
    // Dispatches nested this deep at most (0: the outer dispatch only).
    int max_depth() const { return max_depth_; }
    // Most state changes that one dispatch level carried out itself (those of
    // the dispatches nested in it not counted), by the growth of `state_log`.
    std::size_t max_changes_per_level() const { return max_changes_; }
    // Calls of one hook kind, in order.
    std::vector<BrainCall> calls_of(BrainHook hook) const;

    bool reaction(Guard&, const ai::TickRefs&, Rng&, std::uint32_t, ai::DroneState, ai::DroneMsg) const override;
    std::uint8_t stun_a(Guard&, const ai::TickRefs&, Rng&, std::uint32_t, ai::DroneState, ai::DroneMsg) const override;
    void stunned(Guard&, const ai::TickRefs&, Rng&, std::uint32_t, ai::DroneState, ai::DroneMsg) const override;
    bool nearby_event(Guard&, const ai::TickRefs&, Rng&, std::uint32_t, ai::DroneState, ai::DroneMsg) const override;
    void flee(Guard&, const ai::TickRefs&, Rng&, std::uint32_t, ai::DroneState, ai::DroneState) const override;
    std::uint8_t death(Guard&, const ai::TickRefs&, Rng&, std::uint32_t, ai::DroneState, ai::DroneMsg) const override;
    std::uint8_t collapse(Guard&, const ai::TickRefs&, Rng&, std::uint32_t, ai::DroneState,
                          ai::DroneMsg) const override;
    std::uint8_t watch(Guard&, const ai::TickRefs&, Rng&, std::uint32_t, ai::DroneState, ai::DroneMsg) const override;
    std::uint8_t hit(Guard&, const ai::TickRefs&, Rng&, std::uint32_t, ai::DroneState, ai::DroneMsg) const override;
    std::uint8_t retreat(Guard&, const ai::TickRefs&, Rng&, std::uint32_t, ai::DroneState, ai::DroneMsg) const override;
    std::uint8_t cover(Guard&, const ai::TickRefs&, Rng&, std::uint32_t, ai::DroneState, ai::DroneMsg) const override;
    std::uint8_t turn_2d(Guard&, const ai::TickRefs&, Rng&, std::uint32_t, ai::DroneState, ai::DroneMsg) const override;
    std::uint8_t stun_b(Guard&, const ai::TickRefs&, Rng&, std::uint32_t, ai::DroneState, ai::DroneMsg) const override;
    std::uint8_t dash(Guard&, const ai::TickRefs&, Rng&, std::uint32_t, ai::DroneState, ai::DroneMsg) const override;
    bool state_code(Guard&, const ai::TickRefs&, Rng&, std::uint32_t, ai::DroneState, ai::DroneMsg) const override;
    void dispatch_seen(Guard&, int depth, bool entered) const override;

private:
    // Records the call, then acts on the first matching row, if any.
    const BrainRow* act(BrainHook hook, Guard& guard, std::uint32_t now, ai::DroneState s, ai::DroneMsg m,
                        ai::DroneState return_state = 0) const;
    std::uint8_t group(BrainHook hook, Guard& guard, std::uint32_t now, ai::DroneState s, ai::DroneMsg m) const;

    std::vector<BrainRow> rows_;
    mutable std::vector<BrainCall> calls_;
    struct Level {
        std::size_t log_at_entry = 0;
        std::size_t nested_changes = 0;
    };
    mutable std::vector<Level> levels_;
    mutable int depth_ = -1;
    mutable int max_depth_ = 0;
    mutable std::size_t max_changes_ = 0;
};

// Tick references with no level tables and the game's state code.
inline ai::TickRefs brain_refs() { return ai::TickRefs{}; }

// A guard in `state` with the record's defaults otherwise.
objects::Drone brain_guard(ai::DroneState state = 0, std::uint16_t weapon_class = 0);

// Animation tables of `count` states. Class row 0 is empty, so a state not
// named here has no animation; each named state gets a row of its own:
// `any_class` states are animated for every weapon class (column 0),
// `for_class` {state, class} pairs for that column only, and the entries of
// `row_missing` name a row beyond the class table.
DroneAnimTables anim_tables(std::size_t count, const std::vector<std::uint16_t>& any_class,
                            const std::vector<std::pair<std::uint16_t, std::uint16_t>>& for_class = {},
                            const std::vector<std::uint16_t>& row_missing = {});
inline DroneAnimTables anim_tables(const std::vector<std::uint16_t>& any_class) { return anim_tables(119, any_class); }

// Type tables with these descriptors (d | i << 8) and masks.
DroneTypes drone_types(std::vector<std::uint16_t> descs, std::vector<std::uint32_t> masks);

}  // namespace gw::test
