// What a fatal failure of the game leaves behind: the crash log
// "gw-view-crash.log" in the configuration folder, and a crash report archive
// with a marker beside it that tells the launcher the report was not sent
// yet. The game keeps a short text about the running level current for the
// report; the launcher later opens the issue form for a marked report.
//
// The hooks run on the failing thread while other threads may go on: they
// touch shared state only through reads that never wait.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/crash_hook.hpp"
#include "platform/opener.hpp"

namespace gw::app {

inline constexpr std::string_view CRASH_LOG_NAME = "gw-view-crash.log";

// Replaces the stored crash context when its lock can be taken at once;
// otherwise (held elsewhere, or a failure has begun) the new text is dropped.
void set_crash_context(std::string text);
// A copy of the stored text, or empty when its lock is held; never waits.
std::string read_crash_context();
// From now on stores are dropped: the failure path raises this before it
// reads, so that no thread changes the context under the report.
void poison_crash_context();
// Forgets the context and its poisoning (tests only).
void reset_crash_context();

// Writes the failure's description, a line feed, the stack trace and a line
// feed to the crash log in `folder` (replacing it; a write error is passed
// over), then hands on.
void crash_log_hook(const platform::Failure& failure, const std::filesystem::path& folder,
                    const platform::PreviousHook& previous);

// Saves the crash report archive of the failure in the reports folder of
// `config_folder` (report.txt, the session's entries, crash.txt,
// game-log.txt), writes its marker and prints "[bug-report] crash report
// saved: <path>"; then hands on. Without a folder nothing is written.
void write_game_crash_report(const platform::Failure& failure,
                             const std::optional<std::filesystem::path>& config_folder,
                             const platform::PreviousHook& previous);

// The launcher's send of a marked crash report: opens the issue form filled
// from the marker's text, shows the archive, and deletes the marker. When the
// browser cannot be started its error is returned and the marker stays, so
// the report is offered again.
std::expected<void, std::string> write_crash_report(platform::Opener& opener, const std::filesystem::path& archive,
                                                    std::string_view text);

// The report id in an archive's file name ("GlasswingPort-report-<id>.zip"),
// empty for any other name.
std::string report_id_of_archive(const std::filesystem::path& archive);

}  // namespace gw::app
