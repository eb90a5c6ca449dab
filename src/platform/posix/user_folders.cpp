/*
 * Derives the user's cache folder from the environment and creates folder chains whose new members
 * only the owner can enter.
 */
#include "platform/user_folders.hpp"

#include <cerrno>
#include <sys/stat.h>

#include "core/switches.hpp"

namespace gw::platform {
namespace {

std::optional<std::filesystem::path> absolute_from(const char* variable) {
    const std::optional<std::string> value = switch_text(variable);
    if (!value || value->empty()) return std::nullopt;
    std::filesystem::path path(*value);
    // A relative value counts as unset, so the result never depends on the working folder.
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

}  // namespace

std::optional<std::filesystem::path> user_cache_folder() {
    if (auto base = absolute_from("XDG_CACHE_HOME")) return *base / "GlasswingPort";
    if (auto home = absolute_from("HOME")) return *home / ".cache" / "GlasswingPort";
    return std::nullopt;
}

std::expected<void, IoError> create_private_folder(const std::filesystem::path& folder) {
    // Parents first: each mkdir then finds its parent in place.
    std::filesystem::path at;
    for (const std::filesystem::path& part : folder) {
        at /= part;
        // For /a/b this tries /, /a and /a/b. Folders already there pass as EEXIST and keep their
        // own mode; 0700 applies only to new ones.
        if (::mkdir(at.c_str(), 0700) == 0 || errno == EEXIST) continue;
        return std::unexpected(IoError::from_errno(errno));
    }
    struct stat st{};
    if (::stat(folder.c_str(), &st) != 0) return std::unexpected(IoError::from_errno(errno));
    // EEXIST is also what mkdir gives for a plain file, so the last path must prove to be a
    // folder.
    if (!S_ISDIR(st.st_mode)) return std::unexpected(IoError::from_errno(ENOTDIR));
    return {};
}

}  // namespace gw::platform
