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
#include "app/dev/scenarios.hpp"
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

// A running online match's session behind its borrow cell, shared with the front end.
using Session = BorrowCell<net::Session>;

// The process's failure hooks, newest first: the crash report, then the
// crash log, then the default report; and the crash log of a fatal signal.
void install_crash_hooks();

std::expected<void, Error> movie_probe(const std::filesystem::path& image, std::string_view movie, std::uint32_t frame,
                                       const std::filesystem::path& shot);
// --record: a recorder over the App's loaded level and its option flags.
std::expected<Replay, Error> start_recording(App& app, std::string_view file, std::string_view level_file,
                                             const std::optional<std::string>& scenario, bool dev);

// The text of the level's start animation at the index; the animation list is
// not built yet.
std::string start_animations_text(const LoadedLevel& level, std::optional<std::uint64_t> sequence);

// Network start: the match session of --net-host or --net-join (net_start.cpp), installed in the App.
std::optional<std::shared_ptr<Session>> net_host_from_args(App& app, std::span<const std::string> args);
std::optional<std::shared_ptr<Session>> net_join_from_args(App& app, std::span<const std::string> args);

}  // namespace gw::app
