// What the load prints about the level it has just built when the GW_DRAWS
// switch (and with it GW_LEAVES) asks for it. Changes nothing.
#pragma once

#include "formats/level/level.hpp"
#include "scene/scene.hpp"

namespace gw::app {

// `restricting` is the load's restricting flag (the negation of its
// all-instances flag), which picks the level instances described.
void print_load_diagnostics(const Level& level, const scene::Scene& scene, bool restricting);

}  // namespace gw::app
