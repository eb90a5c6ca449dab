#include "app/frame/menu_requests.hpp"

#include <cstdio>
#include <utility>

#include <fmt/format.h>

#include "app/entry/config_dir.hpp"
#include "app/entry/settings_file.hpp"

namespace gw::app {
namespace {

void print_menu_err(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

// Whether a movie over the front end has played long enough to be skipped:
// at once without a player, never before its clock started.
bool movie_skippable(const App& app) {
    if (!app.movie_player) return true;
    if (!app.movie_player->clock_start) return false;
    return app.monotonic_clock() - *app.movie_player->clock_start >= MOVIE_SKIP_AFTER;
}

// The front end's pending events move into the App's record when it has any.
void take_menu_events(App& app) {
    if (app.front_end && app.front_end->event_source) app.menu_events = app.menu_logic->menu_events_drain(*app.front_end);
}

void save_front_end_settings(App& app) {
    const std::optional<std::filesystem::path> folder = config_dir();
    if (!folder) return;
    // The screen rows are written from the offsets into a copy; the front
    // end's own values are left as they were.
    ui::OptionSettings values = app.front_end->options;
    values.set(ui::SCREEN_X_OPTION, app.front_end->screen_offset[0]);
    values.set(ui::SCREEN_Y_OPTION, app.front_end->screen_offset[1]);
    const std::expected<void, std::string> saved = save_settings(*folder / SETTINGS_FILE_NAME, values);
    if (!saved) print_menu_err(fmt::format("[settings] {}\n", saved.error()));
}

void leave_online_match(App& app) {
    std::shared_ptr<Session> session = std::exchange(app.match_session, nullptr);
    {
        auto s = session->borrow_mut();
        s->leave();
    }
    session.reset();
    app.lobby_session.reset();
    app.close_menu_for_match = false;
    app.late_join.reset();
    app.pending_match_start.reset();
    app.join_arm.reset();
    app.handover_record.reset();
    app.start_match_clock = false;
    app.rejoin_target.reset();
    print_menu_err("[net] left the online match\n");
}

}  // namespace

void App::menu_input(ui::MenuInput pressed) {
    if (!front_end) return;
    if (front_end->top_state() == ui::MOVIE_STATE) {
        if (pressed != ui::MenuInput::Confirm || !movie_skippable(*this)) return;
        menu_logic->menu_skip_movie(*front_end);
        return;
    }
    const ui::MenuState& m = *front_end;
    if (m.page == ui::Page::Pause && pressed == ui::MenuInput::Back && m.edit_mode == 0 && m.confirm_mode == 0 &&
        m.hold_counter == 0) {
        take_menu_events(*this);
        front_end.reset();
        if (scene) set_mouse_captured(true);
        return;
    }
    menu_logic->menu_input(*front_end, pressed);
    apply_menu_actions();
}

void App::apply_pending_menu_actions() {
    // The front end's Stats and bonus pages rebuild their lines from the profile and the mission's progress.
    if (profile_copy && front_end && (front_end->page == ui::Page::GwBonus || front_end->page == ui::Page::Stats)) {
        std::optional<ui::MissionSummary> record = mission_record;
        if (!record && scene) record = scene->mission_record;
        menu_logic->menu_bonus_page(*front_end, *profile_copy, record);
    }
    take_menu_events(*this);
    if (!front_end) {
        ensure_mpnet();
        return;
    }
    ui::MenuState& m = *front_end;
    if (m.difficulty_request) difficulty = *std::exchange(m.difficulty_request, std::nullopt);
    if (m.settings_dirty) {
        m.settings_dirty = false;
        save_front_end_settings(*this);
    }
    // Most inputs queue no sound: the lists are only moved out when they hold one.
    if (!m.sound_items.empty() || !m.sound_ids.empty()) {
        std::vector<objects::SoundCommand> items = std::exchange(m.sound_items, {});
        std::vector<std::uint32_t> ids = std::exchange(m.sound_ids, {});
        if (audio::SoundSystem* s = sound()) {
            audio::FrameSound frame;
            frame.commands = std::move(items);
            frame.sound_ids = std::move(ids);
            s->update(std::move(frame));
        }
    }
    ensure_mpnet();
    if (!front_end) return;
    if (match_session && front_end->level_request == ui::FRONT_END_LEVEL) leave_online_match(*this);

    const bool close = front_end->close_request;
    if (front_end->level_request) {
        ui::MenuState& f = *front_end;
        const std::uint32_t level = *std::exchange(f.level_request, std::nullopt);
        if (scene && !f.carry_allowed) scene->no_carry_mark = true;
        if (std::exchange(f.carry_request, false) && scene) scene->stored_carry_mark = true;
        pending_level = level;
        if (f.mp_setup_out) mp_setup = *std::exchange(f.mp_setup_out, std::nullopt);
        adopt_lobby_session();
    }
    if (close) close_front_end();
}

void App::close_front_end() {
    std::vector<std::uint32_t> ids;
    if (front_end) ids = std::exchange(front_end->sound_ids, {});
    audio::SoundSystem* s = sound();
    if (s != nullptr && !ids.empty()) {
        audio::FrameSound frame;
        frame.sound_ids = std::move(ids);
        s->update(std::move(frame));
    }
    if (front_end) {
        fe_memory = FrontEndMemory{front_end->remembered_position, front_end->remembered_byte};
        // The next level takes these with the option values once the front end is gone.
        settings_extras = front_end->settings_extras;
        take_menu_events(*this);
    }
    front_end.reset();
    if (scene) set_mouse_captured(true);
}

void App::set_mouse_captured(bool captured) {
    platform::Window* window = gpu && gpu->window ? gpu->window.get() : nullptr;
    if (!captured) {
        input.right_button_held = false;
        input.left_button_held = false;
        input.mouse_captured = false;
        if (window != nullptr) {
            (void)window->release_pointer();
            window->set_pointer_visible(true);
        }
        return;
    }
    bool grabbed = false;
    if (window != nullptr) {
        grabbed = window->lock_pointer().has_value() || window->confine_pointer().has_value();
        if (grabbed) window->set_pointer_visible(false);
    }
    input.mouse_captured = grabbed;
}

// The front end's network interface is made by the online pages.

}  // namespace gw::app
