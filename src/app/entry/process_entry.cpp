#include "app/entry/process_entry.hpp"

#include <algorithm>
#include <expected>
#include <vector>

#include "app/entry/game_main.hpp"
#include "app/entry/stdio_relay.hpp"
#include "app/launcher/launcher.hpp"
#include "core/diag.hpp"
#include "core/error.hpp"
#include "platform/message_box.hpp"
#include "platform/process.hpp"

namespace gw::app {

// There is no library search path to narrow and no console window to keep
// away from the child here: the system's loader takes only the paths the
// program was linked with, and a child has no window of its own.

bool selects_game_face(std::span<const std::string> args) {
    return std::ranges::any_of(args, [](const std::string& a) { return a == "--game"; });
}

void show_error_box(const std::string& message) { (void)platform::show_error_message_box("GlasswingPort", message); }

int process_entry(int argc, char** argv) {
    // First of all: a write to a pipe whose reader has gone (a closed log
    // reader, a relayed stream) must fail as a write, not end the game.
    platform::ignore_broken_pipes();
    std::vector<std::string> args;
    args.reserve(static_cast<std::size_t>(std::max(argc, 0)));
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] != nullptr ? argv[i] : "");
    const bool game = selects_game_face(args);
    const std::expected<void, Error> result = game ? game_main(production_startup_services(argc, argv)) : launcher_main(args);
    int status = 0;
    if (!result) {
        const std::string message = error_chain_text(result.error());
        diag_line("GlasswingPort: " + message);
        show_error_box(message);
        status = 1;
    }
    // The game face relays its piped streams: their last output, the error
    // line above included, is delivered before the process ends.
    if (game) finish_game_output();
    return status;
}

}  // namespace gw::app
