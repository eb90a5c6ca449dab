// The game face: everything that must exist before the game window's first
// event, in a fixed order of 33 steps, then the window loop, which owns the
// `App` until the user quits. Every service the steps call is reached through
// one table, so a test can put fakes in and see the order.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.hpp"
#include "app/entry/command_line.hpp"
#include "app/entry/settings_file.hpp"
#include "app/entry/startup_services.hpp"
#include "app/entry/stdio_relay.hpp"
#include "app/load/action_elf_tables.hpp"
#include "app/load/loaded_level.hpp"
#include "app/load/loader.hpp"
#include "app/window/window_loop.hpp"
#include "core/error.hpp"
#include "platform/audio.hpp"

namespace gw::app {

inline constexpr std::uint16_t DEV_PANEL_PORT = 7007;

struct StartupServices {
    // The process's arguments, the program path first; asked again where a
    // step scans them anew.
    std::function<std::vector<std::string>()> process_args;
    // A switch's text; none when unset or not text.
    std::function<std::optional<std::string>(const char* name)> env;
    std::function<bool(const std::filesystem::path&)> is_regular_file;
    // Standard output, and standard error (standard output when not given).
    std::function<void(std::string_view)> print;
    std::function<void(std::string_view)> print_error;
    std::function<Instant()> now;

    std::function<bool(Stream)> relay_std_handle;
    std::function<void()> install_crash_hooks;
    std::function<std::expected<void, Error>(const std::filesystem::path& image)> open_image;
    std::function<std::expected<void, Error>(const std::filesystem::path&, std::string_view, std::uint32_t,
                                             const std::filesystem::path&)>
        movie_probe;
    std::function<std::expected<std::vector<std::string>, Error>(
        const std::filesystem::path&, const std::filesystem::path&, const std::optional<std::filesystem::path>&)>
        bug_replay;
    std::function<std::expected<Replay, Error>(const std::filesystem::path&)> open_replay;
    std::function<std::expected<LoadedLevel, Error>(LoadRequest)> load_level;
    std::function<std::expected<LoadedLevel, Error>(const std::filesystem::path&, std::string_view, bool)>
        load_level_default;
    std::function<std::string(const LoadedLevel&, std::optional<std::uint64_t>)> start_animations;
    std::function<std::expected<void, Error>(LoadedLevel&, const CameraState&, const GameArgs&, const GameOptions&)>
        run_headless_shot;
    std::function<std::expected<WindowLoop, Error>()> create_window_loop;
    std::function<ActionElfTables(const std::filesystem::path&)> load_action_elf_tables;
    // Opens the process's audio host, starts the level's audio on it and hands the host back to be kept.
    std::function<std::unique_ptr<platform::AudioHost>(LoadedLevel&)> start_level_audio;
    std::function<std::optional<std::shared_ptr<DevHttpShared>>(std::uint16_t)> start_dev_http;
    std::function<DevReply(App&, const DevParams&)> run_dev_command;
    std::function<const Scenario*(std::string_view)> scenario_by_name;
    std::function<std::vector<std::string>()> scenario_names;
    std::function<ui::MenuState(bool all_unlocked)> menu_reset;
    std::function<LoadedSettings(const std::optional<std::filesystem::path>&)> load_settings;
    std::function<void(ui::MenuState&, const ui::OptionSettings&)> apply_option_settings;
    std::function<std::optional<std::filesystem::path>()> config_dir;
    std::function<void(App&, std::uint32_t)> request_music;
    std::function<std::optional<std::vector<std::uint8_t>>(const std::filesystem::path&, std::string_view)>
        read_files_bin_entry;
    std::function<std::optional<std::shared_ptr<Session>>(App&, std::span<const std::string>)> net_host;
    std::function<std::optional<std::shared_ptr<Session>>(App&, std::span<const std::string>)> net_join;
    std::function<std::expected<Replay, Error>(App&, std::string_view, std::string_view,
                                               const std::optional<std::string>&, bool)>
        start_recording;
    std::function<void(App&, bool)> set_mouse_captured;
    std::function<std::expected<void, Error>(WindowLoop&, App&)> run_window_loop;
    std::function<std::expected<void, Error>(const Replay&)> write_replay_file;

    // Told the number of each step as it begins; empty in production.
    std::function<void(int step)> step_begun;
};

// The real services: the process's own arguments and environment, standard
// output, the steady clock and the landed subsystems.
StartupServices production_startup_services(int argc, char** argv);

// The 33 steps. Success ends the process with exit code 0.
std::expected<void, Error> game_main(const StartupServices& services);

// The start camera of a loaded level: above its player start, or over the
// middle of its bounds looking down a little; `--cam` replaces the place.
CameraState start_camera(const LoadedLevel& level, const std::optional<CameraValue>& cam);

// A level name without ".bin", read as up to eight hexadecimal digits after
// an optional "+"; 0 when it does not read.
std::uint32_t app_level_id(std::string_view level_name);

// The --mp-match setup for a level: the humans, the bots, the match time and
// the characters of the first slots.
mp::MatchStart match_setup(const MatchValue& match, std::string_view level_name,
                           const std::optional<std::string>& net_time);

// --give after the load: gives each good id, prints one line per item and
// draws the first id that was equipped or already owned.
void give_weapons(LoadedLevel& level, std::span<const std::string> items,
                  const std::function<void(std::string_view)>& print);

// The player's owned weapons, ammunition, held weapon and the live effect draws.
std::optional<LoadoutSnapshot> loadout_snapshot(const LoadedLevel& level);

}  // namespace gw::app
