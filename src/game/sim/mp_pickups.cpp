#include "game/sim/mp_pickups.hpp"

namespace gw::sim {

void mp_pickups(Sim&) {}

}  // namespace gw::sim
