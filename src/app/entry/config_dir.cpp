#include "app/entry/config_dir.hpp"

#include <string>

#include "core/switches.hpp"

namespace gw::app {
namespace {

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

}  // namespace gw::app
