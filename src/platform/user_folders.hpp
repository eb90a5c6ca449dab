// Per-user folders of the desktop: where a user's own caches live, away from
// the shared temporary folder that every account can write to.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>

#include "core/io_error.hpp"

namespace gw::platform {

// "$XDG_CACHE_HOME/GlasswingPort", else "$HOME/.cache/GlasswingPort". None
// when neither variable gives an absolute path in valid UTF-8: a relative or
// empty value would put the cache wherever the process happens to run.
std::optional<std::filesystem::path> user_cache_folder();

// Creates the folder and every missing ancestor readable by the user alone
// (mode 0700). Folders that exist already are left as they are.
std::expected<void, IoError> create_private_folder(const std::filesystem::path& folder);

}  // namespace gw::platform
