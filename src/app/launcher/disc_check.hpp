// The launcher's check of a disc image: the one supported disc, identified
// for a disc on the command line, a remembered one, one chosen in the dialog
// and one dropped on the window.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "app/launcher/launcher_state.hpp"

namespace gw::app {

// The image as a checked disc, or the one sentence that says why it is not
// usable (the identification's own text, shown as the page's message).
std::expected<CheckedDisc, std::string> check_disc(const std::filesystem::path& path);

}  // namespace gw::app
