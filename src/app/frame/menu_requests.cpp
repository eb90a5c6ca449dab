#include "app/frame/menu_requests.hpp"

#include <cstdio>
#include <memory>
#include <utility>

#include <fmt/core.h>

#include "app/entry/config_dir.hpp"
#include "app/entry/settings_file.hpp"
#include "app/frame/front_end_media.hpp"
#include "app/frame/level_start.hpp"
#include "core/diag.hpp"
#include "platform/folder.hpp"
#include "ui/menu_input.hpp"
#include "ui/page_switch.hpp"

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

void open_profile_folder(ui::MenuState& menu, const std::optional<std::filesystem::path>& config_folder) {
    if (!config_folder || menu.settings_folder) return;
    menu.profile_folder = std::make_shared<platform::DiskFolder>(*config_folder);
    ui::menu_set_settings_folder(menu, ui::SettingsFolder{config_folder->string(), 0});
}

void fill_bonus_pages(App& app) {
    if (!app.profile_copy || !app.front_end) return;
    const TextTable* texts = app.text_table          ? &*app.text_table
                             : app.scene && app.scene->text_table ? &*app.scene->text_table
                                                                  : nullptr;
    ui::menu_bonus_page(*app.front_end, *app.profile_copy, texts);
}

void take_menu_sounds(App& app) {
    if (!app.front_end) return;
    ui::MenuState& menu = *app.front_end;
    std::vector<std::uint32_t> stops = std::exchange(menu.music_stops, {});
    const std::vector<ui::SoundCue> cues = std::exchange(menu.sound_cues, {});
    const std::vector<ui::MusicRequest> requests = std::exchange(menu.music_requests, {});
    audio::SoundSystem* sound = app.sound();
    // Without a sound system the requests are dropped, so that none piles up.
    if (sound == nullptr) return;
    if (!stops.empty() || !cues.empty()) {
        audio::StopAndPlay lists{std::move(stops), {}};
        for (const ui::SoundCue& cue : cues) lists.play.push_back(cue.id);
        sound->update(std::move(lists));
    }
    const bool menu_level = !app.scene || app.level_id == FRONT_END_LEVEL;
    for (const ui::MusicRequest& request : requests) {
        switch (request.code) {
            case ui::MUSIC_STOP:
                sound->update(audio::StopList{});
                break;
            case ui::MUSIC_START:
                if (!menu_level) break;
                sound->update(audio::OnePlay{request.value, app.next_sound_handle++});
                app.menu_track = request.value;
                break;
            case ui::MUSIC_CREDITS:
                app.saved_menu_track = app.menu_track;
                if (auto credits = read_credits_music(movie_image(app), request.value))
                    sound->play_credits(std::move(*credits));
                else
                    diag_text(fmt::format("menu music: track {:#x} files not on the disc — no credits music\n",
                                          request.value));
                break;
            case ui::MUSIC_RESTORE:
                app.menu_track = request.value;
                app.saved_menu_track.reset();
                break;
            default:
                break;
        }
    }
}

void App::menu_input(ui::MenuAction pressed) {
    if (!front_end) return;
    if (front_end->flow.top() == ui::MOVIE_STATE) {
        if (pressed != ui::MenuAction::Accept || !movie_skippable(*this)) return;
        front_end->flow.skip_movie();
        return;
    }
    const ui::MenuState& m = *front_end;
    // Back on the Pause page leaves the pause here unless a box or the detail view takes it.
    if (m.page == ui::Page::Pause && pressed == ui::MenuAction::Back && m.restart_box == 0 && m.quit_box == 0 &&
        m.pause_detail == 0) {
        keep_front_end_records();
        front_end.reset();
        if (scene) set_mouse_captured(true);
        return;
    }
    if (ui::menu_input(*front_end, pressed)) apply_menu_actions();
}

void App::apply_pending_menu_actions() {
    // The front end's Stats and bonus pages rebuild their lines from the profile.
    fill_bonus_pages(*this);
    if (!front_end) {
        ensure_mpnet();
        return;
    }
    ui::MenuState& m = *front_end;
    if (m.difficulty_set != 0) {
        m.difficulty_set = 0;
        difficulty = m.difficulty_level;
    }
    if (m.options_dirty) {
        m.options_dirty = false;
        save_front_end_settings(*this);
    }
    // The picture follows the screen adjustment as it moves.
    screen_offset = m.screen_offset;
    // Most inputs queue no sound: the lists are only carried out when they hold one.
    if (!m.sound_cues.empty() || !m.music_stops.empty() || !m.music_requests.empty()) take_menu_sounds(*this);
    ensure_mpnet();
    if (!front_end) return;
    const bool to_front_end_level = front_end->load_pending != 0 && front_end->load_level == ui::FRONT_END_LEVEL;
    if (match_session && to_front_end_level) leave_online_match(*this);

    const bool close = front_end->close_pause != 0;
    if (front_end->load_pending != 0) {
        ui::MenuState& f = *front_end;
        f.load_pending = 0;
        if (scene && !f.carry_allowed) scene->no_carry_mark = true;
        if (std::exchange(f.carry_request, false) && scene) scene->stored_carry_mark = true;
        pending_level = f.load_level;
        if (f.match_start) mp_setup = *std::exchange(f.match_start, std::nullopt);
        adopt_lobby_session();
    }
    if (close) close_front_end();
}

void App::close_front_end() {
    // What the front end still asked for is carried out before it goes.
    if (front_end) take_menu_sounds(*this);
    if (front_end) {
        // The next level takes these with the option values once the front end is gone.
        settings_extras = front_end->settings_extras;
    }
    keep_front_end_records();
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
