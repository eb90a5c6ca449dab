// What covers the game window's picture each frame: a movie, the front end's
// page over the world or over a backdrop, the in-game HUD, or nothing; and
// the frame's 2-D list stacked from the bottom up: the cut-scene fade, the
// HUD or the page, the developer overlay, the fps overlay, the HUD items.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "render/draw_list_2d.hpp"
#include "render/renderer.hpp"
#include "formats/text/text_table.hpp"
#include "ui/menu_state.hpp"
#include "ui/movie_player.hpp"

namespace gw::sim {
struct Sim;
}

namespace gw::app {

struct App;
struct LoadedLevel;
struct LoadingPicture;

// The height of the screen the HUD is laid out for; the frame sets it from
// every surface with a height and hands it to the HUD it draws.
inline std::atomic<float> SCREEN_HEIGHT{720.0f};

// The 2-D layers other parts of the game draw over the picture. Each is
// absent until its owner connects it; an absent layer draws nothing and the
// step that would use it is skipped.
struct ScreenLayers {
    // The in-game HUD.
    std::function<render::DrawFrame2d(const App&, float aspect)> draw_hud;
    // The cut-scene's fade of the simulation, with no letterbox, sprites or flash.
    std::function<render::DrawFrame2d(const App&, const sim::Sim&, float aspect)> draw_screen_overlay;
    // What the level's scripts lay over the picture (bars, sprites, fade, flash, captions).
    std::function<render::DrawFrame2d(const App&, float aspect)> hud_items;
    // The front end's page over `backdrop` (none: over the world); present
    // only while the HUD's fonts and sprite table are loaded.
    std::function<render::DrawFrame2d(ui::MenuState&, const LoadingPicture* backdrop, float aspect)> draw_menu;
    // The HUD beneath the page.
    std::function<render::DrawFrame2d(render::DrawFrame2d hud, render::DrawFrame2d page)> front_end_frame;
    // The network panel the Pause page shows.
    std::function<std::vector<std::string>(const sim::Sim&)> net_panel_hook;
    // The developer panel, its scenario menu and its world markers.
    std::function<render::DrawFrame2d(App&, float aspect, const render::Matrix& view_proj)> dev_overlay;
    // The frames-per-second display (empty while it is switched off).
    std::function<render::DrawFrame2d(App&, float aspect, float fps)> draw_fps;
};

// Connects the layers this area draws itself: the HUD, the cut-scene fade
// and the HUD items of the running level.
void connect_screen_overlays(ScreenLayers& layers);
// Connects the front end's page of the app's level and the HUD beneath it;
// the app outlives its layers.
void connect_front_end_layers(App& app);

// The front end's page drawn with the level's HUD fonts and sprite table and
// the text table: what the window, the capture and the front-end shot show.
// Empty while the level has no HUD tables.
render::DrawFrame2d draw_front_end(ui::MenuState& menu, const LoadedLevel& level, const TextTable* text, float aspect);

// The frame's part in the decision.
struct CoverInputs {
    float aspect = 0.0f;  // the draw aspect
    render::Matrix view_proj{};
    float surface_height = 0.0f;
    float dt = 0.0f;
    bool cutscene = false;  // a cut-scene camera is active
};

struct ScreenCover {
    render::DrawFrame2d overlay;
    // The movie's picture to show instead of the world, owned by the player.
    const ui::MoviePicture* movie = nullptr;
};

ScreenCover screen_cover(App& app, const CoverInputs& in);

// The HUD of a running game: nothing while a cut-scene camera is active.
render::DrawFrame2d draw_game_hud(const App& app, float aspect);

// The Pause page's statistics of the level's mission counters.
ui::PauseStats pause_stats(const LoadedLevel& level);

// The woman picture's steps owed after `dt` more seconds: 60 a second from
// the time carried in `remainder` (which keeps what is left), at most 8.
std::uint32_t woman_steps(float& remainder, float dt);

}  // namespace gw::app
