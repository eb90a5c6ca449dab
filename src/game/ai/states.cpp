#include "game/ai/states.hpp"

#include "game/ai/perception.hpp"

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
};

}  // namespace

const StateHandlers& production_state_handlers() {
    static const ProductionStateHandlers table;
    return table;
}

}  // namespace gw::ai
