// The game entry against fakes: every service of the start-up is replaced,
// so the tests see the order of the steps and what each was handed.
#include "app/entry/game_main.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "core/number_text.hpp"
#include "game/world/body.hpp"
#include "support/app/demo_disc.hpp"
#include "support/temp_dir.hpp"

namespace gw::app {
namespace game_main_test {

// Records every service call by name, and the steps as "#n".
struct FakeStartup {
    // The program name and the switch that selects the game come first; each test appends its own
    // arguments behind them.
    std::vector<std::string> args{"glasswingport", "--game"};
    std::map<std::string, std::string> env;
    std::set<std::string> files{"demo.iso"};
    // Service names and step marks share one list, so a service called in the wrong step shows up
    // just as a missing call does.
    std::vector<std::string> trace;
    std::string out;
    bool panel_starts = false;           // start_dev_http hands back a panel
    // Both load services fill this, the default load by building a request from its three
    // parameters, so a test can check either path the same way.
    std::optional<LoadRequest> request;  // what load_level was asked
    bool default_load = false;
    std::optional<Scenario> scenario;
    // What the window loop saw of the `App`.
    std::optional<std::uint64_t> start_sequence;
    // The start values here and in `level_id` are ones no test expects, so a window loop that was
    // never reached cannot pass for one that saw the right values.
    double frame_value = -1;
    CameraState camera;
    std::uint32_t level_id = 0xDEAD;
    bool front_end = false, dev_panel = false;
    std::optional<std::string> dev_scenario;
    // What load_settings answers, and what the window loop saw of it.
    LoadedSettings settings{ui::OptionSettings::defaults(), std::nullopt};
    // Stays empty when the window loop got no front end, which is how the direct-play case is told
    // apart.
    std::optional<ui::OptionSettings> menu_options;
    std::array<std::int32_t, 2> menu_offset{}, app_offset{};
    // Whether the front end the window loop got still held the fresh state's
    // profile texts, match setup, lobby and music pair.
    bool menu_fresh = false;
    bool loads_simulation = false;        // the loaded level has a simulation
    std::optional<std::uint8_t> guards_held;  // its guards' hold, when it has one

    void note(std::string name) { trace.push_back(std::move(name)); }

    // The lambdas hold `this`, so the fake must outlive the returned services and must not be
    // moved meanwhile. `env`, `is_regular_file`, `print`, `now` and `scenario_names` write no
    // note, which is why the expected traces never mention them.
    StartupServices services() {
        StartupServices s;
        // The arguments are read at the call, not when the services are built, so a test may still
        // append to `args` after calling `services()`. The start-up asks more than once, and each
        // request leaves its own note.
        s.process_args = [this] {
            note("process_args");
            return args;
        };
        // Only the map is consulted, so variables set in the real environment of the test run
        // cannot change a result.
        s.env = [this](const char* name) -> std::optional<std::string> {
            const auto it = env.find(name);
            return it == env.end() ? std::nullopt : std::optional(it->second);
        };
        s.is_regular_file = [this](const std::filesystem::path& p) { return files.contains(p.string()); };
        s.print = [this](std::string_view text) { out += text; };
        s.now = [] { return Instant(); };
        s.relay_std_handle = [this](Stream stream) {
            note(stream == Stream::Out ? "relay_out" : "relay_err");
            return false;
        };
        s.install_crash_hooks = [this] { note("crash_hooks"); };
        s.open_image = [this](const std::filesystem::path&) -> std::expected<void, Error> {
            note("open_image");
            return {};
        };
        s.movie_probe = [this](const std::filesystem::path&, std::string_view, std::uint32_t,
                               const std::filesystem::path&) -> std::expected<void, Error> {
            note("movie_probe");
            return {};
        };
        s.bug_replay = [this](const std::filesystem::path&, const std::filesystem::path&,
                              const std::optional<std::filesystem::path>&)
            -> std::expected<std::vector<std::string>, Error> {
            note("bug_replay");
            return std::vector<std::string>{"replayed"};
        };
        // The header names level 07000002 while the command lines name another level, so a test
        // can see which of the two was loaded. The 40 ticks and the build id come back in the
        // printed `[replay]` line.
        s.open_replay = [this](const std::filesystem::path& path) -> std::expected<Replay, Error> {
            note("open_replay");
            Replay replay;
            replay.header.level = "07000002";
            replay.header.build_id = "abc";
            replay.header.ticks.resize(40);
            replay.path = path;
            return replay;
        };
        // The level is empty except for an optional simulation. Tests that need a simulation set
        // `loads_simulation` and must take a path that ends here, because the default load below
        // never adds one.
        s.load_level = [this](LoadRequest r) -> std::expected<LoadedLevel, Error> {
            note("load_level");
            request = std::move(r);
            LoadedLevel level;
            if (loads_simulation) level.scene.sim.emplace();
            return level;
        };
        // Only the image, the name and the `all` flag are passed in; the other request fields keep
        // their defaults, so `default_load` is what tells this path from a `load_level` call with
        // an equal request.
        s.load_level_default = [this](const std::filesystem::path& image, std::string_view name,
                                      bool all) -> std::expected<LoadedLevel, Error> {
            note("load_level_default");
            default_load = true;
            request = LoadRequest{};
            request->image_path = image;
            request->level_name = name;
            request->all_instances = all;
            return LoadedLevel{};
        };
        s.start_animations = [this](const LoadedLevel&, std::optional<std::uint64_t>) {
            note("start_animations");
            return std::string("none");
        };
        s.run_headless_shot = [this](LoadedLevel&, const CameraState&, const GameArgs&,
                                     const GameOptions&) -> std::expected<void, Error> {
            note("headless_shot");
            return {};
        };
        s.create_window_loop = [this]() -> std::expected<WindowLoop, Error> {
            note("create_window_loop");
            return WindowLoop{};
        };
        s.load_action_elf_tables = [this](const std::filesystem::path&) {
            note("load_action_elf_tables");
            return ActionElfTables{};
        };
        s.start_level_audio = [this](LoadedLevel&) -> std::unique_ptr<platform::AudioHost> {
            note("start_level_audio");
            return nullptr;
        };
        // Without `panel_starts` the answer is empty, which the start-up reports as a busy port
        // and then carries on from.
        s.start_dev_http = [this](std::uint16_t port) -> std::optional<std::shared_ptr<DevHttpShared>> {
            note("start_dev_http");
            if (!panel_starts) return std::nullopt;
            return std::make_shared<DevHttpShared>(port);
        };
        // The reply echoes the number of pairs and the first pair, so the arena command prints as
        // `1 do=arena`. Reading `pairs[0]` requires a list that is not empty.
        s.run_dev_command = [this](App&, const DevParams& pairs) {
            note("run_dev_command");
            DevReply reply;
            reply.reply_text = fmt::format("{} {}={}", pairs.size(), pairs[0].key, pairs[0].value);
            return reply;
        };
        // The pointer leads into the fake's own `scenario`, so it is valid only while the fake
        // lives and that member is not reassigned. An unknown name gives null.
        s.scenario_by_name = [this](std::string_view name) -> const Scenario* {
            note("scenario_by_name");
            return scenario && scenario->name == name ? &*scenario : nullptr;
        };
        s.scenario_names = [] { return std::vector<std::string>{"walk", "swim"}; };
        // The note goes around the real reset, and `apply_option_settings` below does the same
        // with the real function. The window loop therefore sees a genuine menu state with the
        // settings' true effect on it.
        s.menu_reset = [this](bool all_unlocked) {
            note("menu_reset");
            return ui::MenuState::reset(all_unlocked);
        };
        s.load_settings = [this](const std::optional<std::filesystem::path>&) {
            note("load_settings");
            return settings;
        };
        s.apply_option_settings = [this](ui::MenuState& menu, const ui::OptionSettings& options) {
            note("apply_option_settings");
            ui::apply_option_settings(menu, options);
        };
        s.config_dir = [this]() -> std::optional<std::filesystem::path> {
            note("config_dir");
            return "cfg";
        };
        s.request_music = [this](App&, std::uint32_t) { note("request_music"); };
        // Answering nothing stands for a disc without the text file, which leads to the line
        // saying that menu labels show their ids.
        s.read_files_bin_entry = [this](const std::filesystem::path&,
                                        std::string_view) -> std::optional<std::vector<std::uint8_t>> {
            note("read_files_bin_entry");
            return std::nullopt;
        };
        // Hosting and joining are both asked on every start that reaches the window, even with no
        // network arguments. An empty answer from each means there is no session and the start
        // goes on.
        s.net_host = [this](App&, std::span<const std::string>) -> std::optional<std::shared_ptr<Session>> {
            note("net_host");
            return std::nullopt;
        };
        s.net_join = [this](App&, std::span<const std::string>) -> std::optional<std::shared_ptr<Session>> {
            note("net_join");
            return std::nullopt;
        };
        // The recorder carries the file name it was given; once the window loop has returned, the
        // start-up hands a recorder to `write_replay_file`.
        s.start_recording = [this](App&, std::string_view file, std::string_view, const std::optional<std::string>&,
                                   bool) -> std::expected<Replay, Error> {
            note("start_recording");
            Replay recorder;
            recorder.path = file;
            return recorder;
        };
        s.set_mouse_captured = [this](App&, bool) { note("set_mouse_captured"); };
        // Stands in for the whole time the window is open: it copies what the tests check out of
        // the `App` and returns at once. The values are copied because the reference is only good
        // during the call.
        s.run_window_loop = [this](WindowLoop&, App& app) -> std::expected<void, Error> {
            note("run_window_loop");
            start_sequence = app.start_sequence;
            frame_value = app.frame_value;
            camera = app.camera;
            level_id = app.level_id;
            front_end = app.front_end.has_value();
            dev_panel = app.dev_panel != nullptr;
            if (app.dev_panel) dev_scenario = app.dev_panel->scenario;
            if (app.front_end) {
                menu_options = app.front_end->options;
                menu_offset = app.front_end->screen_offset;
                const ui::MenuState& m = *app.front_end;
                // A state reset here, with nothing unlocked, is the yardstick, so the comparison
                // follows any change to the reset values.
                const ui::MenuState fresh = ui::MenuState::reset(false);
                menu_fresh = m.profile_name.empty() && m.name_edit.empty() && m.code_edit.empty() && !m.loaded_name &&
                             m.profile_names.empty() && m.mp_setup == fresh.mp_setup && m.lobby == fresh.lobby &&
                             m.music_choice == fresh.music_choice && m.music_toggle == fresh.music_toggle;
            }
            app_offset = app.screen_offset;
            // The hold is read only if the level has a simulation; otherwise the field stays
            // empty, which differs from a hold of 0.
            if (app.scene && app.scene->scene.sim) guards_held = app.scene->scene.sim->drones.guards_held;
            return {};
        };
        s.write_replay_file = [this](const Replay&) -> std::expected<void, Error> {
            note("write_replay_file");
            return {};
        };
        s.step_begun = [this](int n) { note(fmt::format("#{}", n)); };
        return s;
    }

    // The extra arguments stay in `args`, so a second run on the same fake would see both sets.
    // That is why the tests make a new fake for each row.
    std::expected<void, Error> run(std::vector<std::string> extra) {
        args.insert(args.end(), extra.begin(), extra.end());
        return game_main(services());
    }
    std::string joined_trace() const {
        std::string s;
        for (const std::string& t : trace) s += (s.empty() ? "" : " ") + t;
        return s;
    }
};

// The opening shared by the starts that get past step 6. The movie probe leaves within step 5, so
// its row writes out its own beginning, while the bug-report replay leaves within step 6 and can
// use this.
constexpr const char* HEAD = "#1 relay_out relay_err #2 crash_hooks #3 process_args #4 #5 #6";
// Covers a windowed start with no scenario. A scenario is looked up between #14 and #15, and a
// headless shot leaves at #16, so those rows spell these steps out.
constexpr const char* LOAD_TO_AUDIO = "#12 #13 #14 #15 start_animations #16 #17 create_window_loop #18 "
                                      "load_action_elf_tables #19 #20 #21 start_level_audio #22";
// The ending when nothing is recorded or replayed; with `--record` and `--replay`, calls appear
// inside #31 and #32 and after the window loop.
constexpr const char* TAIL = "#27 #28 net_host net_join #29 #30 #31 #32 #33 run_window_loop";

TEST(GameMain, RunsItsStepsInOrderForEachWayOfStarting) {
    // The menu must exist before the settings are applied to it, hence reset, load, apply in that
    // order. The second `process_args` falls within step 26 and belongs to the front end alone.
    const std::string front_end_steps =
        "#24 #25 process_args #26 config_dir menu_reset process_args load_settings apply_option_settings "
        "read_files_bin_entry";
    // Direct play still loads the settings, but has no menu to reset or apply them to.
    const std::string direct_steps = "#24 #25 process_args #26 config_dir load_settings";
    struct Row {
        const char* name;
        std::vector<std::string> args;
        std::string trace;
    };
    // Each trace is compared as one whole string, so an extra call fails as surely as a missing
    // one. In the developer row the scenario is looked up twice: before #15, and again in step 23,
    // where it is run after the arena command. In the recording row the replay is opened before
    // the load, because it decides the level, and the file is written only after the window loop
    // returns.
    const std::vector<Row> rows = {
        {"front end",
         {"demo.iso"},
         fmt::format("{} #7 #8 #9 #10 load_level_default #11 {} #23 {} {}", HEAD, LOAD_TO_AUDIO, front_end_steps, TAIL)},
        {"direct play",
         {"demo.iso", "07000001"},
         fmt::format("{} #7 #8 #9 #10 load_level_default #11 {} #23 {} {}", HEAD, LOAD_TO_AUDIO, direct_steps, TAIL)},
        {"developer mode with the panel, the arena and a scenario",
         {"demo.iso", "07000001", "--dev", "--panel", "--arena", "--scenario", "walk"},
         fmt::format("{} #7 #8 #9 #10 load_level #11 #12 #13 #14 scenario_by_name #15 start_animations #16 #17 "
                     "create_window_loop #18 load_action_elf_tables #19 #20 #21 start_level_audio #22 #23 "
                     "start_dev_http run_dev_command scenario_by_name scenario_run {} {}",
                     HEAD, direct_steps, TAIL)},
        {"recording and replay",
         {"demo.iso", "07000001", "--record", "r.bin", "--replay", "p.bin"},
         fmt::format("{} #7 #8 #9 open_replay #10 load_level_default #11 {} #23 {} #27 #28 net_host net_join #29 #30 "
                     "#31 start_recording #32 set_mouse_captured #33 run_window_loop write_replay_file",
                     HEAD, LOAD_TO_AUDIO, direct_steps)},
        {"movie probe", {"demo.iso", "--movie", "07100001", "--shot", "o.png"}, "#1 relay_out relay_err #2 crash_hooks "
                                                                                  "#3 process_args #4 #5 open_image "
                                                                                  "movie_probe"},
        {"bug-report replay", {"--bug-replay", "r.zip"}, std::string(HEAD) + " bug_replay"},
        {"headless shot",
         {"demo.iso", "07000001", "--shot", "o.png"},
         fmt::format("{} #7 #8 #9 #10 load_level_default #11 #12 #13 #14 #15 start_animations #16 headless_shot",
                     HEAD)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeStartup fake;
        fake.env["GW_ISO"] = "demo.iso";
        // The scenario's function holds a reference to the fake that stores it, so a copy of the
        // fake would still write its notes into the first one. Every row gets the scenario, but
        // only the one passing `--scenario` looks it up.
        fake.scenario = Scenario{"walk", "a walk", [&fake](scene::Scene&, const ScenarioPrint&) { fake.note("scenario_run"); }};
        const std::expected<void, Error> result = fake.run(row.args);
        ASSERT_TRUE(result) << result.error().message();
        EXPECT_EQ(fake.joined_trace(), row.trace);
    }
}

TEST(GameMain, PrintsTheLinesOfEachWayOfStarting) {
    struct Row {
        const char* name;
        std::vector<std::string> args;
        bool known_scenario;
        std::string out;
    };
    // The texts are compared whole, so the order of the lines counts too. A scenario is reported
    // before the animation line because it is looked up a step earlier. An unknown one is reported
    // twice: at the lookup, and again with the `[dev]` prefix when it should run. In the replay
    // row the level printed is the header's 07000002, not the `1` of the command line.
    const std::vector<Row> rows = {
        {"developer mode, a known scenario", {"demo.iso", "1", "--dev", "--scenario", "walk", "--panel", "--arena"}, true,
         "dev mode ON — F1: AI overlay  F2: dev menu  F11: step one tick (when paused)\n"
         "scenario: walk — a walk\nanimation: none\n"
         "dev panel: port 7007 busy (another gw-view?) — panel not started\n[arena] 1 do=arena\n"},
        {"developer mode, an unknown scenario", {"demo.iso", "1", "--dev", "--scenario", "fly"}, false,
         "dev mode ON — F1: AI overlay  F2: dev menu  F11: step one tick (when paused)\n"
         "unknown scenario: fly\nscenarios: walk, swim\nanimation: none\n"
         "[dev] unknown scenario 'fly'. Available: walk, swim\n"},
        {"front end without texts", {"demo.iso"}, false,
         "animation: none\nno USATxt.dat in FILES.BIN — menu labels show their label ids\n"
         "[front end] title screen (P_START 0x40000009); Enter/click = start, arrows = move, Esc = back\n"},
        {"replay and recording", {"demo.iso", "1", "--replay", "p.bin", "--record", "r.bin"}, false,
         "[replay] p.bin (40 ticks, git abc); level 07000002, scenario (none)\nanimation: none\n"
         "[replay] recording to r.bin (Esc-Esc to stop & write)\n"},
        {"bug-report replay", {"--bug-replay", "r.zip"}, false, "replayed\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeStartup fake;
        fake.env["GW_ISO"] = "demo.iso";
        // This scenario has no function to run, so the output shows only what the start-up itself
        // prints about it.
        if (row.known_scenario) fake.scenario = Scenario{"walk", "a walk", {}};
        ASSERT_TRUE(fake.run(row.args));
        EXPECT_EQ(fake.out, row.out);
    }
}

TEST(GameMain, AStartedPanelSaysWhereToOpenIt) {
    FakeStartup fake;
    fake.env["GW_ISO"] = "demo.iso";
    fake.panel_starts = true;
    ASSERT_TRUE(fake.run({"demo.iso", "1", "--dev", "--panel"}));
    // Other lines are printed around this one, so the test searches for it instead of comparing
    // the whole output.
    EXPECT_NE(fake.out.find("dev panel: open http://127.0.0.1:7007 in a browser (beside the game window)\n"),
              std::string::npos)
        << fake.out;
}

// The loaded settings' note is printed; their map and screen offsets go to
// the front end, or, with a level named, the offsets to the App, which keeps
// them for the first front end over the level.
TEST(GameMain, TheLoadedSettingsReachTheFrontEndOrTheApp) {
    ui::OptionSettings options = ui::OptionSettings::defaults();
    // 999 is beyond the range of the offset and arrives as 432, while -10 is within its range and
    // arrives unchanged. One case of each shows that the limit is applied without disturbing good
    // values.
    options.set(ui::SCREEN_X_OPTION, 999);
    options.set(ui::SCREEN_Y_OPTION, -10);
    options.set(ui::MUSIC_VOLUME_OPTION, 30);
    const std::string note = "no settings file at cfg/settings.toml — the defaults stand";
    for (const bool front_end : {true, false}) {
        SCOPED_TRACE(front_end ? "front end" : "direct play");
        FakeStartup fake;
        fake.env["GW_ISO"] = "demo.iso";
        // The fake returns these settings whatever path it is asked for, so no settings file is
        // needed.
        fake.settings = {options, note};
        ASSERT_TRUE(fake.run(front_end ? std::vector<std::string>{"demo.iso"}
                                       : std::vector<std::string>{"demo.iso", "07000001"}));
        EXPECT_NE(fake.out.find("[settings] " + note + "\n"), std::string::npos) << fake.out;
        const std::array<std::int32_t, 2> offset{432, -10};
        if (front_end) {
            EXPECT_EQ(fake.menu_options, options);
            EXPECT_EQ(fake.menu_offset, offset);
            // The start-up writes no codename or profile name of its own.
            EXPECT_TRUE(fake.menu_fresh);
        } else {
            // With a level named there is no front end yet, so the offsets must be found on the
            // `App` itself.
            EXPECT_FALSE(fake.menu_options.has_value());
            EXPECT_EQ(fake.app_offset, offset);
        }
    }
}

TEST(GameMain, TheReplayedLevelReplacesTheCommandLinesAndTheScenarioIsKept) {
    FakeStartup fake;
    fake.scenario = Scenario{"walk", "a walk", {}};
    // The header's 07000002 wins over 07000001 and gets `.bin` added for the load, and the level
    // id follows it. The replay names no scenario, so `walk` can only come from the command line.
    ASSERT_TRUE(fake.run({"demo.iso", "07000001", "--replay", "p.bin", "--dev", "--scenario", "walk"}));
    ASSERT_TRUE(fake.request);
    EXPECT_EQ(fake.request->level_name, "07000002.bin");
    EXPECT_EQ(fake.level_id, 0x07000002u);
    // Developer mode alone gives the `App` its panel state; neither `--panel` nor a running server
    // is needed for that.
    EXPECT_TRUE(fake.dev_panel);
    EXPECT_EQ(fake.dev_scenario, "walk");
}

// What the load was asked for: the call and the fields the rules set.
struct LoadChoice {
    // The rows fill these fields by position, so a new field belongs at the end, or every row has
    // to be changed with it.
    bool default_load = false;
    bool weapon_models_all = false;
    std::vector<std::uint8_t> weapon_models;
    std::optional<mp::MatchStart> mp_setup;
    std::uint32_t difficulty = 1;
    // Not to be confused with `arena` in the match setup, which holds a level number.
    bool arena = false;  // the multiplayer flag
};

// Starts from the real defaults, so a row states only what the command line should change and the
// rest of the setup is still compared.
mp::MatchStart match(std::uint32_t arena, std::uint32_t humans, std::uint32_t bots, std::int32_t duration = 600,
                     std::vector<std::uint32_t> characters = {}) {
    mp::MatchStart m = mp::MatchStart::defaults();
    m.arena = arena;
    m.humans = humans;
    m.bots = bots;
    m.duration = duration;
    // Characters go to the slots from the first on: `{7, 9}` gives slot 0 the 7 and slot 1 the 9,
    // and later slots keep their default. The list must not be longer than the slots, as nothing
    // checks it here.
    for (std::size_t i = 0; i < characters.size(); ++i) m.slots[i].character = characters[i];
    return m;
}

// The rules exclude each other: once one applies, the options of the later ones are ignored. `--mp
// --difficulty 3`, for example, loads with the multiplayer flag and leaves the difficulty at 1.
TEST(GameMain, TheFirstLoadRuleThatAppliesChoosesTheLoad) {
    struct Row {
        const char* name;
        std::vector<std::string> args;
        LoadChoice want;
        std::optional<std::string> net_time = {};
    };
    // In the `--give` list, `bad` is no number and 300 does not fit in a byte, so both are dropped
    // and 5 and 0x20 remain. An empty `--mp-match` means two humans and no bots. The humans are
    // kept within 1 to 16, so `0,3` gives one and `20,0` gives sixteen. Numbers after the first
    // two are characters. A level name that is no number falls back to arena 0x07000023.
    const std::vector<Row> rows = {
        {"developer mode before --give and --mp", {"d.iso", "07000001", "--dev", "--give", "5", "--mp"},
         {false, true, {}, {}, 1}},
        {"--give before --mp", {"d.iso", "07000001", "--give", "5,0x20,bad,300", "--mp"}, {false, false, {5, 0x20}, {}, 1}},
        {"an empty --give list does not count", {"d.iso", "07000001", "--give", "", "--mp"},
         {false, false, {}, {}, 1, true}},
        {"no arguments at all", {}, {true, false, {}, {}, 1}},
        {"--mp-match with an empty list", {"d.iso", "07000001", "--mp-match", "", "--mp"},
         {false, false, {}, match(0x07000001, 2, 0), 1, true}},
        {"--mp-match 0,3", {"d.iso", "07000001", "--mp-match", "0,3"},
         {false, false, {}, match(0x07000001, 1, 3), 1, true}},
        {"--mp-match 20,0", {"d.iso", "07000001", "--mp-match", "20,0"},
         {false, false, {}, match(0x07000001, 16, 0), 1, true}},
        {"--mp-match with characters", {"d.iso", "07000021.BIN", "--mp-match", "2,1,7,9"},
         {false, false, {}, match(0x07000021, 2, 1, 90, {7, 9}), 1, true}, "90"},
        {"--mp-match on a level that is no number", {"d.iso", "arena", "--mp-match", "1"},
         {false, false, {}, match(0x07000023, 1, 0, 600), 1, true}, "soon"},
        {"--mp: the multiplayer flag and no setup", {"d.iso", "07000001", "--mp", "--difficulty", "3"},
         {false, false, {}, {}, 1, true}},
        {"--difficulty", {"d.iso", "07000001", "--difficulty", "3"}, {false, false, {}, {}, 3}},
        {"otherwise the plain load", {"d.iso", "07000001", "--all"}, {true, false, {}, {}, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeStartup fake;
        // The row without arguments has no other source for its image; the others name the same
        // one, so a single check of the path serves them all.
        fake.env["GW_ISO"] = "d.iso";
        // `GW_NET_TIME` sets the match length: `90` gives 90, while an unset variable or a text
        // such as `soon` leaves 600.
        if (row.net_time) fake.env["GW_NET_TIME"] = *row.net_time;
        const std::expected<void, Error> result = fake.run(row.args);
        ASSERT_TRUE(result) << result.error().message();
        // The request is empty if no load was reached, so this has to hold before its fields are
        // read.
        ASSERT_TRUE(fake.request);
        EXPECT_EQ(fake.default_load, row.want.default_load);
        EXPECT_EQ(fake.request->weapon_models_all, row.want.weapon_models_all);
        EXPECT_EQ(fake.request->weapon_models, row.want.weapon_models);
        EXPECT_EQ(fake.request->mp_setup, row.want.mp_setup);
        EXPECT_EQ(fake.request->difficulty, row.want.difficulty);
        EXPECT_EQ(fake.request->arena, row.want.arena);
        EXPECT_EQ(fake.request->image_path, "d.iso");
    }
}

TEST(GameMain, ValuesOfTheCommandLineReachTheAppOrEndTheStart) {
    // The expected texts are taken from the parsers themselves, so the rows check that a parser's
    // message is passed on unchanged without fixing its wording here.
    const std::string bad_float = parse_f32("x").error().message();
    const std::string bad_number = parse_u32("2x").error().message();
    struct Row {
        const char* name;
        std::vector<std::string> args;
        std::optional<std::string> error;
        std::optional<std::uint64_t> sequence = {};
        double frame = 0;
    };
    // `--seq` accepts a fraction and drops it, so 4.7 becomes 4. Negative values and NaN become 0,
    // and 1e30 becomes the largest 64-bit value; a bare conversion of such numbers to an unsigned
    // integer is undefined in C++, so these limits matter. A lone `1` is not an existing file, so
    // it is taken as a level, and the image is what is missing.
    const std::vector<Row> rows = {
        {"a negative --seq", {"d.iso", "1", "--seq", "-3"}, {}, 0},
        {"a NaN --seq", {"d.iso", "1", "--seq", "nan"}, {}, 0},
        {"a huge --seq saturates", {"d.iso", "1", "--seq", "1e30"}, {}, std::numeric_limits<std::uint64_t>::max()},
        {"--seq and --frame", {"d.iso", "1", "--seq", "4.7", "--frame", "2.5"}, {}, 4, 2.5},
        {"--frame without its value", {"d.iso", "1", "--frame"}, "missing value"},
        {"--seq without its value", {"d.iso", "1", "--seq"}, "missing value"},
        {"--cam with a bad float", {"d.iso", "1", "--cam", "1", "2", "x", "4", "5"}, bad_float},
        {"--mp-match with a bad number", {"d.iso", "1", "--mp-match", "2x,1"}, bad_number},
        {"--mp-match without its value", {"d.iso", "1", "--mp-match"}, "--mp-match needs H,B[,chars]"},
        {"--difficulty with a bad number", {"d.iso", "1", "--difficulty", "2x"}, bad_number},
        {"three positionals", {"d.iso", "1", "2"}, std::string(USAGE_TEXT)},
        {"no image", {"1"}, std::string(NO_IMAGE_TEXT) + std::string(USAGE_TEXT)},
        {"--movie without --shot", {"d.iso", "--movie", "07100001"}, "--movie is headless only: pass --shot <out.png>"},
        {"--bug-replay without GW_ISO", {"--bug-replay", "r.zip"}, "--bug-replay needs GW_ISO (the disc image)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // `GW_ISO` stays unset in every row, which the two rows about a missing image depend on.
        FakeStartup fake;
        fake.files.insert("d.iso");
        const std::expected<void, Error> result = fake.run(row.args);
        if (row.error) {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().message(), *row.error);
            // A refused start prints nothing itself; the message travels only in the returned
            // error.
            EXPECT_EQ(fake.out, "");
            continue;
        }
        ASSERT_TRUE(result) << result.error().message();
        EXPECT_EQ(fake.start_sequence, row.sequence);
        EXPECT_EQ(fake.frame_value, row.frame);
    }
}

TEST(GameMain, TheStartCameraStandsAboveTheStartOrOverTheLevel) {
    // The value is given by its bits because the cameras are compared for exact equality, where a
    // rounded decimal could differ.
    const float fov = std::bit_cast<float>(0x3F860A92u);
    LoadedLevel started;
    // The set flag marks the level as having a start. The camera then stands 1.6 above it, at 2 +
    // 1.6 = 3.6, and takes over its yaw.
    started.start = {.flag = 1, .position = {1, 2, 3}, .yaw = 0.5f};
    LoadedLevel open;
    // With no start, the camera goes to the middle in x and z and to the top in y: (-4 + 8) / 2 =
    // 2, 6, and (10 + 20) / 2 = 15. It looks slightly down from there.
    open.scene.bounds = {{-4, 0, 10}, {8, 6, 20}};
    struct Row {
        const char* name;
        const LoadedLevel* level;
        std::optional<CameraValue> cam;
        CameraState want;
    };
    // The five `--cam` values are x, y, z, yaw and pitch. The field of view is not among them, so
    // it is the same in every row.
    const std::vector<Row> rows = {
        {"above the start", &started, {}, {{1, 3.6f, 3}, 0.5f, 0.0f, fov}},
        {"over the middle of the level", &open, {}, {{2, 6, 15}, 0.0f, -0.4f, fov}},
        {"--cam replaces place, yaw and pitch", &started, CameraValue{9, 8, 7, 0.25f, -1}, {{9, 8, 7}, 0.25f, -1, fov}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(start_camera(*row.level, row.cam), row.want);
    }
}

TEST(GameMain, HoldNpcsHoldsTheGuardsOfTheGameWindowInDeveloperModeOnly) {
    struct Row {
        std::vector<std::string> args;
        bool simulation;
        std::optional<std::uint8_t> held;
    };
    // The third row passes `--give` so that the load goes through `load_level`, the only fake that
    // adds a simulation; with the plain load there would be no guards on which to see that the
    // option is ignored. The last row shows that holding guards in a level without a simulation is
    // no error.
    const Row rows[] = {
        {{"d.iso", "07000001", "--dev", "--hold-npcs"}, true, 1},
        {{"d.iso", "07000001", "--dev"}, true, 0},
        {{"d.iso", "07000001", "--give", "5", "--hold-npcs"}, true, 0},
        {{"d.iso", "07000001", "--dev", "--hold-npcs"}, false, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(fmt::format("{} {}", fmt::join(row.args, " "), row.simulation));
        FakeStartup fake;
        fake.loads_simulation = row.simulation;
        const std::expected<void, Error> result = fake.run(row.args);
        ASSERT_TRUE(result) << result.error().message();
        EXPECT_EQ(fake.guards_held, row.held);
    }
}

TEST(GameMain, TheLevelIdIsTheNameReadAsUpToEightHexDigits) {
    // The extension is dropped in either case, and one leading plus is accepted, as in `+7000005`.
    // Nine digits give 0 although 0x070000011 would fit in 32 bits: the limit is on length, and
    // the name is not cut to its first eight. A name that cannot be read also gives 0, so 0 means
    // no known id.
    const std::vector<std::pair<std::string, std::uint32_t>> cases = {
        {"07000001.bin", 0x07000001}, {"07000048", 0x07000048}, {"+7000005.BIN", 0x07000005},
        {"070000011.bin", 0},         {"arena.bin", 0},         {"+", 0},
        {"", 0},                      {"++1", 0},
    };
    for (const auto& [name, id] : cases) EXPECT_EQ(app_level_id(name), id) << name;
}

TEST(GameMain, TheReplayServicesRefusalsEndTheStart) {
    test::TempDir dir;
    // The path lies in a fresh temp folder, so the file is certain to be absent.
    const std::string missing = (dir.path() / "none.gwr").string();
    struct Row {
        std::vector<std::string> args;
        std::string error;
    };
    const std::vector<Row> rows = {
        // The fake load gives a level without a simulation.
        {{"d.iso", "1", "--record", "x"}, "cannot record without a Sim (no level loaded)"},
        {{"d.iso", "1", "--replay", missing}, "read replay " + missing + ": No such file or directory"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.error);
        FakeStartup fake;
        fake.files.insert("d.iso");
        StartupServices services = fake.services();
        // The real functions replace the fakes for these two services only, so the refusals come
        // from the real code while the rest of the start stays faked.
        services.start_recording = start_recording;
        services.open_replay = open_replay;
        fake.args.insert(fake.args.end(), row.args.begin(), row.args.end());
        const std::expected<void, Error> result = game_main(services);
        ASSERT_FALSE(result);
        // The whole chain is compared, because the reason from the system stands behind the line
        // that names the file.
        EXPECT_EQ(error_chain_text(result.error()), row.error);
        EXPECT_EQ(std::ranges::count(fake.trace, "run_window_loop"), 0);
    }
}

TEST(GameMain, AWindowLoopThatCannotBeMadeEndsTheStartBeforeTheApp) {
    FakeStartup fake;
    StartupServices services = fake.services();
    // The replacement writes no note, so the last entry in the trace is the mark of the step that
    // called it. Anything later, such as loading the action tables or starting the audio, would
    // show up behind #17.
    services.create_window_loop = []() -> std::expected<WindowLoop, Error> {
        return std::unexpected(Error("no second loop"));
    };
    fake.args.insert(fake.args.end(), {"demo.iso", "1"});
    const std::expected<void, Error> result = game_main(services);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "no second loop");
    EXPECT_EQ(fake.trace.back(), "#17");
}

TEST(GameMain, PlayerAtPlacesTheBodyOfALevelWithASimulation) {
    test::TempDir dir;
    // A body can only be placed in a world with geometry, so this test loads a real demo disc. The
    // `d.iso` of the command line merely satisfies the argument rules; the load below reads this
    // file instead.
    const std::filesystem::path iso = test::write_demo_disc(dir);
    struct Row {
        std::vector<std::string> args;
        // The values are x, y, z, yaw and pitch; yaw and pitch may be left out and then count as
        // 0.
        std::optional<std::array<float, 5>> placed;  // none: the load's own start
    };
    const std::vector<Row> rows = {
        {{"d.iso", "07000001", "--player-at", "3,1.5,2,0.5,0.25"}, std::array{3.0f, 1.5f, 2.0f, 0.5f, 0.25f}},
        {{"d.iso", "07000001", "--player-at", "3,1.5,2"}, std::array{3.0f, 1.5f, 2.0f, 0.0f, 0.0f}},
        {{"d.iso", "07000001"}, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args.size());
        FakeStartup fake;
        fake.files.insert("d.iso");
        StartupServices services = fake.services();
        std::optional<world::Body> start_body, body;
        std::optional<world::Body> expected;
        // Both bodies are taken inside the load, before the start-up gets the level and can move
        // the player. The expected one is spawned in the same world, so whatever spawning does to
        // the coordinates affects both sides alike.
        services.load_level_default = [&](const std::filesystem::path&, std::string_view name, bool all) {
            std::expected<LoadedLevel, Error> level = load_level_default(iso, name, all);
            if (level && level->scene.sim) {
                start_body = level->scene.sim->local_slot.body;
                if (row.placed) {
                    const auto& p = *row.placed;
                    expected = world::Body::spawn(*level->scene.sim->world, {p[0], p[1], p[2]}, p[3]);
                    // The body stores pitch as a fraction of a quarter turn, so 0.25 radians
                    // becomes about 0.159.
                    expected->pitch = p[4] / HALF_PI;  // the option's pitch is the view's, in radians
                }
            }
            return level;
        };
        services.run_window_loop = [&](WindowLoop&, App& app) -> std::expected<void, Error> {
            body = app.scene->scene.sim->local_slot.body;
            return {};
        };
        fake.args.insert(fake.args.end(), row.args.begin(), row.args.end());
        ASSERT_TRUE(game_main(services));
        // Both are set only if the load produced a simulation and the window loop was reached;
        // without this check the comparisons would read empty values.
        ASSERT_TRUE(body && start_body);
        // Without `--player-at` the body must still be exactly where the load put it.
        EXPECT_EQ(body->position, (expected ? *expected : *start_body).position);
        EXPECT_EQ(body->heading, (expected ? *expected : *start_body).heading);
        EXPECT_EQ(body->pitch, (expected ? *expected : *start_body).pitch);
    }
}

}  // namespace game_main_test
}  // namespace gw::app
