#include "game/ai/states.hpp"

#include "game/ai/calm_states.hpp"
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
    std::uint8_t turn_2d(Guard& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState s,
                         DroneMsg m) const override {
        return drone_state_0x2d(guard, refs, rng, now, s, m);
    }
    bool state_code(Guard& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState s,
                    DroneMsg m) const override {
        if (const auto took = calm_state_code(guard, refs, rng, now, s, m)) return *took;
        return false;
    }
};

}  // namespace

const StateHandlers& production_state_handlers() {
    static const ProductionStateHandlers table;
    return table;
}

}  // namespace gw::ai
