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

}  // namespace gw
