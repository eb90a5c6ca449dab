// The game's piped standard streams, relayed so that a reader that goes away
// (a closed log viewer, `| head`) never stops or blocks the game.
#pragma once

namespace gw::app {

enum class Stream { Out, Err };

// Relays the stream when it is a pipe; true when a "stdio-relay" thread now
// copies it. The game entry calls it for standard output, then standard
// error, first of all, and goes on whatever it answers.
bool relay_std_handle(Stream stream);

// Delivers what the game wrote to its relayed streams before the process
// ends: without it the relay thread dies with the process, and up to a
// pipe's worth of the last output (the closing lines of a run) is lost.
// Waits for the relays at most two seconds; afterwards the streams write to
// the null device.
void finish_game_output();

}  // namespace gw::app
