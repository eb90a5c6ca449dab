/*
 * Edits a regression scene in place: cameras and monitors are appended to the lists of its
 * simulation, and a monitor refers to its camera by index.
 */
#include "support/scene/shot_kit.hpp"

#include "support/scene/regression_kit.hpp"

namespace gw::test {

ShotKit::ShotKit() : scene(build_regression(mission_level())) {}

std::uint64_t ShotKit::add_security_camera(Vec3 position, Vec3 forward) {
    auto& rotators = scene.sim->drones.path_rotators.rotators;
    objects::PathRotator camera;
    camera.position = position;
    camera.transform[2] = {forward.x, forward.y, forward.z, 0.0f};
    camera.transform[3] = {position.x, position.y, position.z, 1.0f};
    rotators.push_back(camera);
    // The new camera is last, so with two rotators already there its index is 2.
    return rotators.size() - 1;
}

void ShotKit::show_monitor(std::uint64_t camera) {
    objects::Monitor monitor;
    monitor.camera = camera;
    monitor.state = objects::Monitors::SHOWING;
    scene.sim->drones.monitors.list.push_back(monitor);
}

void ShotKit::set_view_override(Vec3 eye, Vec3 look) { scene.view_override = scene::Scene::ViewOverride{eye, look}; }

}  // namespace gw::test
