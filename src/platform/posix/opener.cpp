#include "platform/opener.hpp"

#include <cstdlib>
#include <string_view>
#include <thread>

#include "platform/process.hpp"

namespace gw::platform {
namespace {

bool named(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

std::expected<void, std::string> run_opener(const std::string& argument) {
    if (!display_available()) return std::unexpected(std::string(NO_DISPLAY_ERROR));
    ChildSpec spec;
    spec.program = "xdg-open";
    spec.args = {argument};
    spec.output = ChildOutput::Null;
    std::expected<ChildProcess, SpawnError> child = spawn_child(spec);
    if (!child) return std::unexpected("xdg-open: " + child.error().io.text);
    // The opener hands the address to the desktop and ends; it is reaped off
    // the caller's thread so that no finished child lingers as a zombie.
    std::thread([c = *child]() mutable { (void)c.wait(); }).detach();
    return {};
}

}  // namespace

bool display_available() { return named("DISPLAY") || named("WAYLAND_DISPLAY"); }

std::expected<void, std::string> DesktopOpener::open_url(const std::string& url) {
    if (!std::string_view(url).starts_with("https://")) return std::unexpected(std::string(NOT_HTTPS_ERROR));
    return run_opener(url);
}

std::expected<void, std::string> DesktopOpener::reveal(const std::filesystem::path& file) {
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    return run_opener(folder.string());
}

}  // namespace gw::platform
