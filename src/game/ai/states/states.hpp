// The guard state machine's vocabulary: message kinds, state numbers with
// their fixed properties, and the table of code that a state's messages reach.
// The routing itself (which code sees a message first) lives in dispatch.hpp.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "core/rng.hpp"

namespace gw::objects {
struct Drone;
}

namespace gw::ai {

struct TickRefs;

// A guard's state number. The same numbers index the state animation table,
// where an animation state is widened to u16.
using DroneState = std::uint8_t;

// What reaches a guard's behaviour. Kinds 1 to 3 belong to the machine itself;
// the rest are events. A kind without a name is delivered like any other and
// ignored unless some code takes it.
enum class DroneMsg : std::uint8_t {
    None = 0,
    Enter = 1,
    Exit = 2,
    Update = 3,
    RandomTimer = 4,
    AnimDone = 5,
    BulletHit = 6,       // weapons 1, 75 and 77
    StunShot = 7,        // weapons 74 and 76
    Damage = 8,          // any other weapon's bullet, or damage that leaves the guard alive
    AreaDamage = 9,      // from a source point
    ScriptCue = 11,      // taken by state 0x0A
    StateTimer = 12,     // `state_timer` has passed
    SecondTimer = 13,    // `second_timer` has passed
    ScriptWake = 14,     // wakes a dormant guard in 0x01
    NearbyEvent17 = 17,  // an event of that kind within 20 units
    NearbyEvent18 = 18,
    SoundHeard = 20,
    ScriptSound21 = 21,  // taken like a heard sound by 0x19, 0x36 and 0x3D
    ScriptSound22 = 22,
    SpecialEvent = 23,
    EventSeen = 24,  // within 20 units, with a clear line
    StunHit = 25,    // weapons 67 and 68
    TalkTurn = 26,   // posted by the talking state to itself
    Alarm = 30,
    PartnerAlert = 31,   // voices 5 and 6 on one level
    DoorFrame = 32,      // after the guard's door sound
    FleeExplosive = 33,  // the tick has filled `flee_request`
    Contact = 34,        // the tick has stored the contact point
    TurnDoneA = 35,      // completions of the turn animation 0x61
    TurnDoneB = 36,
    ActionDone = 37,  // completion of animation 0x0B
};

constexpr std::uint8_t msg_kind(DroneMsg m) { return static_cast<std::uint8_t>(m); }

// The group handlers in the order in which a message is offered to them; each
// owns a fixed set of states.
enum class StateGroup : std::uint8_t {
    None = 0,
    Death,     // 0x44, 0x46..0x49
    Collapse,  // 0x42, 0x43, 0x53
    Watch,     // 0x31
    Hit,       // 0x45, 0x54, 0x7B..0x7D
    Retreat,   // 0x86..0x88
    Cover,     // 0x37, 0x38, 0x8C, 0x93..0x9C
    Turn2D,    // 0x2D
    StunB,     // 0x4D..0x4F
    Dash,      // 0xBD..0xC1
};

// Where a guard goes back to after a hit or event reaction in a state.
enum class HitReturn : std::uint8_t {
    None,   // the state has no reaction of this kind
    Self,   // back to the state itself
    State,  // back to `StateRow::hit_return_state`
};

struct StateRow {
    bool listed = false;    // the guard code enters or handles the state
    bool watchful = false;  // entering sets `watchful`
    bool mutes = false;     // entering sets `reaction_muted`
    HitReturn hit_return = HitReturn::None;
    DroneState hit_return_state = 0;
    bool k1 = false;  // the hit reaction is always taken
    StateGroup group = StateGroup::None;
};

namespace detail {

struct HitCell {
    DroneState state;
    HitReturn kind;
    DroneState to;
    bool k1;
};

constexpr std::array<StateRow, 256> make_state_rows() {
    std::array<StateRow, 256> rows{};
    const auto range = [&](int first, int last) {
        for (int s = first; s <= last; ++s) rows[static_cast<std::size_t>(s)].listed = true;
    };
    range(0x00, 0x01);
    range(0x03, 0x3A);
    range(0x3C, 0x56);
    range(0x58, 0x5C);
    range(0x5E, 0x60);
    range(0x62, 0x69);
    range(0x6D, 0x7F);
    range(0x81, 0x9C);
    range(0xA2, 0xB4);
    range(0xB6, 0xB6);
    range(0xBD, 0xC2);

    for (const int s : {0x03, 0x04, 0x05, 0x07, 0x08, 0x11, 0x14, 0x16, 0x17, 0x19, 0x1B, 0x29, 0x2F, 0x30, 0x31, 0x34,
                        0x35, 0x36, 0x3A, 0x3C, 0x3D, 0x62, 0x65, 0x7E, 0xA3, 0xA4, 0xA5, 0xBD, 0xC0, 0xC1, 0xC2})
        rows[static_cast<std::size_t>(s)].watchful = true;
    for (const int s : {0x12, 0x63, 0x83, 0x86}) rows[static_cast<std::size_t>(s)].mutes = true;

    constexpr HitReturn S = HitReturn::Self, T = HitReturn::State;
    constexpr HitCell cells[] = {
        {0x00, S, 0, false},    {0x04, T, 0x56, false}, {0x05, T, 0x56, false}, {0x07, T, 0x56, false},
        {0x08, T, 0x56, false}, {0x09, S, 0, false},    {0x11, T, 0x12, false}, {0x12, S, 0, false},
        {0x13, T, 0x12, false}, {0x14, T, 0x56, false}, {0x16, T, 0x56, false}, {0x17, T, 0x56, false},
        {0x1B, T, 0x56, false}, {0x1C, S, 0, false},    {0x1D, T, 0x1D, false}, {0x1E, T, 0x1E, false},
        {0x1F, T, 0x1F, false}, {0x20, T, 0x20, false}, {0x21, T, 0x21, false}, {0x22, T, 0x22, false},
        {0x23, T, 0x23, false}, {0x24, T, 0x24, false}, {0x25, T, 0x25, false}, {0x26, T, 0x26, false},
        {0x27, T, 0x27, false}, {0x28, T, 0x28, false}, {0x29, T, 0x2A, false}, {0x2A, T, 0x2B, true},
        {0x2B, S, 0, true},     {0x2C, T, 0x2B, false}, {0x2F, T, 0x12, false}, {0x31, T, 0x56, false},
        {0x32, T, 0x33, false}, {0x34, T, 0x12, false}, {0x35, T, 0x12, false}, {0x36, T, 0x56, false},
        {0x3A, T, 0x56, true},  {0x3C, T, 0x56, false}, {0x3D, T, 0x56, false}, {0x3E, T, 0x89, false},
        {0x3F, T, 0x44, false}, {0x40, T, 0x44, false}, {0x41, S, 0, false},    {0x59, S, 0, true},
        {0x5A, S, 0, false},    {0x5C, S, 0, false},    {0x5E, S, 0, false},    {0x5F, S, 0, true},
        {0x62, T, 0x56, false}, {0x63, S, 0, false},    {0x65, T, 0x56, false}, {0x66, S, 0, false},
        {0x67, T, 0x68, true},  {0x68, S, 0, true},     {0x69, S, 0, false},    {0x6D, T, 0x68, true},
        {0x6F, S, 0, false},    {0x70, S, 0, true},     {0x71, S, 0, false},    {0x72, T, 0x68, false},
        {0x73, T, 0x68, true},  {0x74, T, 0x68, true},  {0x75, T, 0x68, true},  {0x76, T, 0x68, true},
        {0x77, T, 0x68, true},  {0x78, T, 0x68, true},  {0x79, T, 0x68, true},  {0x7A, T, 0x68, true},
        {0x7F, S, 0, false},    {0x86, T, 0x88, false}, {0x87, T, 0x88, false}, {0x8C, T, 0x56, false},
        {0x8E, S, 0, false},    {0x8F, S, 0, false},    {0x90, S, 0, false},    {0x91, S, 0, false},
        {0x93, T, 0x56, false}, {0x94, T, 0x9C, false}, {0x95, T, 0x9C, false}, {0x96, T, 0x9C, false},
        {0x99, T, 0x9C, false}, {0x9C, T, 0x56, false}, {0xA3, T, 0x56, false}, {0xA4, T, 0x56, false},
        {0xA5, T, 0x56, false}, {0xBD, S, 0, false},    {0xBE, S, 0, false},    {0xBF, S, 0, false},
        {0xC0, S, 0, false},    {0xC1, T, 0xBE, true},
    };
    for (const HitCell& c : cells) {
        StateRow& row = rows[c.state];
        row.hit_return = c.kind;
        row.hit_return_state = c.to;
        row.k1 = c.k1;
    }

    const auto group = [&](StateGroup g, int first, int last) {
        for (int s = first; s <= last; ++s) rows[static_cast<std::size_t>(s)].group = g;
    };
    group(StateGroup::Death, 0x44, 0x44);
    group(StateGroup::Death, 0x46, 0x49);
    group(StateGroup::Collapse, 0x42, 0x43);
    group(StateGroup::Collapse, 0x53, 0x53);
    group(StateGroup::Watch, 0x31, 0x31);
    group(StateGroup::Hit, 0x45, 0x45);
    group(StateGroup::Hit, 0x54, 0x54);
    group(StateGroup::Hit, 0x7B, 0x7D);
    group(StateGroup::Retreat, 0x86, 0x88);
    group(StateGroup::Cover, 0x37, 0x38);
    group(StateGroup::Cover, 0x8C, 0x8C);
    group(StateGroup::Cover, 0x93, 0x9C);
    group(StateGroup::Turn2D, 0x2D, 0x2D);
    group(StateGroup::StunB, 0x4D, 0x4F);
    group(StateGroup::Dash, 0xBD, 0xC1);
    return rows;
}

}  // namespace detail

inline constexpr std::array<StateRow, 256> STATE_ROWS = detail::make_state_rows();

constexpr const StateRow& state_row(DroneState s) { return STATE_ROWS[s]; }

// What runs a state's code: the family of per-state code, or the group
// handler that owns it. None for a state outside the table.
enum class StateOwner : std::uint8_t {
    None = 0,
    Calm,          // unaware, scripted and escort states
    Fight,         // alerted and fighting states
    Reaction,      // hit, stun and event reactions
    Civilian,      // civilian, patrol and post states
    Warning,       // warning, surrender, door and search states
    Line,          // line states
    CloseQuarter,  // hearing and close-quarter states
    Death,
    Collapse,
    StunA,
    StunB,
    Watch,
    Hit,
    Dash,
    Turn2D,
    Cover,
    Retreat,
};

constexpr StateOwner state_owner(DroneState s) {
    if (s == 0x2D) return StateOwner::Turn2D;
    if (s == 0x37 || s == 0x38 || s == 0x8C || (s >= 0x93 && s <= 0x9C)) return StateOwner::Cover;
    if (s >= 0x86 && s <= 0x88) return StateOwner::Retreat;
    if (s >= 0x50 && s <= 0x52) return StateOwner::StunA;
    if (s >= 0x4D && s <= 0x4F) return StateOwner::StunB;
    if (s == 0x44 || (s >= 0x46 && s <= 0x49)) return StateOwner::Death;
    if (s == 0x42 || s == 0x43 || s == 0x53) return StateOwner::Collapse;
    if (s == 0x45 || s == 0x54 || (s >= 0x7B && s <= 0x7D)) return StateOwner::Hit;
    if (s == 0x31) return StateOwner::Watch;
    if (s >= 0xBD && s <= 0xC1) return StateOwner::Dash;
    if ((s >= 0x4A && s <= 0x4C) || s == 0x55) return StateOwner::Reaction;
    if (s <= 0x09 && s != 0x02) return StateOwner::Calm;
    if (s >= 0x1D && s <= 0x23) return StateOwner::Calm;
    if (s == 0x56 || (s >= 0x58 && s <= 0x7A && s != 0x5D && s != 0x61 && s != 0x6A && s != 0x6B && s != 0x6C))
        return StateOwner::Fight;
    if ((s >= 0x0A && s <= 0x1C) || (s >= 0x24 && s <= 0x36) || s == 0xB4 || s == 0xB6 || s == 0xC2)
        return StateOwner::Civilian;
    if ((s >= 0x39 && s <= 0x41 && s != 0x3B) || s == 0x7E || s == 0x7F || (s >= 0x81 && s <= 0x85) ||
        (s >= 0x89 && s <= 0x8B) || s == 0x8D)
        return StateOwner::Warning;
    if (s >= 0x8E && s <= 0x92) return StateOwner::Line;
    if (s >= 0xA2 && s <= 0xB3) return StateOwner::CloseQuarter;
    return StateOwner::None;
}

// The hit reactions' view of the table: the state to go back to (0: the
// current state) and a kind, 0 for a reaction, 1 for one that is always taken,
// 2 for none.
struct StateResume {
    DroneState state = 0;
    std::uint8_t kind = 2;
};

constexpr StateResume state_resume(DroneState s) {
    const StateRow& row = STATE_ROWS[s];
    if (row.hit_return == HitReturn::None) return {0, 2};
    return {row.hit_return == HitReturn::State ? row.hit_return_state : DroneState{0},
            static_cast<std::uint8_t>(row.k1 ? 1 : 0)};
}

// Whether message 33 makes a guard in state `s` flee, and the state it comes
// back to (0: the one it is in when it arrives).
struct FleeRoute {
    bool flees = true;
    DroneState return_state = 0x56;
};

constexpr FleeRoute flee_route(DroneState s) {
    switch (s) {
        case 0x2D:
        case 0x38:
        case 0x4A:
        case 0x4B:
        case 0x4C:
        case 0x96:
        case 0x97:
        case 0x98: return {false, 0};
        case 0x11:
        case 0x12:
        case 0x13:
        case 0x14:
        case 0x16:
        case 0x1C:
        case 0x2F:
        case 0x31: return {true, 0};
        case 0x1D:
        case 0x1E:
        case 0x1F:
        case 0x20:
        case 0x21:
        case 0x22:
        case 0x23:
        case 0x28:
        case 0x59:
        case 0x5A:
        case 0x5C:
        case 0x81: return {true, s};
        case 0x3E: return {true, 0x89};
        case 0x86:
        case 0x87: return {true, 0x88};
        default: return {true, 0x56};
    }
}

// The code that a guard's messages reach. Every hook takes the guard, the
// tick's read-only references, the level's generator, the tick number, the
// state it acts for and the message. The defaults are what a state without
// code answers, so a table that fills only a few hooks routes the rest as the
// machine always does. The game's table holds no state of its own: one table
// serves every guard of every level.
class StateHandlers {
public:
    using Guard = objects::Drone;

    virtual ~StateHandlers() = default;

    // Messages 6 to 9 and 23 to 25 in any state: the answer decides.
    virtual bool reaction(Guard&, const TickRefs&, Rng&, std::uint32_t, DroneState, DroneMsg) const { return false; }
    // States 0x50 to 0x52 take every message here (the machine answers true
    // whatever this says); the hit reactions also ask it and treat 2 as "not
    // mine", as the group handlers do.
    virtual std::uint8_t stun_a(Guard&, const TickRefs&, Rng&, std::uint32_t, DroneState, DroneMsg) const { return 2; }
    // States 0x4A to 0x4C take every message here; the machine answers true.
    virtual void stunned(Guard&, const TickRefs&, Rng&, std::uint32_t, DroneState, DroneMsg) const {}
    // Messages 17 and 18 in any state: the answer decides.
    virtual bool nearby_event(Guard&, const TickRefs&, Rng&, std::uint32_t, DroneState, DroneMsg) const {
        return false;
    }
    // Message 33 in a state that flees (see `flee_route`); the machine answers true.
    virtual void flee(Guard&, const TickRefs&, Rng&, std::uint32_t, DroneState /*state*/,
                      DroneState /*return_state*/) const {}

    // The group handlers, each asked only for the states it owns (for any
    // other state a group answers 2): 0 not handled, 1 handled, 2 not mine.
    virtual std::uint8_t death(Guard&, const TickRefs&, Rng&, std::uint32_t, DroneState, DroneMsg) const { return 2; }
    virtual std::uint8_t collapse(Guard&, const TickRefs&, Rng&, std::uint32_t, DroneState, DroneMsg) const {
        return 2;
    }
    virtual std::uint8_t watch(Guard&, const TickRefs&, Rng&, std::uint32_t, DroneState, DroneMsg) const { return 2; }
    virtual std::uint8_t hit(Guard&, const TickRefs&, Rng&, std::uint32_t, DroneState, DroneMsg) const { return 2; }
    virtual std::uint8_t retreat(Guard&, const TickRefs&, Rng&, std::uint32_t, DroneState, DroneMsg) const { return 2; }
    virtual std::uint8_t cover(Guard&, const TickRefs&, Rng&, std::uint32_t, DroneState, DroneMsg) const { return 2; }
    virtual std::uint8_t turn_2d(Guard&, const TickRefs&, Rng&, std::uint32_t, DroneState, DroneMsg) const { return 2; }
    virtual std::uint8_t stun_b(Guard&, const TickRefs&, Rng&, std::uint32_t, DroneState, DroneMsg) const { return 2; }
    virtual std::uint8_t dash(Guard&, const TickRefs&, Rng&, std::uint32_t, DroneState, DroneMsg) const { return 2; }

    // The state's own code: true when it took the message. The machine
    // answers true for enter, exit and update whatever this says.
    virtual bool state_code(Guard&, const TickRefs&, Rng&, std::uint32_t, DroneState, DroneMsg) const { return false; }

    // Whether the guard takes an order of that kind from a partner's call for
    // help. Every guard takes every kind: this is the game's final answer, not
    // a stand-in for state code still to come. Tests refuse kinds through an
    // override to reach the other branches of the partner search.
    virtual bool accepts(const Guard&, std::uint8_t /*order*/) const { return true; }

    // Asked only when `watches_dispatch` is set: a dispatch begins (`entered`)
    // or ends at `depth` (0 for the outer one, one more for each posted
    // message delivered inside it).
    virtual void dispatch_seen(Guard&, int /*depth*/, bool /*entered*/) const {}
    bool watches_dispatch() const { return watches_dispatch_; }

protected:
    StateHandlers() = default;
    explicit StateHandlers(bool watches_dispatch) : watches_dispatch_(watches_dispatch) {}
    StateHandlers(const StateHandlers&) = default;
    StateHandlers& operator=(const StateHandlers&) = default;

private:
    bool watches_dispatch_ = false;
};

// The table the game plays with; tick references without a table of their own use it.
const StateHandlers& production_state_handlers();

}  // namespace gw::ai
