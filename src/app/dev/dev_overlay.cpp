/*
 * Draws the developer panel, the guard overlay and the frame rate as 2D lists over the level, and
 * maps a pointer position back to a panel row. connect_dev_layers hooks the drawing into the
 * screen layers; from there DevPanel::handle_key gathers the markers and draw_dev_overlay builds
 * the frame. Drawing needs the loaded level's HUD font and sprites, and without them the result is
 * an empty frame. The panel's drawing and its hit test share dev_row_window and the same vertical
 * layout, so a change to one must be made in the other.
 */
#include "app/dev/dev_overlay.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "app/app.hpp"
#include "app/dev/dev.hpp"
#include "app/draw/screen_cover.hpp"
#include "app/entry/startup_services.hpp"
#include "app/load/loaded_level.hpp"
#include "game/sim/sim.hpp"
#include "game/world/body.hpp"

namespace gw::app {

namespace {

using render::Rgba;
using render::ScreenAnchor;

constexpr std::int32_t ACCENT_LAYER = 72, SELECTED_LAYER = 71, BOX_LAYER = 70, TEXT_LAYER = 69, GUARD_TEXT_LAYER = 60;
constexpr float BOX_X = 4.0f, BOX_WIDTH = 190.0f, ROW_HEIGHT = 19.0f;
constexpr std::uint64_t WINDOW_ROWS = 7;
// The panel's rows take pointer clicks from HUD x 4 to 154.
constexpr float HIT_LEFT = 4.0f, HIT_RIGHT = 154.0f;
// Guards farther than 30 m from the eye are not listed.
constexpr float NEAR_SQUARED = 900.0f;
constexpr std::size_t LINE_LIMIT = 22, LABEL_LIMIT = 20;

constexpr Rgba TITLE_BOX{0.0f, 0.0f, 0.2f, 0.85f}, TITLE_TEXT{1.0f, 1.0f, 0.4f, 1.0f};
constexpr Rgba FIND_BOX{0.1f, 0.1f, 0.1f, 0.9f}, FIND_TEXT{0.6f, 1.0f, 0.6f, 1.0f};
constexpr Rgba LIST_BOX{0.0f, 0.0f, 0.0f, 0.7f}, SELECTED_BOX{0.0f, 0.25f, 0.0f, 0.9f}, ACCENT{1.0f, 1.0f, 0.0f, 0.9f};
constexpr Rgba ROW_TEXT{0.95f, 0.95f, 0.95f, 1.0f};
constexpr Rgba HELP_BOX{0.05f, 0.05f, 0.05f, 0.85f}, HELP_TEXT{0.75f, 0.9f, 0.75f, 1.0f};
constexpr Rgba SCROLL_TEXT{0.6f, 0.6f, 0.6f, 1.0f};
constexpr Rgba STATUS_BOX{0.15f, 0.0f, 0.15f, 0.9f}, STATUS_TEXT{1.0f, 0.9f, 1.0f, 1.0f};
constexpr Rgba HINT_TEXT{0.55f, 0.55f, 0.55f, 1.0f};
constexpr Rgba FPS_TEXT{0.9f, 0.9f, 0.7f, 1.0f};
constexpr Rgba GUARD_TEXT{1.0f, 1.0f, 1.0f, 1.0f}, GUARD_DETAIL{0.8f, 0.8f, 0.8f, 1.0f};
constexpr std::array<float, 4> TARGET_LINE{0.0f, 1.0f, 0.0f, 0.6f};
constexpr std::array<float, 4> MOVING_LINE{1.0f, 0.5f, 0.0f, 0.8f}, MOVING_RING{1.0f, 0.2f, 0.2f, 0.4f};
constexpr std::array<float, 4> STILL_RING{1.0f, 0.8f, 0.2f, 0.7f};
constexpr std::string_view KEY_HINT = "arrows/enter pgup/dn type=bksp F2";

// The level's HUD font and sprite table, which every drawing here needs.
struct HudKit {
    const HudFont& font;
    std::vector<render::HudSprite> sprites;
};

std::optional<HudKit> hud_kit(const App& app) {
    if (!app.scene || !app.scene->scene.hud_sprites) return std::nullopt;
    return HudKit{app.scene->scene.hud_sprites->fonts[0], render::hud_sprite_table(app.scene->scene)};
}

void box(render::DrawList2d& list, std::int32_t layer, float x, float y, float width, float height, Rgba colour) {
    render::draw_sprite(list, ScreenAnchor::Left, layer, render::HUD_TEXT_SHEET, render::BlendMode2d::Normal, x, y,
                        width, height, {}, false, false, colour);
}

std::string_view page_name(std::uint64_t page) { return page < DEV_PAGES.size() ? DEV_PAGES[page] : "?"; }

// The top of the first row: below the scenario box, the title and the find box.
float first_row_top(const DevPanel& panel) {
    return (panel.scenario ? 44.0f : 26.0f) + (panel.filter.text.empty() ? 0.0f : ROW_HEIGHT);
}

// The timer holds the frame at which it runs out, and the text is the frames left. At frame 130, a
// timer of 160 gives "30" and one of 100 gives "0"; the comparison keeps the unsigned subtraction
// from wrapping.
std::string timer_text(const std::optional<std::uint32_t>& timer, std::uint32_t now) {
    if (!timer) return "-";
    return fmt::format("{}", *timer > now ? *timer - now : 0u);
}

void draw_ai_overlay(render::DrawList2d& list, const HudFont& font, const sim::Sim& sim,
                     const std::array<float, 16>& view_projection, std::span<const DevMovingMarker> moving,
                     std::span<const DevStillMarker> still) {
    // Without a player body the distances are measured from the world's origin.
    const Vec3 eye = sim.local_slot.body ? sim.local_slot.body->eye_point() : Vec3{};
    const std::uint32_t now = sim.drones.frame_counter;
    float y = 16.0f;
    for (std::size_t i = 0; i < sim.drones.guards.size(); ++i) {
        const objects::Drone& g = sim.drones.guards[i];
        if (g.in_play == 0 || g.dying != 0) continue;
        const float dx = g.pos.x - eye.x, dy = g.pos.y - eye.y, dz = g.pos.z - eye.z;
        // Squared distances avoid a root, and the negated form also skips a guard whose position
        // is not a number, since that comparison is false.
        if (!(dx * dx + dy * dy + dz * dz <= NEAR_SQUARED)) continue;
        const std::string_view footing = g.falling != 0 ? "AIR" : g.on_ground != 0 ? "gnd" : "?";
        const std::string first =
            fmt::format("[{}] {} {}  hp {:.0f}  alert {:.2f}  d {:.0f}", i, footing,
                        drone_state_name(static_cast<std::int8_t>(g.state)), g.health, g.alert, g.dist_to_player);
        render::draw_hud_text(list, ScreenAnchor::Left, font, GUARD_TEXT_LAYER, first, 4.0f, y, false, GUARD_TEXT,
                              true);
        std::string second =
            fmt::format("  tC {}  tD {}", timer_text(g.state_timer, now), timer_text(g.second_timer, now));
        if (g.grenades > 0) second += fmt::format("  gren {}", g.grenades);
        render::draw_hud_text(list, ScreenAnchor::Left, font, GUARD_TEXT_LAYER, second, 4.0f, y + 12.0f, false,
                              GUARD_DETAIL, false);
        // A guard without a goal of its own gets its line drawn to the target point instead.
        draw_world_line(list, g.pos, g.goal ? *g.goal : g.target_point, TARGET_LINE, view_projection);
        y += 28.0f;
    }
    for (const DevMovingMarker& m : moving) {
        const Vec3 end{m.position.x + 0.5f * m.direction.x, m.position.y + 0.5f * m.direction.y,
                       m.position.z + 0.5f * m.direction.z};
        draw_world_line(list, m.position, end, MOVING_LINE, view_projection);
        draw_world_ring(list, m.position, m.radius, MOVING_RING, view_projection);
    }
    for (const DevStillMarker& m : still) draw_world_ring(list, m.position, m.radius, STILL_RING, view_projection);
}

// y runs down the panel and moves on only for parts that are drawn, so a missing filter, help or
// status line leaves no gap. What stands above the list has to match first_row_top.
void draw_panel_box(render::DrawList2d& list, const HudFont& font, const DevPanel& panel, const App& app) {
    const auto text = [&](std::string_view t, float x, float y, Rgba colour, bool shadow) {
        render::draw_hud_text(list, ScreenAnchor::Left, font, TEXT_LAYER, t, x, y, false, colour, shadow);
    };
    const std::vector<DevEntry> entries = panel.build_pages(&app);
    const std::uint64_t n = entries.size();
    const DevRowWindow window = dev_row_window(n, panel.selection);

    float t = 6.0f;
    if (panel.scenario) {
        const Scenario* known = scenario_by_name(*panel.scenario);
        box(list, BOX_LAYER, BOX_X, 4.0f, BOX_WIDTH, ROW_HEIGHT, TITLE_BOX);
        text(fold_panel_text(fmt::format("{}: {}", *panel.scenario, known ? known->title : "(unknown)"), LINE_LIMIT),
             6.0f, 5.0f, TITLE_TEXT, true);
        t = 24.0f;
    }
    box(list, BOX_LAYER, BOX_X, t, BOX_WIDTH, ROW_HEIGHT, TITLE_BOX);
    text(fold_panel_text(fmt::format("[{}/{}] {} pgup/dn", panel.page, DEV_LAST_PAGE, page_name(panel.page)),
                         LINE_LIMIT),
         6.0f, t + 1.0f, TITLE_TEXT, true);
    float y = t + 20.0f;
    if (!panel.filter.text.empty()) {
        box(list, BOX_LAYER, BOX_X, y, BOX_WIDTH, ROW_HEIGHT, FIND_BOX);
        text(fold_panel_text("find: " + panel.filter.text, LINE_LIMIT), 8.0f, y + 1.0f, FIND_TEXT, true);
        y += ROW_HEIGHT;
    }
    const auto shown = static_cast<float>(window.shown);
    box(list, BOX_LAYER, BOX_X, y, BOX_WIDTH, ROW_HEIGHT * shown, LIST_BOX);
    for (std::uint64_t k = 0; k < window.shown; ++k) {
        // The window lies within the list, so this index is valid even when the selection is past
        // the end; in that case no row is highlighted.
        const std::uint64_t entry = window.first + k;
        const float row_y = y + ROW_HEIGHT * static_cast<float>(k);
        const bool selected = entry == panel.selection;
        if (selected) {
            box(list, SELECTED_LAYER, BOX_X, row_y, BOX_WIDTH, ROW_HEIGHT, SELECTED_BOX);
            box(list, ACCENT_LAYER, BOX_X, row_y, 2.0f, ROW_HEIGHT, ACCENT);
        }
        text(fold_panel_text(entries[entry].label, LABEL_LIMIT), 8.0f, row_y + 1.0f, selected ? TITLE_TEXT : ROW_TEXT,
             selected);
    }
    y += ROW_HEIGHT * shown + 1.0f;
    // The selection can lie past the end of a list that has shrunk, so it is tested before it
    // indexes the entries.
    if (panel.selection < n) {
        box(list, BOX_LAYER, BOX_X, y, BOX_WIDTH, ROW_HEIGHT, HELP_BOX);
        text(fold_panel_text(entries[panel.selection].help, LINE_LIMIT), 6.0f, y + 1.0f, HELP_TEXT, false);
        y += 20.0f;
    }
    // The position line appears from 8 entries on, when the window can no longer hold them all.
    // With 20 entries and selection 10 the window starts at 7 and the text reads "^ 11/20 v".
    if (n >= WINDOW_ROWS + 1) {
        const bool above = window.first > 0, below = window.first + window.shown < n;
        text(fmt::format("{} {}/{} {}", above ? "^" : " ", panel.selection + 1, n, below ? "v" : ""), 158.0f, y,
             SCROLL_TEXT, false);
        y += ROW_HEIGHT;
    }
    if (panel.status_timer > 0 && panel.status) {
        box(list, BOX_LAYER, BOX_X, y, BOX_WIDTH, ROW_HEIGHT, STATUS_BOX);
        text(fold_panel_text(*panel.status, LINE_LIMIT), 6.0f, y + 1.0f, STATUS_TEXT, true);
        y += 20.0f;
    }
    text(KEY_HINT, 4.0f, y, HINT_TEXT, false);
}

// The guards' markers of the level: the guards' shots in flight, along
// their direction, and the blasts their tick takes this frame.
void level_markers(const sim::Sim& sim, std::vector<DevMovingMarker>& moving, std::vector<DevStillMarker>& still) {
    for (const objects::Shot& s : sim.drones.shots) moving.push_back({s.pos, s.dir, 0.0f});
    for (const objects::ShotBlast& b : sim.drones.shot_blasts) still.push_back({b.position, 0.0f});
}

}  // namespace

render::DrawFrame2d draw_fps(const App& app, float aspect, float fps) {
    std::optional<HudKit> kit = hud_kit(app);
    if (!kit) return {};
    render::DrawList2d list(kit->sprites, aspect);
    render::draw_hud_text(list, ScreenAnchor::Right, kit->font, TEXT_LAYER, fmt::format("{:.0f} fps", fps), 508.0f,
                          14.0f, true, FPS_TEXT, true);
    return render::submit_draw_list(std::move(list));
}

// Keeps the selection in the middle of seven rows, except near the ends. With 20 entries,
// selection 2 gives rows 0 to 6, selection 10 gives 7 to 13 and selection 18 gives 13 to 19. A
// selection past the end also gets the last seven, and a list of seven or fewer is shown whole.
DevRowWindow dev_row_window(std::uint64_t count, std::uint64_t selection) {
    if (count <= WINDOW_ROWS) return {0, count};
    std::uint64_t first = count - WINDOW_ROWS;
    if (selection < 3)
        first = 0;
    else if (selection < count - 3)
        first = selection - 3;
    return {first, std::min(first + WINDOW_ROWS, count) - first};
}

// Draws one page without a running game by lending the level to a temporary App. Between the two
// moves the caller's level is in a moved-from state, so it must not be read until it has been
// handed back.
render::DrawFrame2d dev_page_panel(LoadedLevel& level, std::uint32_t page) {
    App game;
    game.scene.emplace(std::move(level));
    if (game.scene->scene.sim) game.level_id = game.scene->scene.sim->drones.level_id;
    game.text_table = game.scene->text_table;
    DevPanel panel;
    panel.open = true;
    panel.infinite_ammo = false;
    panel.page = page;
    // The panel box has no world lines, so no camera matrix is needed.
    render::DrawFrame2d list = panel.handle_key(game, DEV_PAGE_ASPECT, {});
    // Has to follow the drawing, which reads the font and sprites through the scene, and precede
    // the return, as the temporary App is destroyed there.
    level = std::move(*game.scene);
    return list;
}

// The hooks capture nothing and look the panel up in the App at each call, so they can be
// connected before a panel exists; until then they yield empty frames.
void connect_dev_layers(ScreenLayers& layers) {
    layers.dev_overlay = [](App& app, float aspect, const render::Matrix& view_projection) {
        return app.dev_panel ? app.dev_panel->handle_key(app, aspect, view_projection) : render::DrawFrame2d{};
    };
    layers.draw_fps = [](App& app, float aspect, float fps) {
        if (!app.dev_panel || !app.dev_panel->fps_display) return render::DrawFrame2d{};
        return draw_fps(app, aspect, fps);
    };
}

render::DrawFrame2d draw_dev_overlay(const DevPanel& panel, const App& app, float aspect,
                                     const std::array<float, 16>& view_projection,
                                     std::span<const DevMovingMarker> moving, std::span<const DevStillMarker> still) {
    std::optional<HudKit> kit = hud_kit(app);
    if (!kit) return {};
    render::DrawList2d list(kit->sprites, aspect);
    if (panel.ai_overlay && app.scene->scene.sim)
        draw_ai_overlay(list, kit->font, *app.scene->scene.sim, view_projection, moving, still);
    if (panel.open) draw_panel_box(list, kit->font, panel, app);
    return render::submit_draw_list(std::move(list));
}

// Takes no key and leaves the panel unchanged: it collects the level's markers and returns the
// drawn frame. The markers are gathered only while the guard overlay is on, as nothing else draws
// them.
render::DrawFrame2d DevPanel::handle_key(const App& app, float aspect,
                                         const std::array<float, 16>& view_projection) const {
    std::vector<DevMovingMarker> moving;
    std::vector<DevStillMarker> still;
    if (ai_overlay && app.scene && app.scene->scene.sim) level_markers(*app.scene->scene.sim, moving, still);
    return draw_dev_overlay(*this, app, aspect, view_projection, moving, still);
}

// Takes the pointer in coordinates from -1 to 1 with y upwards, and returns the entry's index in
// the full list, not its place in the window.
std::optional<std::uint32_t> DevPanel::select(const App& app, std::array<float, 2> at, float aspect) const {
    // The width of one HUD unit: at aspect 1.5 it is 1/288, so the clickable span from 4 to 154
    // becomes about -0.986 to -0.465. The lower bound on the aspect avoids a division by zero.
    const float c = (1.0f / 192.0f) / std::max(aspect, 0.001f);
    const float x = at[0], y = at[1];
    if (x < HIT_LEFT * c - 1.0f || x > HIT_RIGHT * c - 1.0f) return std::nullopt;
    const std::uint64_t n = build_pages(&app).size();
    if (n == 0) return std::nullopt;
    const DevRowWindow window = dev_row_window(n, selection);
    const float top = first_row_top(*this);
    for (std::uint64_t k = 0; k < window.shown; ++k) {
        const float row_top = top + ROW_HEIGHT * static_cast<float>(k);
        // Half the screen height is 224 HUD units. A first row at 26 spans y from about 0.799 to
        // 0.884. Both edges are included, so a point on the border of two rows goes to the upper
        // one, which is tested first.
        if (y >= 1.0f - (row_top + ROW_HEIGHT) / 224.0f && y <= 1.0f - row_top / 224.0f)
            return static_cast<std::uint32_t>(window.first + k);
    }
    return std::nullopt;
}

}  // namespace gw::app
