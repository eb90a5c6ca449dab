/*
 * Builds the frame's camera from the local body's eye, then lets other view holders overwrite it.
 * The order of the tests is the priority: a cut-scene, monitor or override replaces the body's
 * view, a mounted gun replaces those, and the death view replaces everything. The level is only
 * read.
 */
#include "app/frame/frame_camera.hpp"

#include <algorithm>
#include <cmath>

#include "app/app.hpp"
#include "core/host_libm.hpp"
#include "game/player/loose_item.hpp"
#include "game/sim/input_routing.hpp"
#include "game/sim/sim.hpp"
#include "scene/object_rows.hpp"
#include "scene/visibility.hpp"

namespace gw::app {
namespace {

constexpr float PI = float_from_bits(0x40490FDBu);
constexpr float WIDE_FOV = PI / 3.0f;
constexpr float GUN_FOV = PI / 6.0f;
constexpr float MIN_LENGTH = 1e-6f;
constexpr float DEATH_DISTANCE = 10.0f;

// Yaw about the vertical (0 along +z) and pitch of a direction; a zero
// direction looks level.
CameraState looking(Vec3 eye, Vec3 d, float fov) {
    const float length = std::sqrt((d.x * d.x + d.y * d.y) + d.z * d.z);
    // The lower bound avoids dividing by zero, and the clamp keeps a rounded ratio just above 1
    // from making the arcsine NaN.
    const float sine = std::clamp(d.y / std::max(length, MIN_LENGTH), -1.0f, 1.0f);
    return {eye, host_atan2f(d.x, d.z), host_asinf(sine), fov};
}

// A zoom of 2 turns 60 degrees into 30; a zero, negative or NaN zoom leaves the angle alone.
float zoomed(float fov, float zoom) { return zoom > 0.0f ? fov / zoom : fov; }

}  // namespace

std::optional<CameraState> frame_camera(const LoadedLevel& level, const std::optional<LookAhead>& ahead) {
    if (!level.scene.sim || !level.scene.sim->local_slot.body) return std::nullopt;
    const sim::Sim& sim = *level.scene.sim;
    const world::Body& body = *sim.local_slot.body;
    const bool multiplayer = sim.mp.has_value();

    // The body keeps its eye point, so the eye height is already in it.
    CameraState camera{body.position, body.heading, body.pitch * HALF_PI, 0.0f};
    const bool on_gun = !multiplayer && sim.player.weapon.current == sim::MOUNTED_GUN_WEAPON;
    camera.fov = on_gun ? GUN_FOV : zoomed(WIDE_FOV, level.view_zoom);
    if (ahead) {
        camera.yaw = body.heading + ahead->yaw;
        // Clamped before scaling, so the view stops at the vertical: 0.9 + 0.3 becomes 1, a
        // quarter turn.
        camera.pitch = std::clamp(body.pitch + ahead->pitch, -1.0f, 1.0f) * HALF_PI;
    }

    if (const std::optional<scene::EyeView> cut = scene::cutscene_camera(sim)) {
        camera = {cut->eye, cut->yaw, cut->pitch, cut->factor};
    } else if (!sim.drones.monitors.list.empty()) {
        // With monitors listed but neither source active, the body's view stays and view_override
        // is not consulted.
        if (const std::optional<std::uint64_t> k = scene::active_monitor_camera(sim)) {
            // The rotator's rows are right, up, forward and position.
            const objects::PathRotator& r = sim.drones.path_rotators.rotators[*k];
            camera = looking(r.position, {r.transform[2][0], r.transform[2][1], r.transform[2][2]}, WIDE_FOV);
        } else if (const std::optional<player::ItemView> item = player::loose_kind7_item_info(sim.drones)) {
            camera = looking(item->eye, item->forward, WIDE_FOV);
        }
    } else if (level.scene.view_override) {
        camera = looking(level.scene.view_override->eye, level.scene.view_override->look, WIDE_FOV);
    }

    if (const std::optional<scene::EyeView> gun = scene::mounted_gun_eye(sim))
        camera = {gun->eye, gun->yaw, gun->pitch, zoomed(WIDE_FOV, level.view_zoom)};

    // The eye moves 10 units back against the heading at the body's height, so the view is level:
    // heading 0 gives direction (0, 0, 10).
    if (sim.drones.death.dying) {
        const Vec3 p = body.position;
        const Vec3 from{p.x - DEATH_DISTANCE * host_sinf(body.heading), p.y,
                        p.z - DEATH_DISTANCE * host_cosf(body.heading)};
        camera = looking(from, {p.x - from.x, p.y - from.y, p.z - from.z}, WIDE_FOV);
    }
    return camera;
}

}  // namespace gw::app
