/*
 * Picks a still camera from whatever the scene holds and passes it, with the output path, to the
 * off-screen renderer. The choice falls through from body to start to bounds, so a scene with
 * neither of the first two still yields a picture.
 */
#include "app/draw/bench_frame.hpp"

#include <numbers>

#include "game/sim/sim.hpp"

namespace gw::app {
render::FallbackCamera bench_camera(const scene::Scene& scene) {
    // A simulation whose player has no body has no eye to look from.
    if (scene.sim && scene.sim->local_slot.body) {
        const world::Body& b = *scene.sim->local_slot.body;
        // The stored pitch is a fraction of a quarter turn: 0.5 becomes about 0.785 rad, or 45
        // degrees.
        return {b.position.x, b.position.y + BODY_SIGHT_OFFSET, b.position.z, b.heading,
                b.pitch * (std::numbers::pi_v<float> / 2.0f), BENCH_FOV};
    }
    if (scene.player_start) {
        const scene::PlayerStart& s = *scene.player_start;
        return {s.position.x, s.position.y + BENCH_START_EYE, s.position.z, s.heading, 0.0f, BENCH_FOV};
    }
    const scene::Box3& box = scene.bounds;
    return {(box.min.x + box.max.x) * 0.5f, box.max.y, box.min.z, 0.0f, BENCH_OVERVIEW_PITCH, BENCH_FOV};
}

std::expected<render::ShotPicture, platform::gpu::Error> bench_frame(const scene::Scene& scene, const std::filesystem::path& path) {
    render::ShotRequest request;
    request.camera = bench_camera(scene);
    request.path = path;
    request.time = 0.0f;
    render::CameraAxes axes{};
    return render::render_offscreen_shot(scene, request, axes);
}

}  // namespace gw::app
