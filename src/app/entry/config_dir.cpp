/*
 * Picks the settings folder from the environment, and reads or replaces small text files given by
 * path. Finding the folder touches no disk; a second call also creates it. A failed read comes
 * back as no value, while a failed replacement comes back as text for the caller to show.
 */
#include "app/entry/config_dir.hpp"

#include <span>
#include <string>
#include <system_error>

#include <fmt/core.h>

#include "core/switches.hpp"
#include "core/text.hpp"
#include "platform/file.hpp"
#include "platform/folder.hpp"

namespace gw::app {
namespace {

// Without this check an empty HOME would give the relative path `.config/GlasswingPort`.
std::optional<std::string> non_empty_text(const char* name) {
    std::optional<std::string> value = switch_text(name);
    if (value && value->empty()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::filesystem::path> config_dir() {
    if (const auto own = non_empty_text("GW_CONFIG_DIR")) return std::filesystem::path(*own);
    if (const auto xdg = non_empty_text("XDG_CONFIG_HOME")) return std::filesystem::path(*xdg) / "GlasswingPort";
    if (const auto home = non_empty_text("HOME")) return std::filesystem::path(*home) / ".config" / "GlasswingPort";
    return std::nullopt;
}

std::filesystem::path ensure_config_dir() {
    const std::optional<std::filesystem::path> folder = config_dir();
    if (!folder) return ".";
    std::error_code ignored;
    std::filesystem::create_directories(*folder, ignored);
    return *folder;
}

std::optional<std::string> read_config_text(const std::filesystem::path& path, std::uint64_t max_bytes) {
    auto file = platform::ReadFile::open(path);
    if (!file) return std::nullopt;
    // The size is checked before the buffer is made, so an oversized file costs no memory.
    const auto size = file->size();
    if (!size || *size > max_bytes) return std::nullopt;
    std::string text(static_cast<std::size_t>(*size), '\0');
    const auto read = file->read_some_at(0, std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size()));
    if (!read) return std::nullopt;
    // The read may return fewer bytes than the size promised; the cut drops the zero bytes left at
    // the end.
    text.resize(*read);
    if (!utf8_valid(text)) return std::nullopt;
    return text;
}

std::expected<void, std::string> replace_config_file(const std::filesystem::path& path, std::string_view text,
                                                     std::string_view what) {
    const std::filesystem::path folder = path.parent_path();
    // A bare name such as "a.txt" has an empty parent and is refused here, not written to the
    // current folder.
    if (folder.empty() || !path.has_filename())
        return std::unexpected(fmt::format("{} path {} has no parent", what, path.string()));
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return std::unexpected(fmt::format("{} dir {}: {}", what, folder.string(), ec.message()));
    platform::DiskFolder disk(folder);
    // `disk` already stands for the folder, so only the file name is passed.
    const auto written = disk.replace(path.filename().string(),
                                      std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    if (!written) return std::unexpected(fmt::format("{} write {}: {}", what, path.string(), written.error().text));
    return {};
}

}  // namespace gw::app
