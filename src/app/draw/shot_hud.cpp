#include "app/draw/shot_hud.hpp"

#include <optional>
#include <vector>

#include "app/draw/hud_inputs.hpp"
#include "game/sim/sim.hpp"
#include "game/tick/scene_services.hpp"
#include "scene/app_queries.hpp"
#include "scene/scene.hpp"
#include "scene/visibility.hpp"
#include "ui/hud_widgets.hpp"

namespace gw::app {
namespace {

// A shot's HUD is laid out for the window height the game starts with.
constexpr float HUD_SHOT_HEIGHT = 720.0f;

}  // namespace

bool shot_level_without_overlays(std::uint32_t level_id) { return (level_id & 0xFF00FFFFu) == 0x07000048u; }

render::DrawFrame2d cutscene_fade_overlay(const scene::Scene& scene, float aspect) {
    if (!scene.sim) return {};
    const std::optional<ai::FadeView> fade = ai::screen_fade(scene.sim->drones);
    if (!fade) return {};
    const std::vector<render::HudSprite> table = render::hud_sprite_table(scene);
    return ui::draw_screen_overlay(fade->level, false, {}, table, aspect, 0.0f);
}

render::DrawFrame2d scene_hud_items(const scene::Scene& scene, float aspect) {
    if (!scene.sim) return {};
    const scene::HudOverlay o = scene.hud_overlay();
    std::vector<ui::OverlaySprite> sprites;
    sprites.reserve(o.sprites.size());
    for (const scene::ScriptSprite& s : o.sprites) sprites.push_back({s.sprite, s.x, s.y, s.width, s.height});
    const std::vector<render::HudSprite> table = render::hud_sprite_table(scene);
    render::DrawFrame2d out = ui::draw_screen_overlay(o.fade.present ? std::optional<float>(o.fade.level) : std::nullopt,
                                                      o.letterbox != 0, sprites, table, aspect, o.flash);
    // The captions lie over the overlay, and only while a cut-scene camera
    // runs; a scene without its HUD tables has no font to draw them in.
    if (o.captions && scene.hud_sprites) {
        render::DrawList2d captions(table, aspect);
        ui::draw_captions(captions, scene.hud_sprites->fonts[0], ui::caption_state(*scene.sim));
        out.join(render::submit_draw_list(std::move(captions)));
    }
    return out;
}

render::DrawFrame2d shot_hud_draw_list(const scene::Scene& scene, std::uint32_t level_id, float aspect,
                                      const std::optional<render::DrawFrame2d>& overlay, bool suppress,
                                      const TextTable* texts) {
    // The base list: the prepared list, else the HUD, which a picture drawn
    // instead of the world and a running cut-scene camera leave out.
    render::DrawFrame2d list;
    if (overlay) list = *overlay;
    else if (!suppress && !(scene.sim && scene::cutscene_camera(*scene.sim)))
        list = draw_scene_hud(scene, {texts, aspect, HUD_SHOT_HEIGHT});
    if (suppress || !scene.sim || shot_level_without_overlays(level_id))
        return list;
    // While the level's exit is pending the shot shows no cut-scene fade.
    if (scene.sim->drones.level_exit == 0) list.join(cutscene_fade_overlay(scene, aspect));
    list.join(scene_hud_items(scene, aspect));
    return list;
}

render::ShotHud shot_hud(std::uint32_t level_id, std::optional<render::DrawFrame2d> overlay, const TextTable* texts) {
    return [level_id, overlay = std::move(overlay), texts](const scene::Scene& scene, float aspect, bool suppress) {
        return shot_hud_draw_list(scene, level_id, aspect, overlay, suppress, texts);
    };
}

}  // namespace gw::app
