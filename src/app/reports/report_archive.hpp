// Where the reports go and how they are kept: the report id of the moment,
// the "reports" folder under the configuration folder, the stored zip
// archive each report is saved as, the marker beside an unsent crash report,
// and the lines of a report's "report.txt".
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/zip.hpp"

namespace gw::app {

// One file of a report archive.
using ReportEntry = ZipEntry;

// An entry holding a text's bytes.
inline ReportEntry text_entry(std::string name, std::string_view text) {
    return ReportEntry{std::move(name), std::vector<std::uint8_t>(text.begin(), text.end())};
}

// A report that was written.
struct SavedReport {
    std::string id;
    std::filesystem::path path;  // the archive
    std::string form_url;        // as the caller gave it: the issue form, empty for a crash report
    bool operator==(const SavedReport&) const = default;
};

// A crash report of an earlier game run, not sent yet.
struct PendingCrashReport {
    std::filesystem::path archive;
    std::string text;  // its marker file's text
    bool operator==(const PendingCrashReport&) const = default;
};

// The moment in UTC as "YYYYMMDD-HHMMSS", for example "20250102-080000", so
// ids sort in time order as plain text. A clock before 1970 counts as
// 1970-01-01 00:00:00.
std::string new_report_id(std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// "reports" in the configuration folder.
std::filesystem::path reports_folder(const std::filesystem::path& config_folder);
// What every report archive's file name begins with, before its id.
inline constexpr std::string_view ARCHIVE_PREFIX = "GlasswingPort-report-";
// "GlasswingPort-report-<id>.zip" in the reports folder.
std::filesystem::path report_archive_path(const std::filesystem::path& config_folder, std::string_view id);
// The archive's path with the extension "pending" in place of "zip".
std::filesystem::path marker_path(const std::filesystem::path& archive);

inline constexpr std::string_view NO_REPORT_FOLDER = "no settings folder for the report";

// Writes the entries, in order, as the archive of `id` in the reports folder
// of `config_folder` (`config_dir`), replacing one of the same id. The
// folder is made readable by the user alone (0700) and so is the archive
// (0600): it holds the player's session and log. The bytes go to a
// temporary beside the archive that is renamed over it, so a full disk never
// leaves a cut archive under the final name. Errors: NO_REPORT_FOLDER,
// "<folder>: <system error>", "<archive>: <system error>".
std::expected<SavedReport, std::string> save_report_archive(const std::optional<std::filesystem::path>& config_folder,
                                                            std::string id, std::vector<ReportEntry> entries,
                                                            std::string form_url);

// Writes the marker of a saved crash report (mode 0600) with `text`; the
// error is "<marker>: <system error>".
std::expected<void, std::string> write_report_marker(const std::filesystem::path& archive, std::string_view text);

// The rest of the first line of a "report.txt" that begins with `key` and
// ": ". Lines end at line feeds, a carriage return before one not included;
// the last needs none.
std::optional<std::string> report_field(std::string_view text, std::string_view key);

// The newest crash report with a marker in the reports folder of
// `config_folder` (`config_dir`): the greatest marker name, since ids sort
// in time order, as its archive's path and the marker's text (empty when the
// marker cannot be read or is not UTF-8). None without a folder, a readable
// reports folder or a marker. Whether the archive exists is not checked.
std::optional<PendingCrashReport> find_pending_crash_report(const std::optional<std::filesystem::path>& config_folder);

// The entries of a report archive's bytes, for the bug-report replay; its
// errors are `read_stored_zip`'s.
inline std::expected<std::vector<ReportEntry>, std::string> read_report_zip(std::span<const std::uint8_t> bytes) {
    return read_stored_zip(bytes);
}

}  // namespace gw::app
