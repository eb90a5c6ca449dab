#include "app/launcher/launcher_handoff.hpp"

#include <array>
#include <vector>

#include <fmt/core.h>

#include "app/entry/config_dir.hpp"
#include "core/text.hpp"

namespace gw::app {
namespace {

constexpr std::size_t LOG_LINE_CHARACTERS = 140;
// A log larger than this is not read at all: the launcher only wants its
// last line, and a runaway log must not be loaded whole.
constexpr std::uint64_t MAX_TEXT_FILE_BYTES = 64ull << 20;
constexpr std::size_t MAX_CHOSEN_PATH_CHARACTERS = 4096;
constexpr std::string_view PICK_TITLE = "Select your X-9: Glasswing disc image";

// The first `count` characters (code points) of valid UTF-8 text.
std::string_view first_characters(std::string_view text, std::size_t count) {
    std::size_t at = 0;
    for (std::size_t n = 0; n < count && at < text.size(); ++n) at += utf8_decode(text, at).length;
    return text.substr(0, at);
}

}  // namespace

std::expected<platform::ChildProcess, Error> relaunch_as_game(const std::filesystem::path& exe,
                                                             const std::filesystem::path& image,
                                                             const std::optional<std::filesystem::path>& log,
                                                             bool dev, std::span<const std::string> extra) {
    platform::ChildSpec spec;
    // Absolute before the working folder changes, so a relative path still names the same file.
    std::error_code ignored;
    spec.program = std::filesystem::absolute(exe, ignored);
    if (spec.program.empty()) spec.program = exe;
    spec.args.push_back(image.string());
    spec.args.insert(spec.args.end(), extra.begin(), extra.end());
    spec.args.emplace_back("--game");
    if (dev) spec.args.emplace_back("--dev");
    if (exe.has_parent_path()) spec.working_folder = exe.parent_path();
    spec.log = log;
    spec.output = platform::ChildOutput::Null;
    std::expected<platform::ChildProcess, platform::SpawnError> child = platform::spawn_child(spec);
    if (child) return *child;
    if (child.error().kind == platform::SpawnError::Kind::Duplicate) return std::unexpected(Error::from(child.error().io));
    return std::unexpected(Error("The game couldn't start: " + child.error().io.text));
}

std::expected<std::filesystem::path, Error> launcher_path() {
    std::expected<std::filesystem::path, IoError> path = platform::executable_path();
    if (!path) return std::unexpected(Error("can't locate the launcher: " + path.error().text));
    return std::move(*path);
}

std::optional<std::string> read_text_file(const std::filesystem::path& path) {
    const std::optional<std::string> text = read_config_text(path, MAX_TEXT_FILE_BYTES);
    if (!text) return std::nullopt;
    // From the end: a failing game's last words are what explain its end.
    std::string_view rest = *text;
    while (!rest.empty()) {
        const std::size_t start = rest.find_last_of('\n');
        std::string_view line = start == std::string_view::npos ? rest : rest.substr(start + 1);
        rest = start == std::string_view::npos ? std::string_view() : rest.substr(0, start);
        if (line.ends_with('\r')) line.remove_suffix(1);
        line = trim_white_space(line);
        if (!line.empty()) return std::string(first_characters(line, LOG_LINE_CHARACTERS));
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> pick_disc_image(std::optional<std::uint64_t> owner,
                                                     const std::optional<std::filesystem::path>& folder) {
    // The program names are fixed and every value is one argument of its own:
    // no shell ever sees the folder's name.
    platform::ChildSpec spec;
    if (platform::find_program("zenity")) {
        spec.program = "zenity";
        spec.args = {"--file-selection", fmt::format("--title={}", PICK_TITLE),
                     "--file-filter=Disc image (*.iso, *.bin) | *.iso *.bin", "--file-filter=All files | *"};
        if (owner) spec.args.push_back(fmt::format("--attach={}", *owner));
        // A trailing separator opens the folder itself rather than selecting it.
        if (folder) spec.args.push_back("--filename=" + (*folder / "").string());
    } else if (platform::find_program("kdialog")) {
        spec.program = "kdialog";
        if (owner) {
            spec.args.push_back("--attach");
            spec.args.push_back(fmt::format("{}", *owner));
        }
        spec.args.insert(spec.args.end(), {"--title", std::string(PICK_TITLE), "--getopenfilename",
                                           folder ? folder->string() : std::string("."),
                                           "*.iso *.bin|Disc image (*.iso, *.bin)\n*|All files"});
    } else {
        return std::nullopt;
    }
    // Room for the longest path the chooser may give in UTF-8 and its line end.
    const auto run = platform::run_child_capture(spec, MAX_CHOSEN_PATH_CHARACTERS * 4 + 1);
    if (!run || run->exit_code != 0) return std::nullopt;
    std::string_view line = std::string_view(run->output).substr(0, run->output.find('\n'));
    if (!utf8_valid(line)) line = std::string_view();
    line = first_characters(line, MAX_CHOSEN_PATH_CHARACTERS);
    if (line.empty()) return std::nullopt;
    return std::filesystem::path(std::string(line));
}

platform::WindowWalk probe_game_window(const platform::TopLevelWindow& window, GameWindowProbe& probe) {
    if (window.pid != probe.pid || !window.visible) return platform::WindowWalk::Continue;
    const bool area = window.client && window.client->left < window.client->right &&
                      window.client->top < window.client->bottom;
    if (!area || window.title.empty()) return platform::WindowWalk::Continue;
    probe.found = true;
    return platform::WindowWalk::Stop;
}

}  // namespace gw::app
