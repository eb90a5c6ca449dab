// The services the game entry calls whose subsystems are not built yet, each
// one named function with the least behaviour that keeps the start-up
// honest, and the least records they hand over. The subsystem that is built
// later replaces a body here, never the entry's call.
#pragma once

#include <array>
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

#include "core/error.hpp"

namespace gw::ui {

// One option row of the front end: the text id of its label and its value.
struct OptionRow {
    std::uint32_t label_id = 0;
    std::int32_t value = 0;
    bool operator==(const OptionRow&) const = default;
};

inline constexpr std::uint32_t INTRO_PAGE = 41;

// The front end's state as far as the start-up writes it.
struct MenuState {
    std::uint32_t page = 0;
    std::vector<OptionRow> options;
    std::uint8_t music_byte = 0;
    std::uint32_t menu_value = 0;
    std::array<std::int32_t, 2> volumes{};  // the two start volumes copied from their option rows
    std::array<std::int32_t, 2> screen_offset{};
    std::string default_codename = "New Codename";
    std::string default_profile = "Default";
    std::vector<std::string> session_strings;

    // A fresh front end; `all_unlocked` opens every level.
    static MenuState reset(bool all_unlocked);
    // The intro page with its start values.
    void enter_intro();
};

}  // namespace gw::ui

namespace gw::app {

struct App;
struct LoadedLevel;

// Developer mode's state: the panel's time scale and lists, and the scenario
// that ran.
struct DevState {
    float time_scale = 1.0f;
    std::vector<std::string> overlays;
    std::optional<std::uint32_t> selection;
    std::optional<std::string> scenario;
};

// The developer panel's server, shared with its own thread once it exists.
struct DevHttp {
    std::uint16_t port = 0;
};

// A running online match, shared with the session's threads.
struct Session {};

// An input recording being made: fed every logic tick, written at the end.
struct InputRecorder {
    std::string path;
    std::string level_file;
    std::optional<std::string> scenario;
    bool dev = false;
    std::uint32_t start_word = 0;
};

// A recording read back for replay.
struct Recording {
    std::string level_name;
    std::optional<std::string> scenario;
    std::uint64_t ticks = 0;
    std::string build;
};

// A developer scenario: a named set-up of the level for a feature test.
struct Scenario {
    std::string name;
    std::string title;
    std::function<void(App&)> run;
};

// The texts of the options that end the start-up while their subsystem is not built.
std::string not_built_text(std::string_view option);

// Process-wide crash hooks; none are installed yet.
void install_crash_hooks();

std::expected<void, Error> movie_probe(const std::filesystem::path& image, std::string_view movie, std::uint32_t frame,
                                       const std::filesystem::path& shot);
std::expected<std::vector<std::string>, Error> bug_replay(const std::filesystem::path& image,
                                                          const std::filesystem::path& archive,
                                                          const std::optional<std::filesystem::path>& shot);
std::expected<Recording, Error> open_replay(const std::filesystem::path& file);
std::expected<InputRecorder, Error> start_recording(App& app, std::string_view file, std::string_view level_file,
                                                    const std::optional<std::string>& scenario, bool dev,
                                                    std::uint32_t start_word);
std::expected<void, Error> write_replay_file(const InputRecorder& recorder);

// None while no server exists.
std::optional<std::shared_ptr<DevHttp>> start_dev_http(std::uint16_t port);
// The developer command's answer.
std::string run_dev_command(App& app, std::span<const std::string_view> words);
// None while no scenario is known.
const Scenario* scenario_by_name(std::string_view name);
// The scenario names, joined by ", " where they are printed.
std::vector<std::string> scenario_names();

// The text of the level's start animation at the index; the animation list is
// not built yet.
std::string start_animations_text(const LoadedLevel& level, std::optional<std::uint64_t> sequence);

// Captures the pointer for play; the window's input handling is not built yet.
void set_mouse_captured(App& app, bool captured);

// The settings file's option values by row label id and its message; nothing
// is read yet.
struct LoadedSettings {
    std::vector<ui::OptionRow> options;
    std::optional<std::string> message;
};
LoadedSettings load_settings(const std::optional<std::filesystem::path>& config_folder);
void apply_screen_offsets(ui::MenuState& menu, const LoadedSettings& settings);
std::vector<std::string> menu_session_strings(const App& app);

// Network start: the match session of --net-host or --net-join; none here.
std::optional<std::shared_ptr<Session>> net_host_from_args(App& app, std::span<const std::string> args);
std::optional<std::shared_ptr<Session>> net_join_from_args(App& app, std::span<const std::string> args);

}  // namespace gw::app
