/*
 * Runs the start of the game as a fixed sequence of numbered steps, from the arguments through the
 * loaded level and the `App` to the window loop. A `Startup` carries each result to the steps that
 * need it, and the outside world is reached mostly through the `StartupServices` callbacks, which
 * the last function here fills with the real ones. A failing step ends the run with its error, and
 * the movie, bug replay and headless shot steps can end it early with success. Order matters: a
 * replay sets the level before the load, and the level later moves into the `App`.
 */
#include "app/entry/game_main.hpp"

#include <fmt/core.h>

#include <bit>
#include <chrono>
#include <cstdio>

#include "app/dev/dev_overlay.hpp"
#include "app/draw/headless_shot.hpp"
#include "app/draw/screen_cover.hpp"
#include "app/entry/config_dir.hpp"
#include "app/frame/bug_replay.hpp"
#include "app/frame/level_audio.hpp"
#include "app/frame/menu_requests.hpp"
#include "core/number_text.hpp"
#include "core/switches.hpp"
#include "core/text.hpp"
#include "formats/disc/filelist.hpp"
#include "formats/disc/iso9660.hpp"
#include "game/world/body.hpp"
#include "platform/file.hpp"

namespace gw::app {
namespace {

constexpr std::string_view DEV_BANNER =
    "dev mode ON — F1: AI overlay  F2: dev menu  F11: step one tick (when paused)\n";
constexpr std::string_view FRONT_END_LINE =
    "[front end] title screen (P_START 0x40000009); Enter/click = start, arrows = move, Esc = back\n";
constexpr std::string_view NO_TEXTS_LINE = "no USATxt.dat in FILES.BIN — menu labels show their label ids\n";
// Added to the height of a start position, so a start at y 10 puts the camera at 11.6.
constexpr float START_EYE_RISE = 1.6f;
constexpr float OVERVIEW_PITCH = -0.4f;

// The separator goes before each name but the first: "a" and "b" give "a, b", and an empty list
// gives an empty text.
std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& name : names) out += (out.empty() ? "" : ", ") + name;
    return out;
}

// The ending is compared in lower case but cut from the original text, so "07000005.BIN" and
// "07000005.bin" both give "07000005". The result points into the argument and lives no longer
// than it.
std::string_view without_bin(std::string_view level_file) {
    return ascii_lowercase(level_file).ends_with(".bin") ? level_file.substr(0, level_file.size() - 4) : level_file;
}

// The state handed from step to step; the locals that move into the `App` at
// step 22 live here until then.
struct Startup {
    explicit Startup(const StartupServices& services) : s(services) {}
    // Held by reference, so the services must outlive this object; in `game_main` they belong to
    // the caller.
    const StartupServices& s;
    std::vector<std::string> process_args;
    std::optional<GameArgs> args;
    GameOptions options;
    PositionalChoice choice;
    std::string level_file;
    std::optional<Replay> replay;
    // Filled by `load` and emptied by `build_app`; later steps must reach the level through
    // `app->scene`.
    std::optional<LoadedLevel> level;
    CameraState camera;
    std::optional<WindowLoop> window_loop;
    ActionElfTables exe_tables;
    std::unique_ptr<platform::AudioHost> audio_host;
    // Declared last, so it is destroyed before the window loop and the other members when a step
    // returns early.
    std::optional<App> app;

    void print(std::string_view text) const { s.print(text); }
    // Standard error where the services give it, else standard output.
    void print_error(std::string_view text) const { s.print_error ? s.print_error(text) : s.print(text); }
    // The hook is optional. Each step reports its number before it does its work, so the last
    // number seen names the step that was running.
    void step(int n) const {
        if (s.step_begun) s.step_begun(n);
    }
};

using Step = std::expected<void, Error>;
// A step that may end `game_main` with success before the rest runs.
using EndingStep = std::expected<bool, Error>;

// Runs before the other steps because they may print. The results are dropped: a failed relay does
// not stop the start.
void relay_streams(Startup& st) {
    st.step(1);
    (void)st.s.relay_std_handle(Stream::Out);
    (void)st.s.relay_std_handle(Stream::Err);
}

void crash_hooks(Startup& st) {
    st.step(2);
    st.s.install_crash_hooks();
}

// Later steps read the parsed options, so a bad option ends the run here, before an image is
// opened or a level loaded.
Step collect_arguments(Startup& st) {
    st.step(3);
    st.process_args = st.s.process_args();
    st.args.emplace(st.process_args);
    std::expected<GameOptions, Error> options = read_game_options(*st.args);
    if (!options) return std::unexpected(options.error());
    st.options = std::move(*options);
    return {};
}

void rapid_fire(Startup& st) {
    st.step(4);
    if (st.options.rapid_fire) RAPID_FIRE.store(true);
}

// False means the option is absent and the start goes on; true means the probe has done its work
// and `game_main` returns success.
EndingStep movie(Startup& st) {
    st.step(5);
    if (!st.options.movie) return false;
    if (!st.options.shot) return std::unexpected(Error("--movie is headless only: pass --shot <out.png>"));
    // The probe's image is the first argument, whatever it is.
    const std::filesystem::path image = st.args->list().empty() ? "" : st.args->list().front();
    // The image is opened once first, so an unreadable one is reported before the probe starts.
    if (Step opened = st.s.open_image(image); !opened) return std::unexpected(opened.error());
    Step probed = st.s.movie_probe(image, *st.options.movie, st.options.movie_frame, *st.options.shot);
    if (!probed) return std::unexpected(probed.error());
    return true;
}

// Runs before the positional arguments are resolved, so a report can be replayed without naming a
// level; the image comes from GW_ISO alone.
EndingStep bug_report_replay(Startup& st) {
    st.step(6);
    if (!st.options.bug_replay) return false;
    const std::optional<std::string> image = st.s.env("GW_ISO");
    if (!image) return std::unexpected(Error("--bug-replay needs GW_ISO (the disc image)"));
    std::optional<std::filesystem::path> shot;
    if (st.options.shot) shot = *st.options.shot;
    std::expected<std::vector<std::string>, Error> lines = st.s.bug_replay(*image, *st.options.bug_replay, shot);
    if (!lines) return std::unexpected(lines.error());
    for (const std::string& line : *lines) st.print(line + "\n");
    return true;
}

Step positional(Startup& st) {
    st.step(7);
    std::expected<PositionalChoice, Error> choice =
        resolve_positional(*st.args, st.s.env("GW_ISO"),
                           [&](const std::string& path) { return st.s.is_regular_file(path); });
    if (!choice) return std::unexpected(choice.error());
    st.choice = std::move(*choice);
    return {};
}

void level_file(Startup& st) {
    st.step(8);
    st.level_file = level_archive_name(st.choice.level);
}

// Must run before `load`, which reads `level_file`. The replay itself waits in `st` until step 32,
// when the `App` exists to take it.
Step options_before_load(Startup& st) {
    st.step(9);
    if (!st.options.replay) return {};
    std::expected<Replay, Error> replay = st.s.open_replay(*st.options.replay);
    if (!replay) return std::unexpected(replay.error());
    const ReplayHeader& h = replay->header;
    st.print_error(fmt::format("[replay] {} ({} ticks, git {}); level {}, scenario {}\n", *st.options.replay,
                               h.ticks.size(), h.build_id, h.level, h.scenario.value_or("(none)")));
    // The header's level is only ever looked up among the archive's names
    // (the loader refuses any other), never joined to a path.
    st.level_file = level_archive_name(h.level);
    // The recorded scenario replaces the one from the command line; when the header has none, the
    // command line's stays.
    if (h.scenario) st.options.scenario = h.scenario;
    st.replay = std::move(*replay);
    return {};
}

// The first matching branch decides the kind of load, and the later ones are not looked at. With
// --dev and --give together, for example, the dev branch loads all weapon models and the list is
// not consulted here; the weapons are still handed out at step 29.
Step load(Startup& st) {
    st.step(10);
    const GameOptions& o = st.options;
    LoadRequest request;
    request.image_path = st.choice.image;
    request.level_name = st.level_file;
    request.all_instances = o.all;
    // A placeholder, since the type needs some content; each branch below overwrites it before it
    // is tested.
    std::expected<LoadedLevel, Error> loaded = std::unexpected(Error(""));
    // Every argument but `--game` itself counts: the launcher's hand-off passes only that one.
    const bool no_arguments = st.args->list().empty();
    if (o.dev) {
        request.weapon_models_all = true;
        loaded = st.s.load_level(std::move(request));
    } else if (o.give && !o.give->empty()) {
        // Only the models of the listed weapons are asked for. Bad ids are skipped without a word
        // because `give_weapons` reports them later.
        for (const std::string& item : *o.give)
            if (const NumberResult<std::uint64_t> id = parse_weapon_id(item); id && *id < LOADOUT_ITEM_COUNT)
                request.weapon_models.push_back(static_cast<std::uint8_t>(*id));
        loaded = st.s.load_level(std::move(request));
    } else if (no_arguments) {
        loaded = st.s.load_level_default(st.choice.image, st.level_file, o.all);
    } else if (o.mp_match) {
        request.arena = true;
        request.mp_setup = match_setup(*o.mp_match, st.level_file, st.s.env("GW_NET_TIME"));
        loaded = st.s.load_level(std::move(request));
    } else if (o.mp) {
        // No setup: the arena's own defaults make the match.
        request.arena = true;
        loaded = st.s.load_level(std::move(request));
    } else if (st.args->has("--difficulty")) {
        // The branch asks the argument list and not `o.difficulty`, which holds its default when
        // the option is absent and so cannot show whether it was given.
        request.difficulty = o.difficulty;
        loaded = st.s.load_level(std::move(request));
    } else {
        loaded = st.s.load_level_default(st.choice.image, st.level_file, o.all);
    }
    if (!loaded) return std::unexpected(loaded.error());
    st.level = std::move(*loaded);
    return {};
}

void camera(Startup& st) {
    st.step(12);
    st.camera = start_camera(*st.level, st.options.cam);
}

// Does no work beyond reporting its number, which keeps the sequence without a gap.
void sequence_and_frame(Startup& st) {
    // --seq, --frame, --no-tex and --no-fog were read with the other options.
    st.step(13);
}

// Only announces the scenario; `dev_tools` runs it once the `App` exists. An unknown name prints
// the known ones and the start goes on.
void dev_message(Startup& st) {
    st.step(14);
    if (!st.options.dev) return;
    st.print(DEV_BANNER);
    if (!st.options.scenario) return;
    if (const Scenario* found = st.s.scenario_by_name(*st.options.scenario))
        st.print(fmt::format("scenario: {} — {}\n", found->name, found->title));
    else
        st.print(fmt::format("unknown scenario: {}\nscenarios: {}\n", *st.options.scenario, joined(st.s.scenario_names())));
}

// Comes before the headless shot, so the shot works on a level whose animations have been started.
void animation(Startup& st) {
    st.step(15);
    st.print("animation: " + st.s.start_animations(*st.level, st.options.seq) + "\n");
}

// Ends the run before a window loop, an audio host or an `App` is made, so a shot needs none of
// them.
EndingStep headless_shot(Startup& st) {
    st.step(16);
    if (!st.options.shot) return false;
    Step shot = st.s.run_headless_shot(*st.level, st.camera, *st.args, st.options);
    if (!shot) return std::unexpected(shot.error());
    return true;
}

Step window_loop(Startup& st) {
    st.step(17);
    std::expected<WindowLoop, Error> loop = st.s.create_window_loop();
    if (!loop) {
        // Frees the level before the error goes back, not later when `st` is destroyed.
        st.level.reset();
        return std::unexpected(loop.error());
    }
    st.window_loop = std::move(*loop);
    return {};
}

void executable_tables(Startup& st) {
    st.step(18);
    st.exe_tables = st.s.load_action_elf_tables(st.choice.image);
}

// Takes effect only together with --dev, and only on a level that has a simulation.
void dev_level_options(Startup& st) {
    // --set-channel was read with the other options; the channel is stored
    // with the `App`.
    st.step(19);
    if (st.options.dev && st.options.hold_npcs && st.level->scene.sim) st.level->scene.sim->drones.guards_held = 1;
}

// Set only after the window loop was created; the headless paths have returned by now and leave it
// unset.
void window_started(Startup& st) {
    st.step(20);
    GAME_WINDOW_STARTED.store(true);
}

// The level is still held by `st` here. The host is parked in `st` too, until `build_app` hands it
// over in the next step.
void level_audio(Startup& st) {
    st.step(21);
    st.audio_host = st.s.start_level_audio(*st.level);
}

// Moves what the earlier steps gathered into the `App`. From here on `st.app` is set, and the
// steps up to `run` use it without testing it.
void build_app(Startup& st) {
    st.step(22);
    const GameOptions& o = st.options;
    App& app = st.app.emplace(st.s.now);
    connect_screen_overlays(app.screen_layers);
    connect_front_end_layers(app);
    connect_dev_layers(app.screen_layers);
    // Only the presence of a value is tested, not its text: about 1.78 with one, 1.33 without.
    app.aspect_ratio = st.s.env("GW_WIDESCREEN") ? 16.0f / 9.0f : 4.0f / 3.0f;
    app.camera = st.camera;
    app.audio_host = std::move(st.audio_host);
    // Comes after the audio host is handed over, since the movies are to play on it.
    app.play_movies_on_host();
    app.scene = std::move(st.level);
    // Moving from an optional leaves it engaged with a moved-from level; the reset makes it
    // plainly empty.
    st.level.reset();
    app.image_path = st.choice.image;
    app.all_instances = o.all;
    app.start_sequence = o.seq;
    app.frame_value = o.frame;
    if (o.fps) app.fps_option = {true, *o.fps};
    app.no_tex = o.no_tex;
    app.no_fog = o.no_fog;
    app.reinforcements = o.reinforcements;
    app.fire = o.fire;
    if (o.dev && o.set_channel) app.set_channel = {true, *o.set_channel};
    // Only stores the request; the body is placed at step 27. An angle that was not given becomes
    // 0, so "1,2,3" faces yaw 0 with pitch 0.
    if (o.player_at)
        app.player_placement = {true, {o.player_at->x, o.player_at->y, o.player_at->z}, o.player_at->yaw.value_or(0.0f),
                                o.player_at->pitch.value_or(0.0f)};
    app.exe_tables = std::move(st.exe_tables);
    // Made only with --dev, so a null `dev_panel` also means that dev mode is off.
    if (o.dev) app.dev_panel = std::make_unique<DevState>();
}

// Nothing in here stops the start: a busy port, a refused command or an unknown scenario leaves a
// line of text and the game goes on.
void dev_tools(Startup& st) {
    st.step(23);
    if (!st.options.dev) return;
    App& app = *st.app;
    if (st.options.panel) {
        if (std::optional<std::shared_ptr<DevHttpShared>> server = st.s.start_dev_http(DEV_PANEL_PORT)) {
            app.dev_http = std::move(*server);
            st.print_error(fmt::format("dev panel: open http://127.0.0.1:{} in a browser (beside the game window)\n",
                                       DEV_PANEL_PORT));
        } else {
            st.print_error(
                fmt::format("dev panel: port {} busy (another gw-view?) — panel not started\n", DEV_PANEL_PORT));
        }
    }
    if (st.options.arena) {
        const DevParams arena{{"do", "arena"}};
        st.print_error("[arena] " + st.s.run_dev_command(app, arena).reply_text + "\n");
    }
    if (st.options.scenario && app.dev_panel) {
        if (const Scenario* found = st.s.scenario_by_name(*st.options.scenario)) {
            // A scenario may have no function to run; its name is noted in the panel all the same.
            if (found->run && app.scene) found->run(app.scene->scene, print_scenario_line);
            app.dev_panel->scenario = found->name;
        } else {
            st.print(fmt::format("[dev] unknown scenario '{}'. Available: {}\n", *st.options.scenario,
                                 joined(st.s.scenario_names())));
        }
    }
}

// Uses `level_file` and not the positional choice, so a replay's level counts. The id is set first
// because the next line is built from it.
void level_id(Startup& st) {
    st.step(24);
    st.app->level_id = app_level_id(st.level_file);
    st.app->dev_npcs = fresh_dev_npcs(st.app->level_id);
}

// Must come before `front_end_or_play`, which passes the flag to the menu. Everything is unlocked
// unless --locked is among the arguments.
void locked(Startup& st) {
    st.step(25);
    const std::vector<std::string> again = st.s.process_args();
    ALL_UNLOCKED.store(std::ranges::find(again, "--locked") == again.end());
}

// The option settings of the configuration folder, their note printed; the
// sound system starts at their two volumes (music 70 and effects 100 where
// the map lacks them).
LoadedSettings loaded_settings(Startup& st) {
    // Needs `config_folder`, which `front_end_or_play` sets before either of its calls.
    LoadedSettings settings = st.s.load_settings(st.app->config_folder);
    if (settings.note) st.print(fmt::format("[settings] {}\n", *settings.note));
    if (audio::SoundSystem* sound = st.app->sound())
        sound->set_volumes(settings.options.get_or(ui::MUSIC_VOLUME_OPTION, 70),
                           settings.options.get_or(ui::EFFECTS_VOLUME_OPTION, 100));
    return settings;
}

// Starting directly in a level takes only the volumes and the screen offset from the settings. The
// front end path builds the menu, opens its profile folder, applies the settings to it and loads
// its texts.
void front_end_or_play(Startup& st) {
    st.step(26);
    App& app = *st.app;
    // Both ways of starting keep the folder: the front ends built later over
    // a level read the settings from it too.
    app.config_folder = st.s.config_dir();
    if (!st.choice.front_end) {
        const LoadedSettings settings = loaded_settings(st);
        // The App keeps the offsets while no front end exists; the first one
        // built over the level takes them from here.
        app.screen_offset = ui::screen_offset_of(settings.options);
        return;
    }
    ui::MenuState& menu = app.front_end.emplace(st.s.menu_reset(ALL_UNLOCKED.load()));
    open_profile_folder(menu, app.config_folder);
    const std::vector<std::string> again = st.s.process_args();
    if (std::ranges::find(again, "--no-intro") == again.end()) menu.enter_intro();
    const std::uint8_t music = menu.music_toggle;
    if (app.sound() != nullptr) st.s.request_music(app, music);
    // The settings are loaded after the menu is made because the next line writes them into it.
    const LoadedSettings settings = loaded_settings(st);
    st.s.apply_option_settings(menu, settings.options);
    // Missing or unreadable texts are not an error: the text table is left as it was and the menu
    // shows label ids.
    const std::optional<std::vector<std::uint8_t>> texts = st.s.read_files_bin_entry(app.image_path, "USATxt.dat");
    if (!texts) {
        st.print(NO_TEXTS_LINE);
    } else if (FormatResult<TextTable> table = TextTable::parse(*texts); !table) {
        st.print(fmt::format("USATxt.dat: {} — menu labels show their label ids\n", table.error().message()));
    } else {
        app.text_table = std::move(*table);
    }
    st.print(FRONT_END_LINE);
}

// Does nothing unless --player-at was given and the level has a simulation with a world, since the
// body is spawned in that world.
void player_placement(Startup& st) {
    st.step(27);
    App& app = *st.app;
    if (!app.player_placement.set || !app.scene || !app.scene->scene.sim || !app.scene->scene.sim->world) return;
    sim::Sim& sim = *app.scene->scene.sim;
    world::Body body = world::Body::spawn(*sim.world, app.player_placement.position, app.player_placement.yaw);
    // `spawn` takes only position and yaw. The pitch was given as a view angle, so it is converted
    // before it is stored in the body.
    body.pitch = body_pitch_of_view(app.player_placement.pitch);
    sim.local_slot.place(body);
}

// Joining is tried after hosting, so when both give a session the joined one is kept.
void network(Startup& st) {
    st.step(28);
    App& app = *st.app;
    if (std::optional<std::shared_ptr<Session>> host = st.s.net_host(app, st.process_args)) app.match_session = *host;
    if (std::optional<std::shared_ptr<Session>> join = st.s.net_join(app, st.process_args)) app.match_session = *join;
}

// The test for a simulation is needed: `give_weapons` dereferences it unchecked.
void give(Startup& st) {
    st.step(29);
    if (st.options.give && st.app->scene && st.app->scene->scene.sim) give_weapons(*st.app->scene, *st.options.give, st.s.print);
}

// Runs after `give`, so the snapshot includes the weapons handed out there.
void snapshot(Startup& st) {
    st.step(30);
    if (st.app->scene) st.app->loadout_snapshot = loadout_snapshot(*st.app->scene);
}

// Comes after the steps that place the player and hand out weapons, so recording begins from the
// finished start state. The level name passed on is the one really loaded, even if a replay chose
// it.
Step recording(Startup& st) {
    st.step(31);
    if (!st.options.record) return {};
    App& app = *st.app;
    std::expected<Replay, Error> recorder =
        st.s.start_recording(app, *st.options.record, st.level_file, st.options.scenario, st.options.dev);
    if (!recorder) {
        // The half-started `App` is destroyed before the error is returned.
        st.app.reset();
        return std::unexpected(recorder.error());
    }
    app.recorder = std::move(*recorder);
    st.print_error(fmt::format("[replay] recording to {} (Esc-Esc to stop & write)\n", *st.options.record));
    return {};
}

// The replay read at step 9 is moved out, so `st.replay` must not be used after this.
void replay(Startup& st) {
    st.step(32);
    if (!st.replay) return;
    st.app->replay_playback = ReplayPlayback{std::move(*st.replay)};
    st.s.set_mouse_captured(*st.app, true);
}

Step run(Startup& st) {
    st.step(33);
    Step ran = st.s.run_window_loop(*st.window_loop, *st.app);
    // The exit path does not report a failed write.
    if (ran && st.app->recorder) (void)st.s.write_replay_file(*st.app->recorder);
    // Destroys the `App` while the window loop in `st` still exists.
    st.app.reset();
    return ran;
}

}  // namespace

// Gives 0 for a name that is not a plain hexadecimal id. "07000005.bin" gives 0x07000005 and "+5"
// gives 5, while "++5", an empty name and one of nine digits give 0.
std::uint32_t app_level_id(std::string_view level_name) {
    std::string_view digits = without_bin(level_name);
    if (digits.starts_with('+')) digits.remove_prefix(1);
    // Eight hexadecimal digits are 32 bits, so the cast below cannot lose anything. The length is
    // taken after one leading plus is removed, so "+07000005" still passes.
    if (digits.empty() || digits.size() > 8 || digits.starts_with('+')) return 0;
    const NumberResult<std::uint64_t> id = parse_u64_radix(digits, 16);
    return id ? static_cast<std::uint32_t>(*id) : 0;
}

// Starts from the match defaults and overwrites only what is known, so a slot without a listed
// character keeps its own.
mp::MatchStart match_setup(const MatchValue& match, std::string_view level_name,
                           const std::optional<std::string>& net_time) {
    mp::MatchStart setup = mp::MatchStart::defaults();
    const NumberResult<std::uint64_t> id = parse_u64_radix(without_bin(level_name), 16);
    // A name that does not parse, or a value above 32 bits, falls back to the default arena
    // 0x07000023.
    setup.arena = id && *id <= 0xFFFFFFFFu ? static_cast<std::uint32_t>(*id) : option_text::DEFAULT_NET_LEVEL;
    setup.humans = match.humans;
    setup.bots = match.bots;
    setup.duration = 600;
    // A value that does not parse leaves the 600 in place: "120" gives 120, "abc" gives 600.
    if (net_time)
        if (const NumberResult<std::int32_t> seconds = parse_i32(*net_time)) setup.duration = *seconds;
    // Bounded by both lists, so characters beyond the last slot are ignored.
    for (std::size_t slot = 0; slot < match.characters.size() && slot < setup.slots.size(); ++slot)
        setup.slots[slot].character = match.characters[slot];
    return setup;
}

// Tries the level's own start, then the scene's player start, then an overview of the bounds. The
// --cam value is applied last and replaces whichever was chosen.
CameraState start_camera(const LoadedLevel& level, const std::optional<CameraValue>& cam) {
    CameraState camera;
    camera.fov = std::bit_cast<float>(START_FOV_BITS);
    if (level.start.flag != 0) {
        camera.position = level.start.position;
        camera.position.y += START_EYE_RISE;
        camera.yaw = level.start.yaw;
    } else if (level.scene.player_start) {
        camera.position = level.scene.player_start->position;
        camera.position.y += START_EYE_RISE;
        camera.yaw = level.scene.player_start->heading;
    } else {
        // Over the level, at the middle of its x range, looking down a little.
        const scene::Box3& b = level.scene.bounds;
        // With x from 0 to 100, z from -20 to 20 and a top of 30, the camera stands at (50, 30,
        // 0).
        camera.position = {(b.min.x + b.max.x) * 0.5f, b.max.y, (b.min.z + b.max.z) * 0.5f};
        camera.pitch = OVERVIEW_PITCH;
    }
    // Replaces position, yaw and pitch as given, with no eye height added; the field of view
    // stays.
    if (cam) {
        camera.position = {cam->x, cam->y, cam->z};
        camera.yaw = cam->yaw;
        camera.pitch = cam->pitch;
    }
    return camera;
}

// Requires a level with a simulation. Each item is handled by itself, so a bad or refused one does
// not stop the rest. A new weapon gets spare ammunition and, where it has a linked variant, a
// first load for that; the weapon to hold is settled after the loop.
void give_weapons(LoadedLevel& level, std::span<const std::string> items,
                  const std::function<void(std::string_view)>& print) {
    sim::Sim& sim = *level.scene.sim;
    if (!sim.weapons) return;
    const WeaponTable& table = *sim.weapons;
    objects::Inventory& inventory = sim.drones.inventory;
    std::optional<std::uint8_t> held;
    for (const std::string& item : items) {
        const NumberResult<std::uint64_t> parsed = parse_weapon_id(item);
        // The range is tested at full width: cut to eight bits first, 256 would pass as weapon 0.
        if (!parsed || *parsed >= LOADOUT_ITEM_COUNT) {
            print(fmt::format("--give: bad id {}\n", item));
            continue;
        }
        const auto id = static_cast<std::uint8_t>(*parsed);
        // At least 1, so a weapon whose table entry is 0 still gets some ammunition.
        const auto base = static_cast<std::int16_t>(std::max<std::uint16_t>(table.word_92(id), 1));
        const std::size_t slot = table.id_hi(id);
        // A slot outside the array counts as not owned, which also keeps the index in range.
        const bool owned = slot < inventory.held.size() && inventory.held[slot] != 0;
        const bool allowed = sim.view_model_weapons.contains(id) || level.items[id] != 0;
        // An owned weapon is never given again: the test stops before `give` is called, and the
        // branch below only selects it.
        if (!owned && inventory.give(table, id, base, allowed)) {
            const std::int32_t spare = 3 * std::int32_t{base};
            // The product is made in 32 bits because it may not fit in 16. A base of 10 adds 30; a
            // base of 12000 would make 36000, above 32767, so only 12000 is added.
            inventory.add_ammo(table, id, spare <= 0x7FFF ? static_cast<std::int16_t>(spare) : base);
            const std::size_t linked = std::size_t{id} + table.variant(id);
            // A variant offset of 0 leads back to the weapon itself, so there is nothing more to
            // load.
            if (linked != id && linked < LOADOUT_ITEM_COUNT) {
                const std::size_t clip = table.base_of(linked);
                // Filled only when empty, so a load that is already there is kept.
                if (clip < inventory.loaded.size() && inventory.loaded[clip] == 0)
                    inventory.loaded[clip] = static_cast<std::int16_t>(std::max<std::uint16_t>(table.word_92(linked), 1));
            }
            print(fmt::format("--give: equipped {:#04x}\n", id));
            // The first weapon that is equipped or already owned wins. If the first item is
            // refused, the second equipped and the third owned, the second is drawn.
            if (!held) held = id;
        } else if (owned) {
            print(fmt::format("--give: {:#04x} already owned — drawing it\n", id));
            if (!held) held = id;
        } else {
            print(fmt::format("--give: {:#04x} refused (no first-person model)\n", id));
        }
    }
    if (held) {
        // The request is stored twice, once in the simulation's player and once in the level, and
        // both must name the same weapon.
        sim.player.weapon.requested = *held;
        level.switch_request = *held;
    }
}

// Copies the inventory, so later changes in play do not reach the snapshot. The held weapon is the
// requested one, which `give_weapons` may have just set.
std::optional<LoadoutSnapshot> loadout_snapshot(const LoadedLevel& level) {
    if (!level.scene.sim) return std::nullopt;
    const sim::Sim& sim = *level.scene.sim;
    LoadoutSnapshot snapshot;
    snapshot.inventory = sim.drones.inventory;
    snapshot.held_weapon = sim.player.weapon.requested;
    snapshot.effect_draws = sim.drones.world_fx.particle_draws();
    return snapshot;
}

// The order of the calls is the contract between the steps, since each relies on fields of `st`
// that earlier ones filled. Moving one means checking what it reads.
std::expected<void, Error> game_main(const StartupServices& services) {
    Startup st(services);
    relay_streams(st);
    crash_hooks(st);
    if (Step s = collect_arguments(st); !s) return s;
    rapid_fire(st);
    // Three outcomes meet here: an error is returned, true returns success, and false falls
    // through to the next step.
    if (EndingStep ended = movie(st); !ended || *ended) return ended ? Step{} : std::unexpected(ended.error());
    if (EndingStep ended = bug_report_replay(st); !ended || *ended)
        return ended ? Step{} : std::unexpected(ended.error());
    if (Step s = positional(st); !s) return s;
    level_file(st);
    if (Step s = options_before_load(st); !s) return s;
    if (Step s = load(st); !s) return s;
    st.step(11);  // the --mp-match setup was made inside the load's choice
    camera(st);
    sequence_and_frame(st);
    dev_message(st);
    animation(st);
    if (EndingStep ended = headless_shot(st); !ended || *ended) return ended ? Step{} : std::unexpected(ended.error());
    // From here the run is bound for a window, as the headless ways out have been passed.
    if (Step s = window_loop(st); !s) return s;
    executable_tables(st);
    dev_level_options(st);
    window_started(st);
    level_audio(st);
    build_app(st);
    dev_tools(st);
    level_id(st);
    locked(st);
    front_end_or_play(st);
    player_placement(st);
    network(st);
    give(st);
    snapshot(st);
    if (Step s = recording(st); !s) return s;
    replay(st);
    return run(st);
}

// Binds each service to the real platform or game function. `game_main` itself names none of
// these, so other services can be passed in their place.
StartupServices production_startup_services(int argc, char** argv) {
    std::vector<std::string> args;
    // A null entry becomes an empty text, because building a string from a null pointer is
    // undefined. The list begins with `argv[0]`.
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] != nullptr ? argv[i] : "");
    StartupServices s;
    // The lambda keeps its own copy of the list, so it can be called repeatedly and after `argv`
    // is gone.
    s.process_args = [args] { return args; };
    s.env = [](const char* name) { return switch_text(name); };
    s.is_regular_file = [](const std::filesystem::path& p) { return platform::is_regular_file(p); };
    s.print = [](std::string_view text) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        // Flushed after each text, since redirected output is usually buffered and would show up
        // late or be lost in a crash.
        std::fflush(stdout);
    };
    s.print_error = [](std::string_view text) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    };
    s.now = [] { return std::chrono::steady_clock::now(); };
    s.relay_std_handle = relay_std_handle;
    s.install_crash_hooks = install_crash_hooks;
    // Only tests that the image opens; the opened image is dropped again when the lambda returns.
    s.open_image = [](const std::filesystem::path& image) -> std::expected<void, Error> {
        const ReadResult<IsoImage> iso = IsoImage::open(image);
        if (!iso) return std::unexpected(Error::from(iso.error()));
        return {};
    };
    s.movie_probe = movie_probe;
    s.bug_replay = bug_replay;
    s.open_replay = open_replay;
    s.load_level = [](LoadRequest request) { return load_level(std::move(request)); };
    s.load_level_default = load_level_default;
    s.start_animations = start_animations_text;
    s.run_headless_shot = [](LoadedLevel& level, const CameraState& camera, const GameArgs& game_args,
                             const GameOptions& options) {
        return run_headless_shot(level, camera, game_args, options, dev_page_panel);
    };
    s.create_window_loop = create_window_loop;
    s.load_action_elf_tables = load_action_elf_tables;
    s.start_level_audio = [](LoadedLevel& level) {
        std::unique_ptr<platform::AudioHost> host = platform::open_sdl_audio_host();
        (void)start_level_audio(level, host.get());
        // The host is returned whatever the audio start reports, so a failure there does not end
        // the run.
        return host;
    };
    s.start_dev_http = start_dev_http;
    s.run_dev_command = run_dev_command;
    s.scenario_by_name = scenario_by_name;
    s.scenario_names = scenario_names;
    s.menu_reset = ui::MenuState::reset;
    s.load_settings = load_settings;
    s.apply_option_settings = ui::apply_option_settings;
    s.config_dir = config_dir;
    s.request_music = [](App& app, std::uint32_t key) {
        // Without a sound system the request is dropped.
        if (audio::SoundSystem* sound = app.sound()) sound->request_music(key);
    };
    s.read_files_bin_entry = [](const std::filesystem::path& image, std::string_view name) {
        return read_files_bin_entry(image, name);
    };
    s.net_host = net_host_from_args;
    s.net_join = net_join_from_args;
    s.start_recording = start_recording;
    s.set_mouse_captured = [](App& app, bool captured) { app.set_mouse_captured(captured); };
    s.run_window_loop = run_window_loop;
    s.write_replay_file = write_replay_file;
    return s;
}

}  // namespace gw::app
