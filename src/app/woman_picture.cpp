#include "app/woman_picture.hpp"

namespace gw::app {

// The picture's player is not made yet: the level keeps the source and its
// texture 0x030000DB as the archive has it.
void start_woman(LoadedLevel&) {}

}  // namespace gw::app
