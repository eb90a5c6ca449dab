#include "game/sim/create.hpp"

namespace gw::sim {

std::optional<Sim> Sim::create(SimInputs, TableCopies) { return std::nullopt; }

}  // namespace gw::sim
