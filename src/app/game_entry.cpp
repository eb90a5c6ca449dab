/*
 * Checks the command line in two stages, the options and then the positional argument, and hands
 * back the first error; on success the parsed values are dropped.
 */
#include "app/game_entry.hpp"

#include "app/command_line.hpp"
#include "core/switches.hpp"
#include "platform/file.hpp"

namespace gw::app {

std::expected<void, Error> game_main(std::span<const std::string> args) {
    const GameArgs game_args(args);
    const std::expected<GameOptions, Error> options = read_game_options(game_args);
    if (!options) return std::unexpected(options.error());
    const std::expected<PositionalChoice, Error> choice =
        resolve_positional(game_args, switch_text("GW_ISO"),
                           [](const std::string& path) { return platform::is_regular_file(path); });
    if (!choice) return std::unexpected(choice.error());
    return {};
}

}  // namespace gw::app
