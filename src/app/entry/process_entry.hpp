// The one executable's two faces: the game when any argument is `--game`,
// the launcher otherwise; a failure of either becomes one line on standard
// error, one message box and exit code 1.
#pragma once

#include <span>
#include <string>

namespace gw::app {

// True when an argument, the program path included, is exactly `--game`.
bool selects_game_face(std::span<const std::string> args);

// Shows `message` in the program's error box (captioned "GlasswingPort");
// returns at once when no box can be shown.
void show_error_box(const std::string& message);

// Runs the face the arguments select and gives the process's exit code.
int process_entry(int argc, char** argv);

}  // namespace gw::app
