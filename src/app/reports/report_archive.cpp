/*
 * Stores report archives in the reports folder under the configuration folder and finds the ones
 * still pending. new_report_id turns a time into an id, save_report_archive names the zip after
 * it, and write_report_marker puts a text file with the same stem beside the archive.
 * find_pending_crash_report goes the other way: it picks the newest marker by name and derives the
 * archive's path from it. That works because marker and archive differ in extension alone and
 * because ids sort by time.
 */
#include "app/reports/report_archive.hpp"

#include <algorithm>

#include <fmt/core.h>

#include "core/text.hpp"
#include "platform/folder.hpp"
#include "platform/user_folders.hpp"

namespace gw::app {
namespace {

constexpr std::string_view MARKER_EXTENSION = "pending";

struct CivilDate {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

// The proleptic Gregorian date of a day counted from 1970-01-01, in eras of
// 400 years (146,097 days) that begin on 1 March, so the leap day ends a year.
CivilDate civil_from_days(std::int64_t days) {
    // Day 0 becomes 719,468: era 4, day 135,080 of the era, year 369 of it, day 306 of that year,
    // March month 10, which comes out as 1 January 1970.
    days += 719468;  // from 0000-03-01
    // Rounds down for negative days as well: -1 gives era -1, where plain division would give 0
    // and a negative day of the era.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto day_of_era = static_cast<std::uint32_t>(days - era * 146097);
    // Takes out the leap days so that dividing by 365 yields the year. The last term matters on
    // day 146,096 alone: without it that day would land in year 400 of an era that ends with 399.
    const std::uint32_t year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const std::uint32_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    // Five months from March on have 153 days (31, 30, 31, 30, 31), which makes the month lengths
    // a linear formula.
    const std::uint32_t march_month = (5 * day_of_year + 2) / 153;  // 0 = March
    const unsigned day = day_of_year - (153 * march_month + 2) / 5 + 1;
    const unsigned month = march_month < 10 ? march_month + 3 : march_month - 9;
    // January and February close a year that began in March, so they belong to the next calendar
    // year.
    return {static_cast<std::int64_t>(year_of_era) + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// The path with the text after its file name's last dot replaced; a name
// without a dot gets one. (std::filesystem would count a leading dot as no
// extension at all.)
std::filesystem::path with_extension(const std::filesystem::path& path, std::string_view extension) {
    std::string name = path.filename().string();
    // The last dot counts: "a.b.zip" becomes "a.b.pending".
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    return path.parent_path() / fmt::format("{}.{}", name, extension);
}

bool is_marker_name(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return dot != std::string_view::npos && name.substr(dot + 1) == MARKER_EXTENSION;
}

std::span<const std::uint8_t> text_bytes(std::string_view text) {
    // A view, not a copy; the text must outlive its use.
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

std::string new_report_id(std::chrono::system_clock::time_point now) {
    // A clock before 1970 is clamped to zero, which also keeps the remainder below from being
    // negative. The time is UTC, and two calls within one second give the same id.
    const std::int64_t since_epoch =
        std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count());
    const CivilDate date = civil_from_days(since_epoch / 86400);
    const std::int64_t second = since_epoch % 86400;
    // Fixed widths with leading zeros make the order of names the order of time, which
    // find_pending_crash_report relies on. Second 6400 of a day prints as 014640.
    return fmt::format("{:04}{:02}{:02}-{:02}{:02}{:02}", date.year, date.month, date.day, second / 3600,
                       second / 60 % 60, second % 60);
}

std::filesystem::path reports_folder(const std::filesystem::path& config_folder) { return config_folder / "reports"; }

std::filesystem::path report_archive_path(const std::filesystem::path& config_folder, std::string_view id) {
    return reports_folder(config_folder) / fmt::format("{}{}.zip", ARCHIVE_PREFIX, id);
}

std::filesystem::path marker_path(const std::filesystem::path& archive) {
    return with_extension(archive, MARKER_EXTENSION);
}

std::expected<SavedReport, std::string> save_report_archive(const std::optional<std::filesystem::path>& config_folder,
                                                            std::string id, std::vector<ReportEntry> entries,
                                                            std::string form_url) {
    if (!config_folder) return std::unexpected(std::string(NO_REPORT_FOLDER));
    const std::filesystem::path folder = reports_folder(*config_folder);
    if (auto made = platform::create_private_folder(folder); !made)
        return std::unexpected(fmt::format("{}: {}", folder.string(), made.error().text));
    // Built while id still holds its text; id is moved away in the return.
    const std::filesystem::path archive = report_archive_path(*config_folder, id);
    const std::vector<std::uint8_t> bytes = write_stored_zip(entries);
    entries = {};  // released before the write, as on every other path
    platform::DiskFolder disk(folder, platform::FileAccess::Owner);
    if (auto written = disk.replace(archive.filename().string(), bytes); !written)
        return std::unexpected(fmt::format("{}: {}", archive.string(), written.error().text));
    return SavedReport{std::move(id), archive, std::move(form_url)};
}

std::expected<void, std::string> write_report_marker(const std::filesystem::path& archive, std::string_view text) {
    const std::filesystem::path marker = marker_path(archive);
    platform::DiskFolder disk(marker.parent_path(), platform::FileAccess::Owner);
    if (auto written = disk.replace(marker.filename().string(), text_bytes(text)); !written)
        return std::unexpected(fmt::format("{}: {}", marker.string(), written.error().text));
    return {};
}

std::optional<std::string> report_field(std::string_view text, std::string_view key) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        // The key must fill the line up to ": ", so "id" does not match "id2: 7". The first match
        // wins, and an empty value is returned as an empty string, distinct from no match.
        if (line.starts_with(key) && line.substr(key.size()).starts_with(": "))
            return std::string(line.substr(key.size() + 2));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return std::nullopt;
}

std::optional<PendingCrashReport> find_pending_crash_report(const std::optional<std::filesystem::path>& config_folder) {
    if (!config_folder) return std::nullopt;
    const std::filesystem::path folder = reports_folder(*config_folder);
    const platform::DiskFolder disk(folder);
    const auto names = disk.names();
    if (!names) return std::nullopt;
    std::optional<std::filesystem::path> newest;
    for (const std::string& name : *names) {
        if (!is_marker_name(name)) continue;
        const std::filesystem::path path = folder / name;
        // All candidates share the folder, so comparing paths compares names, and the greatest
        // name has the latest id.
        if (!newest || *newest < path) newest = path;
    }
    if (!newest) return std::nullopt;
    std::string text;
    // A marker that cannot be read or is not valid UTF-8 still yields a report, with empty text.
    // Whether the archive exists is not checked here.
    if (const auto bytes = disk.read(newest->filename().string())) {
        std::string read(bytes->begin(), bytes->end());
        if (utf8_valid(read)) text = std::move(read);
    }
    return PendingCrashReport{with_extension(*newest, "zip"), std::move(text)};
}

}  // namespace gw::app
