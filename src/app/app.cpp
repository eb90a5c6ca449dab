/*
 * Builds the window's long-lived record, brings up its window, GPU, developer window and gamepad
 * on resume, and carries the front end's profile and music choice from one front end to the next.
 * The constructor already makes a movie service, before any audio host exists, so the service has
 * to be made again once the host is open. Front-end records must be kept before the old front end
 * is dropped and restored into the new one.
 */
#include "app/app.hpp"

#include "app/dev/dev_window_gpu.hpp"
#include "app/entry/config_dir.hpp"
#include "core/diag.hpp"
#include "app/frame/menu_requests.hpp"
#include "app/frame/level_audio.hpp"

namespace gw::app {

std::atomic<bool> RAPID_FIRE{false};
std::atomic<bool> ALL_UNLOCKED{false};

// The clock must be stored before the body runs, since the movie service made there copies it.
App::App(const MonotonicClock& now) : started_at(now()), last_frame(now()), monotonic_clock(now) {
    play_movies_on_host();
}

void App::play_movies_on_host() {
    // The service gets a bare pointer to the audio host, which the record goes on owning;
    // replacing the host means calling this again.
    movies = std::make_unique<ui::DiscMovieService>(
        ui::MovieSystem{audio_host.get(), [] { return ensure_config_dir(); }, monotonic_clock});
}
App::App(App&&) noexcept = default;
App& App::operator=(App&&) noexcept = default;

// Without a front end the earlier records stay as they are. One without a settings folder updates
// only the music pair, leaving any older profile snapshot in place.
void App::keep_front_end_records() {
    if (!front_end) return;
    if (front_end->settings_folder) profile_snapshot = front_end->export_profile();
    menu_music = {front_end->music_choice, front_end->music_toggle};
}

// A kept snapshot wins over the profile folder, which is opened only when there is none.
void App::restore_front_end_records(ui::MenuState& fresh) const {
    if (profile_snapshot)
        fresh.import_profile(*profile_snapshot);
    else
        open_profile_folder(fresh, config_folder);
    fresh.music_choice = menu_music.first;
    fresh.music_toggle = menu_music.second;
}
App::~App() = default;

// The result points into the scene, so fetch it again after a level change instead of storing it.
audio::SoundSystem* App::sound() {
    if (!scene || scene->game_audio == nullptr || !scene->game_audio->sound_system) return nullptr;
    return &*scene->game_audio->sound_system;
}

const audio::SoundSystem* App::sound() const { return const_cast<App*>(this)->sound(); }

void App::resumed(platform::WindowSystem& windows, gpu::InstanceMaker make) {
    GpuStart start;
    start.windows = &windows;
    start.config_folder = config_folder;
    start.fps_option = fps_option.set;
    start.scene = scene ? &scene->scene : nullptr;
    start.renderer_options = {.notex = no_tex, .nofog = no_fog};
    start.make = std::move(make);
    // Noted before the call below fills `gpu`: only a GPU state made by this resume takes the
    // current level as its renderer's level.
    const bool had_gpu = gpu.has_value();
    resume_gpu_state(gpu, start);
    if (gpu && !had_gpu && scene) gpu->renderer_level = level_id;
    // Developer mode opens the panel's own window beside the game's, once.
    if (gpu && gpu->window && gpu->instance && gpu->adapter && gpu->device && dev_panel && !dev_window) {
        // If no window results, `dev_window` stays empty and the next resume tries again.
        dev_window = DevWindow::create(windows, *gpu->window, *gpu->instance, *gpu->adapter, *gpu->device, *this);
        if (dev_window) {
            if (dev_panel->page == 0) dev_panel->page = 1;
            diag_text("dev window open beside the game (F2 raises it)\n");
        }
    }
    // The gamepad is read from the window's first resume on; without the
    // executable's stick table it is never asked for.
    if (!gamepad && exe_tables.stick_mapping) gamepad = GamepadInput::create(windows.gamepad_reader(), exe_tables);
}

std::optional<char> key_code_to_ascii(platform::Key key) {
    using platform::Key;
    // The range tests rely on the digit and letter keys being numbered consecutively: KeyC lies 2
    // after KeyA and gives 'c'.
    const auto k = static_cast<std::uint16_t>(key);
    if (k >= static_cast<std::uint16_t>(Key::Digit0) && k <= static_cast<std::uint16_t>(Key::Digit9))
        return static_cast<char>('0' + (k - static_cast<std::uint16_t>(Key::Digit0)));
    if (k >= static_cast<std::uint16_t>(Key::KeyA) && k <= static_cast<std::uint16_t>(Key::KeyZ))
        return static_cast<char>('a' + (k - static_cast<std::uint16_t>(Key::KeyA)));
    switch (key) {
        case Key::Comma: return ',';
        case Key::Minus: return '-';
        case Key::Period: return '.';
        case Key::Space: return ' ';
        default: return std::nullopt;
    }
}

}  // namespace gw::app
