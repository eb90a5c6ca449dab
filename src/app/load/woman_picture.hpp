// The level's animated woman picture: made from the source the load keeps,
// stepped once, and drawn into the level's 128 × 128 texture 0x030000DB.
#pragma once

#include "app/load/loaded_level.hpp"

namespace gw::app {

// Turns `level.woman_source` into the picture and its first frame.
void start_woman(LoadedLevel& level);

}  // namespace gw::app
