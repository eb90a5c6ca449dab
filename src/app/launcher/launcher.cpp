#include "app/launcher/launcher.hpp"

#include <fmt/format.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "app/entry/config_dir.hpp"
#include "app/launcher/disc_check.hpp"
#include "app/launcher/launcher_handoff.hpp"
#include "app/launcher/launcher_settings.hpp"
#include "app/launcher/notices.hpp"
#include "app/launcher/state_picture.hpp"
#include "app/launcher/text.hpp"
#include "app/launcher/update_install.hpp"
#include "app/launcher/update_thread.hpp"
#include "platform/thread.hpp"

namespace gw::app {
namespace {

// How often the launcher looks at the update thread's messages while it waits
// for the final one: the pace of the launcher's frames.
constexpr std::chrono::milliseconds UPDATE_POLL{16};

// The chores of the launcher's own folder: the notices file, the game copy an
// older version left there, and the clean-up of the previous update's files.
void tend_own_folder() {
    const std::optional<std::filesystem::path> folder = exe_dir();
    if (!folder) return;
    write_notices_file();
    std::error_code ignored;
    std::filesystem::remove(*folder / "glasswingport-game", ignored);
    (void)platform::spawn_detached("", [dir = *folder, name = own_exe_name()]() mutable {
        cleanup_thread_main(std::move(dir), std::move(name));
    });
}

// The new version in place at `exe`: this launcher starts it with its own
// arguments. The path is the one found at start: the running executable's own
// path now names its ".old" copy.
std::expected<void, IoError> restart_launcher(const std::filesystem::path& exe, std::span<const std::string> args) {
    platform::ChildSpec spec;
    spec.program = exe;
    spec.args.assign(args.begin() + (args.empty() ? 0 : 1), args.end());
    spec.output = platform::ChildOutput::Inherit;
    const std::expected<platform::ChildProcess, platform::SpawnError> child = platform::spawn_child(spec);
    if (!child) return std::unexpected(child.error().io);
    return {};
}

}  // namespace

std::expected<void, Error> launcher_main(std::span<const std::string> args) {
    const std::span<const std::string> options = args.subspan(args.empty() ? 0 : 1);
    if (const std::optional<std::string> shot = option_value(options, "--shot"))
        return write_state_picture(options, *shot, system_font_roots());
    // The disc image is the first argument that is not an option; the other
    // such arguments (a level) follow it to the game.
    std::optional<std::string> image;
    std::vector<std::string> rest;
    for (const std::string& a : args.subspan(args.empty() ? 0 : 1)) {
        if (a.starts_with("--")) continue;
        if (!image) image = a;
        else rest.push_back(a);
    }
    if (!image) return std::unexpected(Error("no disc image given (glasswingport IMAGE [LEVEL])"));
    // The game runs in the executable's folder, so a path relative to the
    // launcher's folder must be made absolute here to name the same file there.
    if (!image->empty()) {
        std::error_code failed;
        std::filesystem::path full = std::filesystem::absolute(*image, failed);
        if (failed)
            return std::unexpected(Error(fmt::format("can't resolve the disc image {}: {}", *image, failed.message())));
        image = std::move(full).string();
    }
    std::expected<std::filesystem::path, Error> exe = launcher_path();
    if (!exe) return std::unexpected(exe.error());
    tend_own_folder();
    LauncherState state;
    std::optional<platform::Receiver<UpdateMsg>> updates = start_update_thread(state);
    const std::optional<std::filesystem::path> folder = config_dir();
    std::optional<std::filesystem::path> log, settings_file;
    if (folder) {
        log = *folder / "gw-view.log";
        settings_file = *folder / "launcher.toml";
    }
    // A disc that passes the check is remembered for the next start (a save
    // that fails changes nothing here); one that does not still goes to the
    // game, which says what it cannot read.
    if (check_disc(*image)) (void)remember_disc(*image, settings_file);
    const bool dev = settings_file && load_launcher_settings(*settings_file).dev;
    // The game starts once the update thread has said its last word: an
    // installed update starts the new launcher in this one's place.
    while (updates) {
        if (apply_update_messages(state, updates)) {
            const std::expected<void, IoError> restarted = restart_launcher(*exe, args);
            if (restarted) return {};
            state.status = fmt::format("Updated \u2014 restart the launcher to use it ({}).", restarted.error().text);
            break;
        }
        if (updates) std::this_thread::sleep_for(UPDATE_POLL);
    }
    std::expected<platform::ChildProcess, Error> child = relaunch_as_game(*exe, *image, log, dev, rest);
    if (!child) return std::unexpected(child.error());
    const std::expected<int, IoError> code = child->wait();
    if (!code) return std::unexpected(Error::from(code.error()));
    if (*code == 0) return {};
    Error ended(fmt::format("the game ended with exit code {}", *code));
    if (log)
        if (std::optional<std::string> line = read_text_file(*log)) ended.with_cause(std::move(*line));
    return std::unexpected(std::move(ended));
}

}  // namespace gw::app
