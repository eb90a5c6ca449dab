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

#include "app/dev/dev.hpp"
#include "app/dev/dev_http.hpp"
#include "app/dev/panel_query.hpp"
#include "app/reports/replay.hpp"
#include "core/borrow_cell.hpp"
#include "core/error.hpp"
#include "net/session.hpp"
#include "ui/menu_state.hpp"

namespace gw::app {

struct App;
struct LoadedLevel;

// Developer mode's state: the developer panel.
using DevState = DevPanel;

// A developer command's answer: the reply text, and the weapon it asked the
// player to draw.
struct DevCommandReply {
    std::string text;
    std::optional<std::uint8_t> draw_weapon;
};

// A running online match's session behind its borrow cell, shared with the front end.
using Session = BorrowCell<net::Session>;

// An input recording being made: fed every logic tick, written at the end.
struct InputRecorder {
    std::string path;
    std::string level_file;
    std::optional<std::string> scenario;
    bool dev = false;
    std::uint32_t start_word = 0;
    std::vector<ReplayRecord> records{};  // every logic tick's input so far
};

// A recording read back for replay.
// The options a recording was made with; a replay plays them back.
struct RecordedOptions {
    std::int32_t auto_aim = 0;
    std::array<std::uint8_t, 2> bytes{};  // the first two option bytes
    bool operator==(const RecordedOptions&) const = default;
};

struct Recording {
    std::string level_name;
    std::optional<std::string> scenario;
    std::uint64_t ticks = 0;
    std::string build;
    std::vector<ReplayRecord> records{};  // the inputs, one per tick
    std::size_t next = 0;               // the record the next tick takes
    std::optional<RecordedOptions> options{};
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
std::optional<std::shared_ptr<DevHttpShared>> start_dev_http(std::uint16_t port);
// The developer command's answer.
DevCommandReply run_dev_command(App& app, std::span<const PanelPair> pairs);
// None while no scenario is known.
const Scenario* scenario_by_name(std::string_view name);
// The scenario names, joined by ", " where they are printed.
std::vector<std::string> scenario_names();

// The text of the level's start animation at the index; the animation list is
// not built yet.
std::string start_animations_text(const LoadedLevel& level, std::optional<std::uint64_t> sequence);

// Network start: the match session of --net-host or --net-join (net_start.cpp), installed in the App.
std::optional<std::shared_ptr<Session>> net_host_from_args(App& app, std::span<const std::string> args);
std::optional<std::shared_ptr<Session>> net_join_from_args(App& app, std::span<const std::string> args);

}  // namespace gw::app
