// The level objects, world objects, script objects, attachments and light
// zones of the palette rows, added to a scene that has a simulation: four
// searchlights (plain, with a second row, with a corona row, one that
// switches off), three billboards (two flickering), every world-object
// range, a monitor that shows a security camera on some frames, script
// objects with opacities that keyed attachments show, attachments of every
// class, a loose kind-7 item for the wrap marks, and two light zones.
// `step_level_objects(frame)` moves them as a function of the frame alone.
#pragma once

#include <cstdint>

#include "scene/scene.hpp"

namespace gw::test {

struct LevelObjectCounts {
    std::uint32_t level_rows = 0;  // searchlights, their second and corona rows, billboards
    std::uint32_t world_rows = 0;  // every world-object range
};

LevelObjectCounts add_level_objects(scene::Scene& scene);
void step_level_objects(scene::Scene& scene, std::uint32_t frame);

}  // namespace gw::test
