/*
 * Adapts the match's thrown-object step to the interface the guard tick calls, turning each
 * outcome into an event whose kind is a number from 0 to 4.
 */
#include "game/mp/match_services.hpp"

#include "game/mp/combat_state.hpp"

namespace gw::mp {

namespace {

class MatchThrownSteps final : public ai::MatchServices {
public:
    ai::ThrownEvent thrown_step(ai::ThrownWeapon& object, const world::World* world, Rng& rng) override {
        // Without a world the object is not stepped, and the caller gets the same default event as
        // for an outcome of Nothing.
        if (world == nullptr) return {};
        const ThrownOutcome out = thrown_object_step(object, *world, rng);
        ai::ThrownEvent event;
        event.weapon = object.weapon;
        event.position = out.position;
        event.owner = static_cast<std::uint64_t>(object.owner);
        switch (out.kind) {
            case ThrownOutcome::Kind::Nothing: return {};
            case ThrownOutcome::Kind::Bounced:
                event.kind = 0;
                event.material = out.material;
                break;
            case ThrownOutcome::Kind::Landed: event.kind = 1; break;
            case ThrownOutcome::Kind::WentOff:
                // Here the outcome's own weapon and owner replace those copied from the object
                // above.
                event.kind = 2;
                event.weapon = out.weapon;
                event.radius = out.radius;
                event.strength = out.damage;
                event.owner = static_cast<std::uint64_t>(out.owner);
                break;
            case ThrownOutcome::Kind::Armed: event.kind = 3; break;
            case ThrownOutcome::Kind::Beep: event.kind = 4; break;
        }
        return event;
    }
};

}  // namespace

ai::MatchServices& match_services() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static MatchThrownSteps steps;
    return steps;
}

}  // namespace gw::mp
