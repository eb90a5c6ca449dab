// Diagnostic lines on the standard error stream. A failed write is ignored:
// stderr may be closed or a relay pipe whose reader is gone, and a log line
// must never end the game.
#pragma once

#include <source_location>
#include <string_view>

namespace gw {

// Writes `line` and a newline to stderr in one write.
void diag_line(std::string_view line);
// Writes `text` as it is (the caller ends its lines).
void diag_text(std::string_view text);

// A failure the program cannot go on from (the window, its surface, the GPU
// device, a broken invariant): the message is "<what>: <cause>" (or `what`
// alone when there is no cause). With a failure handler installed (the crash
// hooks) the handler gets it with the caller's place and reports it; without
// one the message goes to stderr. Either way the process then ends with exit
// code 1, so that the exit handlers run.
[[noreturn]] void fatal_error(std::string_view what, std::string_view cause = {},
                              std::source_location where = std::source_location::current());

// Where fatal errors are reported before the process ends. Installed once,
// at start-up, by the crash hooks.
using FailureHandler = void (*)(std::string_view message, const std::source_location& where);
void set_failure_handler(FailureHandler handler);

}  // namespace gw
