// Diagnostic lines on the standard error stream. A failed write is ignored:
// stderr may be closed or a relay pipe whose reader is gone, and a log line
// must never end the game.
#pragma once

#include <string_view>

namespace gw {

// Writes `line` and a newline to stderr in one write.
void diag_line(std::string_view line);
// Writes `text` as it is (the caller ends its lines).
void diag_text(std::string_view text);

// A failure the program cannot start without (the window, its surface, the
// GPU device): writes "<what>: <cause>" (or `what` alone when there is no
// cause) and ends the process with exit code 1, so that the exit handlers run.
[[noreturn]] void fatal_error(std::string_view what, std::string_view cause = {});

}  // namespace gw
