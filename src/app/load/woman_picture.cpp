#include "app/load/woman_picture.hpp"

namespace gw::app {

void start_woman(LoadedLevel& level) {
    if (!level.woman_source) return;
    const WomanSource& source = *level.woman_source;
    level.woman = render::Woman::create(source.data, source.frame, source.colours);
    // The first frame is ready before the level's first drawn frame.
    level.woman->step();
}

}  // namespace gw::app
