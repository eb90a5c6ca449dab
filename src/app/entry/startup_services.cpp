#include "app/entry/startup_services.hpp"

#include <fmt/core.h>

#include "app/app.hpp"
#include "app/entry/config_dir.hpp"
#include "app/load/loaded_level.hpp"
#include "app/reports/crash_report.hpp"
#include "formats/disc/iso9660.hpp"
#include "platform/crash_hook.hpp"
#include "platform/folder.hpp"
#include "ui/movie_source.hpp"

namespace gw::app {
void install_crash_hooks() {
    // A fault the program did not raise gets the crash log alone, at a path
    // fixed now: its handler may not allocate.
    platform::install_signal_crash_log(ensure_config_dir() / CRASH_LOG_NAME);
    platform::install_failure_hook([](const platform::Failure& failure, const platform::PreviousHook& previous) {
        crash_log_hook(failure, ensure_config_dir(), previous);
    });
    platform::install_failure_hook([](const platform::Failure& failure, const platform::PreviousHook& previous) {
        write_game_crash_report(failure, config_dir(), previous);
    });
}

std::expected<void, Error> movie_probe(const std::filesystem::path& image, std::string_view movie, std::uint32_t frame,
                                       const std::filesystem::path& shot) {
    auto opened = IsoImage::open(image);
    if (!opened) return std::unexpected(Error::from(opened.error()));
    // The picture replaces any file at the path whole: a temporary beside it
    // is renamed over it, so a failed write leaves no half of a file.
    platform::DiskFolder folder(shot.has_parent_path() ? shot.parent_path() : std::filesystem::path("."));
    return ui::movie_probe(*opened, movie, frame, shot, folder);
}

std::expected<Replay, Error> start_recording(App& app, std::string_view file, std::string_view level_file,
                                             const std::optional<std::string>& scenario, bool dev) {
    if (!app.scene) return std::unexpected(Error(std::string(NO_SIM_TO_RECORD)));
    std::optional<ReplayOptions> options;
    if (app.scene->scene.sim) options = replay_options_of(app.scene->options);
    return Replay::start_recording(*app.scene, file, level_file, scenario, dev, options);
}

std::string start_animations_text(const LoadedLevel& level, std::optional<std::uint64_t> sequence) {
    return level.scene.start_animations(sequence.has_value(), sequence.value_or(0));
}

}  // namespace gw::app
