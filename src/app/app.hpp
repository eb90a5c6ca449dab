// The game window's top-level state: one record, built once by the game entry
// after the first level is loaded and its sound started, then owned by the
// window loop until the user quits. Whatever lives for the whole run of the
// game window is a field here; besides it there are only the three
// process-wide flags below.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <string>
#include <utility>
#include <vector>

#include "app/dev/dev_commands.hpp"
#include "app/dev/dev_window.hpp"
#include "app/draw/frame_render.hpp"
#include "app/draw/frame_timing.hpp"
#include "app/draw/gpu_state.hpp"
#include "app/draw/palette_frames.hpp"
#include "app/draw/screen_cover.hpp"
#include "app/entry/startup_services.hpp"
#include "app/frame/frame_tail.hpp"
#include "app/frame/gamepad_input.hpp"
#include "app/frame/tick_clock.hpp"
#include "app/frame/tick_input.hpp"
#include "app/frame/tick_steps.hpp"
#include "app/load/action_elf_tables.hpp"
#include "app/load/load_records.hpp"
#include "app/load/load_worker.hpp"
#include "app/load/loaded_level.hpp"
#include "app/load/loading_pictures.hpp"
#include "app/online/online_records.hpp"
#include "app/reports/desync.hpp"
#include "app/reports/entry_save.hpp"
#include "app/reports/reports.hpp"
#include "audio/sound_system.hpp"
#include "platform/audio.hpp"
#include "core/console_math.hpp"
#include "core/error.hpp"
#include "core/process_flags.hpp"
#include "formats/text/text_table.hpp"
#include "game/mp/match_start.hpp"
#include "game/objects/inventory.hpp"
#include "game/objects/world_fx.hpp"
#include "game/sim/tick_input.hpp"
#include "net/mp_net.hpp"
#include "net/session.hpp"
#include "platform/opener.hpp"
#include "platform/window.hpp"
#include "ui/movie_player.hpp"

namespace gw::app {

// Written by the game entry before any thread that reads them starts.
extern std::atomic<bool> RAPID_FIRE;
using gw::GAME_WINDOW_STARTED;  // core's: the front end reads it too
extern std::atomic<bool> ALL_UNLOCKED;

using Instant = std::chrono::steady_clock::time_point;
// The monotonic clock the record takes its instants from.
using MonotonicClock = std::function<Instant()>;

// The float pi/3, by its bits.
inline constexpr std::uint32_t START_FOV_BITS = 0x3F860A92u;

struct CameraState {
    Vec3 position;
    float yaw = 0.0f;
    float pitch = 0.0f;
    float fov = 0.0f;
    bool operator==(const CameraState&) const = default;
};

// Where --player-at puts the player's body.
struct PlayerPlacement {
    bool set = false;
    Vec3 position;
    float yaw = 0.0f;
    float pitch = 0.0f;  // radians, as the view's (the body keeps a share of a quarter turn)
    bool operator==(const PlayerPlacement&) const = default;
};

struct ChannelSetting {
    bool set = false;
    std::uint8_t value = 0;
    bool operator==(const ChannelSetting&) const = default;
};

struct FpsOption {
    bool set = false;  // only when the value parsed; selects the surface's present mode
    float value = 0.0f;
    bool operator==(const FpsOption&) const = default;
};

// What a level restart gives the player back.
struct LoadoutSnapshot {
    objects::Inventory inventory;  // owned weapons and ammunition
    std::uint8_t held_weapon = 0;
    std::vector<objects::FxDraw> effect_draws;
    bool operator==(const LoadoutSnapshot&) const = default;
};

// The --net-host port as decimal text (hosting), or the address dialled.
struct RejoinTarget {
    std::string text;
    bool hosting = false;
    bool operator==(const RejoinTarget&) const = default;
};

// A late joiner's slot and the tick at which it enters the match.
struct JoinArm {
    std::uint8_t slot = 0;
    std::uint32_t tick = 0;
    bool operator==(const JoinArm&) const = default;
};

// The last late-join hand-over: the match setup, its tick, the host's run log and the slot.
struct HandoverRecord {
    mp::MatchStart setup;
    std::uint32_t tick = 0;
    std::vector<net::TickRow> rows;
    std::uint8_t slot = 0;
};

// After a match, the wait until every peer reached its debriefing or dropped
// out (each peer counted once), and whether a peer's board differed from ours.
struct DebriefWait {
    std::vector<std::uint32_t> peers;
    std::set<std::uint32_t> reached;
    std::set<std::uint32_t> gone;
    Instant deadline;  // 15 seconds after the wait began
    std::uint64_t board_hash = 0;
    bool board_differed = false;
};

struct App {
    // `now` is asked twice, for `started_at` and then `last_frame`, and kept
    // as `monotonic_clock`, so that every frame is measured on the same clock.
    explicit App(const MonotonicClock& now = [] { return std::chrono::steady_clock::now(); });
    App(App&&) noexcept;
    App& operator=(App&&) noexcept;
    App(const App&) = delete;
    App& operator=(const App&) = delete;
    ~App();

    // The installed level's sound system, owned by its game audio; none
    // without a level, without game audio or when it runs without sound.
    audio::SoundSystem* sound();
    const audio::SoundSystem* sound() const;

    // The window loop's resume: makes the game window and its GPU state from
    // the record's configuration folder, --fps flag, level and renderer
    // options, once; a later resume changes nothing.
    void resumed(platform::WindowSystem& windows, gpu::InstanceMaker make = render::default_instance_maker());

    // Draws the current picture off screen (1280 × 720) into `path`: the
    // scene seen from the record's camera at its tick clock. An error is the
    // drawing's own; without a scene nothing is drawn.
    std::expected<void, Error> capture_frame(const std::filesystem::path& path);
    // The player's bug report of this moment (F10, GW_BUG_REPORT_AT): the
    // archive saved, the form opened; returns the line that says so.
    std::string player_report();

    // The process's one audio host, opened by the game entry with the first
    // level's audio; every later level starts its output on it. Declared
    // before the scene, so it outlives the scene's output.
    std::unique_ptr<platform::AudioHost> audio_host;
    // Level and loading.
    std::optional<LoadedLevel> scene;
    std::uint32_t level_id = 0;
    std::filesystem::path image_path;
    bool all_instances = false;
    std::uint32_t difficulty = 1;  // of the next load, until the front end asks for one
    std::optional<std::uint32_t> pending_level;
    std::optional<PendingLoad> pending_load;
    std::optional<mp::MatchStart> mp_setup;
    std::optional<CarriedState> stored_carry;
    std::optional<std::uint8_t> weapon_model_request;
    std::optional<LoadoutSnapshot> loadout_snapshot;
    std::optional<std::uint64_t> start_sequence;
    double frame_value = 0.0;
    PlayerPlacement player_placement;
    ChannelSetting set_channel;
    // The loading screen's pictures, read once per record; its pick of a
    // picture per level and the generator state of that pick.
    std::optional<LoadingPictures> loading_pictures;
    LoadingArtCache loading_art;
    std::uint32_t loading_art_state = 1;
    // How a level is loaded: on the load worker, and in the frame for a
    // warm reload. Tests put fakes here; empty means the real loader.
    std::function<PendingLoad(WorkerRequest)> load_starter;
    LevelLoader frame_loader;

    // Clocks.
    Instant started_at;
    Instant last_frame;  // the previous redraw
    FpsOption fps_option;
    // The drawn frame's start, from which the next frame is measured, and the
    // fps overlay's counter.
    FrameTiming frame_timing;

    // Window and drawing.
    std::optional<GpuState> gpu;
    CameraState camera;
    // The last two palette captures and the list blended from them each frame.
    PaletteFrames palette_frames;
    // The frame render's cameras and camera basis.
    FrameRenderState frame_render;
    // The 2-D layers drawn over the picture by their owners.
    ScreenLayers screen_layers;
    // The path the next frame's picture is saved to; the frame render takes it out.
    std::optional<std::filesystem::path> spot_request;
    float aspect_ratio = 4.0f / 3.0f;
    bool no_tex = false;  // the renderer's `notex`
    bool no_fog = false;  // the renderer's `nofog`
    std::array<std::int32_t, 2> screen_offset{};
    std::array<float, 4> test_scales{1.0f, 1.0f, 1.0f, 1.0f};
    bool reinforcements = false;
    bool fire = false;

    // Front end, settings and text.
    std::optional<ui::MenuState> front_end;
    std::optional<TextTable> text_table;
    std::optional<std::filesystem::path> config_folder;
    ActionElfTables exe_tables;
    // The disc's movies; their sound opens on `audio_host` once `play_movies_on_host` is run.
    std::unique_ptr<ui::MovieService> movies;
    // Makes `movies` the disc's, their sound on `audio_host` (none: silent),
    // their timing log in the configuration folder, on the monotonic clock.
    void play_movies_on_host();
    std::optional<ui::MoviePlayer> movie_player;
    // The page backdrop last started or tried; a backdrop that failed to
    // start is tried again only once the page's backdrop changes.
    std::uint32_t backdrop_tried = 0;
    // The page the music was last chosen for (255: none), the handles the
    // front end's music sounds take, the sound the front-end music plays now
    // and the one saved on entering the credits.
    std::uint8_t music_page = 255;
    std::uint32_t next_sound_handle = 1;
    std::uint32_t menu_track = 0;
    std::optional<std::uint32_t> saved_menu_track;
    // What a dropped front end keeps while a level plays: its profiles (only
    // when it had a settings folder) and its music pair (choice, toggle).
    std::optional<ui::ProfileSnapshot> profile_snapshot;
    std::pair<std::uint32_t, std::uint8_t> menu_music{0, 0};
    // The front end's option values as the game last took them.
    std::optional<ui::OptionSettings> settings_copy;
    // The profile and the mission's progress as the mission-end front end last saw them.
    std::optional<script::Profile> profile_copy;
    std::optional<ui::ProfileValues> profile_values;
    std::optional<ui::SettingsExtras> settings_extras;  // with `settings_copy`
    std::optional<ui::MissionSummary> mission_record;

    // Developer mode.
    std::unique_ptr<DevState> dev_panel;
    // The NPC pool the developer commands spawn from, and what they spawned.
    DevNpcRecords dev_npcs;
    std::unique_ptr<DevWindow> dev_window;  // the panel's own window; none until one is made
    // The dev window took the wheel step whose device event comes next.
    bool dev_wheel_taken = false;
    std::shared_ptr<DevHttpShared> dev_http;
    DevStatusClock dev_status_clock;

    // Replay and recording.
    std::optional<Replay> recorder;
    std::optional<ReplayPlayback> replay_playback;
    // The state the current level was entered with, for the session
    // recording; none after a cold load.
    std::optional<EntrySave> entry_save;

    // Network.
    std::shared_ptr<Session> match_session;
    std::optional<RejoinTarget> rejoin_target;
    // The session the front end's online pages drive, before a match adopts it.
    std::shared_ptr<Session> lobby_session;
    bool close_menu_for_match = false;
    std::optional<std::uint8_t> late_join;  // the slot this machine joined late into
    std::optional<JoinArm> join_arm;
    std::optional<HandoverRecord> handover_record;
    std::optional<mp::MatchStart> pending_match_start;
    std::optional<DebriefWait> debrief_wait;
    // The match's hash histories and the examination of a desync.
    DesyncCheck desync;
    // Makes the sessions of the online pages and of the command line, the
    // front end's network interface over a lobby session, and a late
    // joiner's replayed level.
    net::SessionFactory session_factory = net::bind_session;
    std::function<std::unique_ptr<net::MpNet>(net::SharedSession)> mpnet_maker;
    std::function<std::expected<LateJoinLoaded, std::string>(const LateJoinRequest&)> late_join_loader;

    // Input state: filled by the window handlers, drained by the update.
    InputState input;
    // The gamepads as one console pad; none without a reader or a stick table.
    std::optional<GamepadInput> gamepad;
    // The simulation's tick clocks and the frame's movie clock.
    TickClocks clocks;
    // Read at every instant the update takes (the frame's, the match clock's).
    MonotonicClock monotonic_clock = [] { return std::chrono::steady_clock::now(); };
    Instant frame_instant;  // from which the frame's simulation time is measured
    // What the frame tail carries between its steps and frames.
    FrameTailState tail;

    // The adopted match's slot and flags.
    std::uint8_t local_slot = 0;
    bool resyncing = false;
    bool start_match_clock = false;
    // A late joiner's slot to take over after this tick (and whether it came from a resync).
    std::optional<LateJoinSwap> late_join_swap;
    // Where the 16 slots stood after the last networked tick, for the renderer.
    std::array<Vec3, 16> slot_positions{};

    // The tick loop's own state: front-end sound steps owed, whether game
    // sound was stepped this frame, the start-point guard and the weapon
    // lock's channel as the previous tick saw it.
    std::uint32_t sound_owed = 0;
    bool sound_stepped = false;
    std::optional<StartPointGuard> start_point;
    bool weapon_lock_channel = false;

    // The reports' record of the last desync.
    ReportService reports;
    // How the player report takes its picture; tests put a fake here, empty means `capture_frame`.
    std::function<std::expected<void, Error>(const std::filesystem::path&)> report_capture;
    // Hands addresses to the browser and files to the file manager; tests put a recording one here.
    std::unique_ptr<platform::Opener> opener = std::make_unique<platform::DesktopOpener>();

    // Opt-in record of the phases a frame ran, for tests; null in play.
    std::vector<std::string_view>* phase_trace = nullptr;

    // The front end's requests, carried out by the window (each taken out once).
    // One input to the front end; a movie over it takes only Confirm, and Back
    // on the Pause page resumes the game.
    void menu_input(ui::MenuAction pressed);
    // Everything the front end asked for: its pages' data, the
    // difficulty, the settings file, its sounds, the network, leaving an
    // online match, a level and closing, in that order. It runs after every
    // input and pointer move, and most ask for nothing: that case is decided
    // here, inline, and only a front end with something to carry out pays
    // for the call.
    void apply_menu_actions() {
        if (menu_actions_pending()) apply_pending_menu_actions();
    }
    // Whether the front end has asked for anything `apply_menu_actions` does
    // (the online pages always go through: their network may need making).
    bool menu_actions_pending() const {
        if (!front_end) return false;
        const ui::MenuState& m = *front_end;
        return (profile_copy && (m.page == ui::Page::GwBonus || m.page == ui::Page::Stats)) ||
               m.difficulty_set != 0 || m.options_dirty || !m.sound_cues.empty() || !m.music_stops.empty() ||
               !m.music_requests.empty() || m.page == ui::Page::MpHost || m.page == ui::Page::MpNetJoin ||
               m.load_pending != 0 || m.close_pause != 0;
    }
    void apply_pending_menu_actions();
    // Back to the game: the front end is dropped.
    void close_front_end();
    // Captures the pointer for play (locked, else confined) or frees it.
    void set_mouse_captured(bool captured);
    // The front end's network interface and the hand-over of its lobby's
    // session to the running match; the online pages fill them.
    void ensure_mpnet();
    void adopt_lobby_session();
    // Sends what the desync checker asks for to the match's peers; nothing once the session ended.
    void send_desync_request(const DesyncRequest& request);
    // Leaves an online match that cannot go on: "[net] {message}" printed,
    // the session left, the match's online state cleared, and the front end
    // (kept, or rebuilt over the backdrop level when a level was in play) on
    // the online page the player came from with the message as its notice.
    // Never called while the caller borrows the match session.
    void return_to_lobby(std::string_view message);

    // The window loop's handlers: one event of one of the program's windows,
    // and one event of the input devices. Every frame runs inside the game
    // window's redraw.
    void window_event(platform::WindowId window, const platform::WindowEventKind& event);
    void device_event(const platform::DeviceEvent& event);
    // An event of the developer window.
    void dev_window_event(const platform::WindowEventKind& event);
    // One key of the game window, pressed or released.
    void key_event(platform::WindowId window, const platform::WindowKey& key);
    // Where a key goes once the display, screenshot and report keys passed it:
    // a press over the front end, a press while the panel is open, or the game.
    void front_end_key(const platform::WindowKey& key);
    void panel_key(const platform::WindowKey& key);
    void game_key(const platform::WindowKey& key);
    // The developer keys of the game; false when the key is game input.
    bool dev_game_key(platform::Key key);
    // Escape in the game: free the pointer, end the program or open the Pause page.
    void escape_key();
    // The front end, made with its settings and the remembered position when absent.
    ui::MenuState& ensure_front_end();
    // Keeps the profile snapshot and the music pair of the front end held
    // now, before it is dropped; a fresh front end gets them back.
    void keep_front_end_records();
    void restore_front_end_records(ui::MenuState& fresh) const;
    // The panel entry under the panel's cursor, applied.
    void dev_panel_click();
    // One panel action carried out while the panel exists: the panel's own
    // part, then the weapon, level, noclip, screenshot, view and renderer it
    // asks for, in that order, and last its message as the panel's status.
    void spot_command(const DevAction& action);
    // Switches the free camera; switching it off puts the player's body where it stands.
    void set_free_camera(bool on);
    // Set by a close or a quit: the window loop ends after the event.
    bool exit_requested = false;

    // The per-frame update: the phases in their order, the simulation's ticks among them.
    void update(float dt);
    // The frame drawn after the update: the world between its last two ticks,
    // acquired, encoded, shot when asked, submitted and presented.
    void render(float dt);

    // Phases of the update that later work fills; each runs in its place.
    void pad_and_menu_script();
    void front_end_movies();
    void online_lobby_step();
    void front_end_music_sound(float dt);
    void apply_options();
    // True when the frame ends here (a load keeps the loading screen up).
    bool level_start_step();
    // One loading-screen frame for the level being loaded, drawn straight to
    // the window; `phase` is the emblem's step 0..6.
    void draw_loading_screen(std::uint32_t loading_level, std::uint32_t phase);
    // The developer tools' share of the frame: the panel's frame rate, the
    // free camera's flight, the HTTP panel's commands and its status.
    void dev_requests(float dt);
    void online_match_events();
    void frame_tail(std::uint32_t ticks, Instant tick_loop_start);
    void front_end_tick(float dt);
    // Opens a fresh front end over the finished mission's level with its
    // statistics; on the title level or without a level nothing happens.
    void open_mission_end_menu(bool outro);
    // The front end's debriefing over a finished match, once per match.
    void open_debriefing_front_end();
    // The network test aids: on the live input, after the step and after the tick counter advanced.
    void apply_net_test_aids(ReplayRecord& rec);
    void net_aids_after_step();
    void net_aids_after_advance();

private:
    void trace(std::string_view phase) {
        if (phase_trace != nullptr) phase_trace->push_back(phase);
    }
};

// The ASCII character a typed key gives: the comma, the digits, the letters
// (lower case), the minus sign, the full stop and the space; none for any other key.
std::optional<char> key_code_to_ascii(platform::Key key);

}  // namespace gw::app
