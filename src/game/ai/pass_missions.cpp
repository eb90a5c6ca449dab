// Pass slots of the guard tick (see tick_passes.hpp); empty until their work is built.
#include "game/ai/tick_passes.hpp"

namespace gw::ai {

// missions_and_environment and panel_brightness: mission_env_pass.cpp.

}  // namespace gw::ai
