#include "game/ai/states.hpp"

namespace gw::ai {

namespace {

// Every state still routes through the defaults; the families of states fill
// their hooks here as they are written.
class ProductionStateHandlers final : public StateHandlers {};

}  // namespace

const StateHandlers& production_state_handlers() {
    static const ProductionStateHandlers table;
    return table;
}

}  // namespace gw::ai
