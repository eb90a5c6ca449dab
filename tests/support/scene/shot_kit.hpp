// The mission level's scene with its simulation, set up for the shots: the
// views a scene can offer in place of the fallback camera, and its lights.
//   test::ShotKit kit;
//   kit.show_monitor(kit.add_security_camera({1, 2, 3}, {0, 0, 1}));
#pragma once

#include <array>
#include <cstdint>

#include "scene/scene.hpp"

namespace gw::test {

struct ShotKit {
    ShotKit();
    // Appends a security camera at `position` looking along `forward`; its index.
    std::uint64_t add_security_camera(Vec3 position, Vec3 forward);
    // Makes a monitor show camera `camera` (which need not be in the list).
    void show_monitor(std::uint64_t camera);
    void set_view_override(Vec3 eye, Vec3 look);

    scene::Scene scene;
};

}  // namespace gw::test
