/*
 * Decides each frame whether a movie picture replaces the world and builds the 2-D list that lies
 * over it. screen_cover first settles the movie, then picks the HUD or the front end's page, and
 * last adds the developer, fps, fade and item layers in stacking order. The drawing goes through
 * the callbacks in ScreenLayers, which the two connect functions fill and which may be unset. The
 * call also changes the app: it advances the movie and the woman picture and writes fields of the
 * front end's state.
 */
#include "app/draw/screen_cover.hpp"

#include <algorithm>
#include <cmath>

#include "app/app.hpp"
#include "app/draw/hud_inputs.hpp"
#include "app/draw/mission_end_menu.hpp"
#include "app/draw/shot_hud.hpp"
#include "ui/menu_draw.hpp"
#include "scene/visibility.hpp"

namespace gw::app {
namespace {

// The woman picture runs at most this many steps a frame, so a long stall
// does not decode a burst of frames nobody sees.
constexpr std::uint32_t MAX_WOMAN_STEPS = 8;

const sim::Sim* sim_of(const App& app) {
    return app.scene && app.scene->scene.sim ? &*app.scene->scene.sim : nullptr;
}

// The picture the page is drawn over: the loading screen's current pick.
const LoadingPicture* loading_backdrop(const App& app) {
    if (!app.loading_pictures || app.loading_art.state != LoadingArtCache::PICTURE) return nullptr;
    const auto found = app.loading_pictures->find(app.loading_art.picture);
    return found == app.loading_pictures->end() ? nullptr : &found->second;
}

bool in_game_page(const ui::MenuState& fe) {
    return fe.page == ui::Page::Pause || (fe.page == ui::Page::Results && fe.results_in_game);
}

void step_woman(App& app, float dt) {
    if (!app.scene || !app.scene->woman) return;
    render::Woman& woman = *app.scene->woman;
    bool fresh = false;
    // step() stands left of the || so that it runs for each step owed, even once a fresh picture
    // is known. Several steps in one frame still lead to a single upload.
    for (std::uint32_t i = woman_steps(app.frame_render.woman_time, dt); i > 0; --i) fresh = woman.step() || fresh;
    if (fresh && app.gpu && app.gpu->renderer && app.gpu->queue)
        app.gpu->renderer->write_woman(*app.gpu->queue, woman.to_rgba());
}

}  // namespace

std::uint32_t woman_steps(float& remainder, float dt) {
    // With 0.01 s carried over and 0.03 s added, 0.04 s make 2.4 ticks: two steps are owed and
    // about 0.0067 s remain.
    remainder += dt;
    const float ticks = std::trunc(remainder * 60.0f);
    std::uint32_t s = 0;
    // Converting a float beyond the integer's range is undefined, so huge values are capped first.
    // Negative and NaN values fail both tests and give no steps.
    if (ticks >= 4294967295.0f) s = 0xFFFFFFFFu;
    else if (ticks > 0.0f) s = static_cast<std::uint32_t>(ticks);
    // The full count is subtracted before the cap applies, so steps beyond the cap are dropped and
    // not made up later: a stall of one second owes 60, runs 8 and carries nothing over.
    remainder -= static_cast<float>(s) / 60.0f;
    return std::min(s, MAX_WOMAN_STEPS);
}

void connect_screen_overlays(ScreenLayers& layers) {
    layers.draw_hud = [](const App& app, float aspect) {
        if (!app.scene) return render::DrawFrame2d{};
        const TextTable* texts = app.scene->text_table ? &*app.scene->text_table : nullptr;
        return draw_scene_hud(app.scene->scene, {texts, aspect, SCREEN_HEIGHT.load()});
    };
    layers.draw_screen_overlay = [](const App& app, const sim::Sim&, float aspect) {
        return app.scene ? cutscene_fade_overlay(app.scene->scene, aspect) : render::DrawFrame2d{};
    };
    layers.hud_items = [](const App& app, float aspect) {
        return app.scene ? scene_hud_items(app.scene->scene, aspect) : render::DrawFrame2d{};
    };
}

void connect_front_end_layers(App& app) {
    app.screen_layers.draw_menu = [&app](ui::MenuState& menu, const LoadingPicture*, float aspect) {
        if (!app.scene) return render::DrawFrame2d{};
        const TextTable* text = app.scene->text_table ? &*app.scene->text_table : nullptr;
        return draw_front_end(menu, *app.scene, text, aspect);
    };
    app.screen_layers.front_end_frame = [](render::DrawFrame2d hud, render::DrawFrame2d page) {
        // The page is joined to the HUD's list, not the other way round, so that it lies on top.
        hud.join(page);
        return hud;
    };
}

render::DrawFrame2d draw_front_end(ui::MenuState& menu, const LoadedLevel& level, const TextTable* text, float aspect) {
    if (!level.scene.hud_sprites) return {};
    const std::vector<render::HudSprite> sprites = render::hud_sprite_table(level.scene);
    return ui::draw_menu(menu, ui::menu_fonts(*level.scene.hud_sprites), text, sprites, aspect);
}

ui::PauseStats pause_stats(const LoadedLevel& level) { return mission_statistics(level.mission_counters); }

render::DrawFrame2d draw_game_hud(const App& app, float aspect) {
    const sim::Sim* sim = sim_of(app);
    if (sim && scene::cutscene_camera(*sim)) return {};
    if (!app.screen_layers.draw_hud) return {};
    return app.screen_layers.draw_hud(app, aspect);
}

ScreenCover screen_cover(App& app, const CoverInputs& in) {
    const ScreenLayers& layers = app.screen_layers;
    const sim::Sim* sim = sim_of(app);
    ui::MenuState* fe = app.front_end ? &*app.front_end : nullptr;

    const bool story = fe && fe->story_sequence;
    const bool attract = fe && fe->attract_movie != 0;
    const bool win = fe && fe->page == ui::Page::WinGame && fe->win_movie;
    // A story sequence is left out because it has its own flag, and the two are treated
    // differently below when no picture has arrived.
    const bool movie_state = fe && fe->flow.top() == ui::MOVIE_STATE && !story;

    ScreenCover out;
    bool forced = false;
    if (app.movie_player) {
        forced = app.movie_player->show_always == 1 && (!fe || !fe->movie_suppressed);
        // The player is asked for a picture only if one of these reasons holds. Without a front
        // end, show_always is the only one that can.
        if (story || attract || win || forced || movie_state) out.movie = app.movie_player->next_frame();
        else forced = false;
    }

    // This must come before any HUD is drawn, since the HUD callback reads the stored height. A
    // height of zero keeps the last known one.
    if (in.surface_height != 0.0f) SCREEN_HEIGHT.store(in.surface_height);

    render::DrawFrame2d& list = out.overlay;
    if (!fe) {
        if (!(sim && in.cutscene)) list = draw_game_hud(app, in.aspect);
    } else {
        const LoadingPicture* backdrop = loading_backdrop(app);
        // Both flags are set before the page is drawn from this state: movie_shown only for a
        // picture forced by show_always, movie_behind for any picture.
        fe->movie_shown = forced && out.movie != nullptr;
        fe->movie_behind = out.movie != nullptr;
        // In the movie state a player is enough to suppress the page, even before it has a
        // picture. Story, attract and win movies suppress it only once there is a picture, so
        // until then the page is still drawn.
        const bool empty = (movie_state && app.movie_player) || (out.movie && (story || attract)) || fe->menu_hidden ||
                           (win && out.movie);
        if (!empty) {
            if (in_game_page(*fe)) step_woman(app, in.dt);
            // A simulation is only ever found through app.scene, so the scene can be dereferenced
            // here.
            if (fe->page == ui::Page::Pause && sim) {
                if (layers.net_panel_hook) fe->pause_panel = layers.net_panel_hook(*sim);
                fe->pause_stats = pause_stats(*app.scene);
            }
            fe->view_height = in.surface_height;
            // Without a connected page the HUD is drawn in its place.
            list = layers.draw_menu ? layers.draw_menu(*fe, backdrop, in.aspect) : draw_game_hud(app, in.aspect);
            if (in_game_page(*fe) && fe->flow.top() != ui::MOVIE_STATE && layers.front_end_frame)
                list = layers.front_end_frame(draw_game_hud(app, in.aspect), std::move(list));
        }
    }

    // The panel's AI overlay or open box, or either of the frame's two overlays.
    if (app.dev_panel && layers.dev_overlay &&
        (app.dev_panel->ai_overlay || app.dev_panel->open || app.dev_panel->overlay_flags[0] != 0 ||
         app.dev_panel->overlay_flags[1] == 1))
        list.join(layers.dev_overlay(app, in.aspect, in.view_proj));

    const float fps = app.frame_timing.fps.value;
    if (fps > 0.0f && layers.draw_fps) list.join(layers.draw_fps(app, in.aspect, fps));

    // While a movie picture is shown, neither the fade nor the HUD items are added.
    if (!out.movie && !(sim && shot_level_without_overlays(app.level_id))) {
        // The simulation keeps no overlay-off values yet, so with a
        // simulation the fade is always asked for.
        render::DrawFrame2d below;
        if (sim && layers.draw_screen_overlay) below = layers.draw_screen_overlay(app, *sim, in.aspect);
        // The fade has to lie under what was gathered so far, so a new list starts with it and
        // takes the old one on top. The HUD items are joined last and cover everything else.
        below.join(list);
        list = std::move(below);
        if (layers.hud_items) list.join(layers.hud_items(app, in.aspect));
    }
    return out;
}

}  // namespace gw::app
