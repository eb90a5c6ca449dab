// The desktop's modal message box.
#pragma once

#include <string>

namespace gw::platform {

// Shows an error box with one OK button and no owner window, and blocks until
// it is closed. False when no box could be shown (no display): nothing then
// waits for the user.
bool show_error_message_box(const std::string& caption, const std::string& text);

}  // namespace gw::platform
