#include "app/load_diagnostics.hpp"

namespace gw::app {

// The switches' statistics are not made yet: nothing is printed.
void print_load_diagnostics(const Level&, const scene::Scene&, bool) {}

}  // namespace gw::app
