/*
 * Connects the state machine's hooks to the functions that hold the guards' behaviour. Group hooks
 * pass on the 0, 1 or 2 of their handler unchanged, the reaction hooks forward messages that cut
 * across states, and `state_code` searches the per-state families in turn. The table keeps no data
 * about a guard, since the guard, the tick's references and the generator come in with each call.
 * `production_state_handlers` hands out the one shared instance.
 */
#include "game/ai/states/states.hpp"

#include "game/ai/states/death_states.hpp"
#include "game/ai/states/hit_states.hpp"
#include "game/ai/states/calm_states.hpp"
#include "game/ai/states/civilian_states.hpp"
#include "game/ai/states/dash_states.hpp"
#include "game/ai/states/cover_states.hpp"
#include "game/ai/states/fight_states.hpp"
#include "game/ai/reactions.hpp"
#include "game/ai/behaviour.hpp"
#include "game/ai/senses/perception.hpp"

namespace gw::ai {

namespace {

// Every state still routes through the defaults; the families of states fill
// their hooks here as they are written.
class ProductionStateHandlers final : public StateHandlers {
public:
    std::uint8_t watch(Guard& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState s,
                       DroneMsg m) const override {
        return drone_state_watch(guard, refs, rng, now, s, m);
    }
    std::uint8_t death(Guard& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState s,
                       DroneMsg m) const override {
        return drone_state_death(guard, refs, rng, now, s, m);
    }
    std::uint8_t collapse(Guard& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState s,
                          DroneMsg m) const override {
        return drone_state_collapse(guard, refs, rng, now, s, m);
    }
    // The 2 that `drone_state_hit` gives for a foreign state must get through as it is, because
    // callers read it as "not mine", unlike 0, which means the state declined the message.
    std::uint8_t hit(Guard& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState s,
                     DroneMsg m) const override {
        return drone_state_hit(guard, refs, rng, now, s, m);
    }
    std::uint8_t stun_a(Guard& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState s,
                        DroneMsg m) const override {
        return drone_state_stun_a(guard, refs, rng, now, s, m);
    }
    std::uint8_t stun_b(Guard& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState s,
                        DroneMsg m) const override {
        return drone_state_stun_b(guard, refs, rng, now, s, m);
    }
    std::uint8_t turn_2d(Guard& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState s,
                         DroneMsg m) const override {
        return drone_state_0x2d(guard, refs, rng, now, s, m);
    }
    std::uint8_t dash(Guard& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState s,
                      DroneMsg m) const override {
        return drone_state_dash(guard, refs, rng, now, s, m);
    }
    // Hit and event reactions, the stunned states, flight, retreat and cover.
    bool reaction(Guard& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState s,
                  DroneMsg m) const override {
        return message_reaction(guard, refs, rng, now, s, m);
    }
    void stunned(Guard& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState s,
                 DroneMsg m) const override {
        stunned_states(guard, refs, rng, now, s, m);
    }
    // The reaction receives neither the generator nor the tick number, so it cannot draw from this
    // generator or arm a timer from `now` without a wider signature.
    bool nearby_event(Guard& guard, const TickRefs& refs, Rng&, std::uint32_t, DroneState s,
                      DroneMsg m) const override {
        return nearby_event_reaction(guard, refs, s, m);
    }
    // The current state is dropped because the caller has already worked out where to return. By
    // `flee_route`, 0x3E comes back to 0x89, while 0x12 gives 0, the state the guard is in on
    // arrival.
    void flee(Guard& guard, const TickRefs& refs, Rng&, std::uint32_t, DroneState,
              DroneState return_state) const override {
        flee_explosive(guard, refs, return_state);
    }
    std::uint8_t retreat(Guard& guard, const TickRefs& refs, Rng&, std::uint32_t now, DroneState s,
                         DroneMsg m) const override {
        return retreat_states(guard, refs, now, s, m);
    }
    std::uint8_t cover(Guard& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState s,
                       DroneMsg m) const override {
        return cover_states(guard, refs, rng, now, s, m);
    }
    bool state_code(Guard& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState s,
                    DroneMsg m) const override {
        // The condition tests whether there is an answer, not whether it is true. A family that
        // owns the state and declines the message returns false, and that ends the search; only
        // none moves on to the next family. A fighting state such as 0x67 therefore reaches
        // `fight_state_code` only if the two calls before it answer none.
        if (const auto took = calm_state_code(guard, refs, rng, now, s, m)) return *took;
        if (const auto took = family_state_code(guard, refs, rng, now, s, m)) return *took;
        if (const auto took = fight_state_code(guard, refs, rng, now, s, m)) return *took;
        // No family claimed the state. For Enter, Exit and Update the machine still answers true.
        return false;
    }
};

}  // namespace

const StateHandlers& production_state_handlers() {
    // Built on the first call and alive until the program ends, so callers may keep the reference.
    // It is const and shared by all guards, so a member added to the class must not hold anything
    // that belongs to one guard. The default base constructor leaves `watches_dispatch` false, and
    // `accepts` keeps its answer of true.
    static const ProductionStateHandlers table;
    return table;
}

}  // namespace gw::ai
