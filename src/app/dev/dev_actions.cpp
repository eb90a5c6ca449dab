/*
 * Carries a panel click or action through to the game. A click picks a row under the pointer, the
 * row's action goes to the panel's `apply`, and `spot_command` acts on the returned result field
 * by field. Leaving noclip by either route puts the player's body under the free camera and resets
 * the renderer's eye tracking.
 */
#include "app/dev/dev_actions.hpp"

#include <utility>

#include <fmt/core.h>

#include "app/app.hpp"
#include "app/draw/screenshots.hpp"
#include "app/frame/level_start.hpp"
#include "core/diag.hpp"

namespace gw::app {

void respawn_at_free_camera(App& app) {
    if (app.scene && app.scene->scene.sim && app.scene->scene.sim->world) {
        sim::Sim& sim = *app.scene->scene.sim;
        Vec3 at = app.input.free_cam_pos;
        at.y -= FREE_CAM_EYE_HEIGHT;
        sim.local_slot.body = world::Body::spawn(*sim.world, at, app.input.free_cam_yaw);
    }
    forget_eye_cel(app);
}

void forget_eye_cel(App& app) {
    if (!app.gpu || !app.gpu->renderer) return;
    render::Renderer& r = *app.gpu->renderer;
    r.eye_state = {};
    r.eye_cel.reset();
}

bool level_holds_weapon_model(const App& app, std::uint8_t weapon) {
    if (!app.scene || !app.scene->scene.sim || !app.scene->scene.sim->weapons) return true;
    const std::uint32_t model = app.scene->scene.sim->weapons->model_id(weapon);
    if (model == 0) return true;
    for (const scene::SkinnedModel& m : app.scene->scene.skinned_models)
        if (m.skin.id == model) return true;
    return false;
}

void App::set_free_camera(bool on) {
    input.noclip = on;
    if (!on) respawn_at_free_camera(*this);
}

void App::dev_panel_click() {
    float aspect = 1.0f;
    // Without a renderer or with a height of 0 the aspect stays 1, which also avoids a division by
    // zero.
    if (gpu && gpu->config.height != 0)
        aspect = static_cast<float>(gpu->config.width) / static_cast<float>(gpu->config.height);
    if (!dev_panel) return;
    const std::optional<std::uint32_t> entry = dev_panel->select(*this, dev_panel->pointer, aspect);
    if (!entry) return;
    dev_panel->selection = *entry;
    std::optional<DevAction> action;
    {
        // The rows are built afresh, so the picked index is checked against this list before use.
        // The selection has moved by now even if the row has no action.
        const std::vector<DevEntry> rows = dev_panel->build_pages(this);
        if (*entry < rows.size()) action = rows[*entry].action;
    }
    if (action && action->kind != DevActionKind::None) spot_command(*action);
}

void App::spot_command(const DevAction& action) {
    if (!dev_panel) return;
    DevActionResult result = dev_panel->apply(*this, action, input.free_cam_pos, input.free_cam_yaw, input.noclip);

    if (result.equip) {
        input.weapon_select_request = *result.equip;
        // The switch is requested either way; the model is asked for only when the level lacks it.
        if (!level_holds_weapon_model(*this, *result.equip)) weapon_model_request = *result.equip;
    }
    if (result.level) pending_level = *result.level;
    // The flags in this order, however many one action sets: noclip first,
    // so that a screenshot taken with it shows where the player now stands.
    if (result.noclip) {
        input.noclip = *result.noclip;
        if (!input.noclip) respawn_at_free_camera(*this);
    }
    if (result.screenshot) diag_text(fmt::format("[spot] {}\n", save_screenshot(*this)));
    if (result.moved) forget_eye_cel(*this);

    const std::uint32_t loaded = scene ? level_id : 0;
    // Without a scene the wanted renderer level is 0. `pending_level` is only noted above, so this
    // compares against the level loaded now.
    if (gpu && gpu->renderer && gpu->renderer_level != loaded) rebuild_renderer(*this, loaded);

    dev_panel->status = std::move(result.message);
    dev_panel->status_timer = DEV_STATUS_FRAMES;
}

}  // namespace gw::app
