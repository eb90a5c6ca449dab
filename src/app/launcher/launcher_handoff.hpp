// What the launcher needs to hand a disc image to the game and watch it: the
// game started as a child of the same executable, the executable's own path,
// the disc-image chooser, the last line of the game's log, and the test of
// whether the game shows its window yet.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "core/error.hpp"
#include "platform/process.hpp"
#include "platform/top_level_windows.hpp"

namespace gw::app {

// Starts `exe` as the game: arguments image, `extra` (further positional
// arguments), `--game` and `--dev` when `dev` is set; standard input on the
// null device; the executable's folder as working folder; standard output and
// error both into `log` (created with its folders, emptied) or, without a log
// or when it cannot be created, into the null device.
std::expected<platform::ChildProcess, Error> relaunch_as_game(const std::filesystem::path& exe,
                                                             const std::filesystem::path& image,
                                                             const std::optional<std::filesystem::path>& log,
                                                             bool dev, std::span<const std::string> extra = {});

// The running executable, which is also the game.
std::expected<std::filesystem::path, Error> launcher_path();

// The last line of the file that is not empty once trimmed, cut to 140
// characters; none when the file cannot be read, is not UTF-8 or has no such line.
std::optional<std::string> read_text_file(const std::filesystem::path& path);

// The desktop's file chooser, asking for a disc image; none when the user
// cancels or no chooser can be run. `owner` is the window it belongs to.
std::optional<std::filesystem::path> pick_disc_image(std::optional<std::uint64_t> owner,
                                                     const std::optional<std::filesystem::path>& folder);

// The watcher's question for one top-level window: does it belong to the game
// and show it (visible, a non-empty client area and a title)?
struct GameWindowProbe {
    std::uint32_t pid = 0;
    bool found = false;
};
platform::WindowWalk probe_game_window(const platform::TopLevelWindow& window, GameWindowProbe& probe);

}  // namespace gw::app
