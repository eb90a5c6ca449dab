/*
 * Saves what is known about a failure and, in a separate call, opens a prefilled issue form for
 * it. The running game keeps one shared context text current; the crash writer freezes it, reads
 * it and packs it with the session, trace and log into an archive that gets a marker. Both failure
 * handlers swallow their own exceptions and then call the previous hook, so the chain goes on.
 */
#include "app/reports/crash_report.hpp"

#include <atomic>
#include <fstream>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "app/reports/issue_form.hpp"
#include "app/reports/report_archive.hpp"
#include "app/reports/report_texts.hpp"
#include "app/reports/session_recording.hpp"
#include "core/diag.hpp"
#include "core/text.hpp"

namespace gw::app {
namespace {

constexpr std::size_t TITLE_CHARACTERS = 90;

struct CrashContext {
    std::mutex lock;
    std::string text;
    // Atomic and set without the lock, so a failing thread can freeze the text even while another
    // one holds the mutex.
    std::atomic<bool> poisoned{false};
};
CrashContext& crash_context() {
    static CrashContext* c = new CrashContext;  // never freed: a failure may come during static destruction
    return *c;
}

// The marker's first line, without a carriage return before its line feed.
std::string_view first_line(std::string_view text) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) return text;
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

}  // namespace

void set_crash_context(std::string text) {
    CrashContext& c = crash_context();
    if (c.poisoned.load()) return;
    // Gives up rather than waits: a text that finds the lock held is dropped. The flag is read
    // again under the lock, as poisoning may fall between the first test and here.
    const std::unique_lock lock(c.lock, std::try_to_lock);
    if (!lock.owns_lock() || c.poisoned.load()) return;
    c.text = std::move(text);
}

void poison_crash_context() { crash_context().poisoned.store(true); }

std::string read_crash_context() {
    CrashContext& c = crash_context();
    const std::unique_lock lock(c.lock, std::try_to_lock);
    // A crash report must not hang on a lock that a stopped thread may hold, so it goes on with an
    // empty context.
    if (!lock.owns_lock()) return {};
    return c.text;
}

// Waits for the lock, unlike the two functions above, and lifts the poison so that new texts are
// taken again.
void reset_crash_context() {
    CrashContext& c = crash_context();
    const std::lock_guard lock(c.lock);
    c.text.clear();
    c.poisoned.store(false);
}

void crash_log_hook(const platform::Failure& failure, const std::filesystem::path& folder,
                    const platform::PreviousHook& previous) {
    try {
        const std::string trace = platform::capture_stack_trace();
        const std::string text = failure.describe() + "\n" + trace + "\n";
        std::ofstream out(folder / CRASH_LOG_NAME, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    } catch (...) {
        // The log is lost; the report before it and the default report after it still run.
    }
    // Outside the try block, so it runs whether or not the log was written, and its own exceptions
    // are not swallowed.
    previous(failure);
}

void write_game_crash_report(const platform::Failure& failure,
                             const std::optional<std::filesystem::path>& config_folder,
                             const platform::PreviousHook& previous) {
    try {
        const std::string trace = platform::capture_stack_trace();
        std::string id = new_report_id();
        // Comes before the read, so that later calls of set_crash_context leave the text as it was
        // at the failure.
        poison_crash_context();
        const std::string context = read_crash_context();
        SessionSummary session = session_summary();
        const std::string report =
            fmt::format("kind: crash\nreport_id: {}\nversion: {}\nos: {}\ngpu: {}\n{}\n{}\n", id, version_text(),
                        os_version_text(), gpu_adapter_text().value_or("(not yet chosen)"), session.line, context);
        const std::string description = failure.describe();

        std::vector<ReportEntry> entries;
        entries.push_back(text_entry("report.txt", scrub_user_names(report)));
        for (ReportEntry& e : session.entries) entries.push_back(std::move(e));
        entries.push_back(text_entry("crash.txt", scrub_user_names(description + "\n\n" + trace)));
        if (std::optional<std::string> log = log_tail(config_folder, REPORT_LOG_LINES))
            entries.push_back(text_entry("game-log.txt", *log));

        const std::expected<SavedReport, std::string> saved =
            save_report_archive(config_folder, std::move(id), std::move(entries), {});
        // The marker is derived from the archive's path, so it is written only for an archive that
        // was saved.
        if (saved) {
            (void)write_report_marker(saved->path, scrub_user_names(description));
            diag_text(fmt::format("[bug-report] crash report saved: {}\n", saved->path.string()));
        }
    } catch (...) {
        // Whatever was not written is lost; the crash log still gets its turn.
    }
    previous(failure);
}

// Recovers the id that follows the prefix in the file name. A name that is not valid UTF-8, is too
// short or has another prefix gives an empty id.
std::string report_id_of_archive(const std::filesystem::path& archive) {
    const std::string stem = archive.stem().string();
    if (!utf8_valid(stem) || stem.size() <= 20 || !stem.starts_with(ARCHIVE_PREFIX)) return {};
    return stem.substr(ARCHIVE_PREFIX.size());
}

std::expected<void, std::string> write_crash_report(platform::Opener& opener, const std::filesystem::path& archive,
                                                    std::string_view text) {
    // Only the first line goes into the title, cut to 90 characters; the form's body carries the
    // whole text.
    const std::string title = fmt::format("[Crash] {}", first_characters(first_line(text), TITLE_CHARACTERS));
    const std::vector<FormField> fields{
        {"version", version_text()},
        {"report_id", report_id_of_archive(archive)},
        {"what_happened", fmt::format("The game crashed.\n\n{}\n\n(What were you doing just before?)", text)},
        {"details", fmt::format("{}\n{}", os_version_text(), gpu_adapter_text().value_or(""))},
    };
    const std::string address = issue_form_url(title, fields);
    // Returns before the marker is removed, so a form that did not open leaves the marker in
    // place.
    if (std::expected<void, std::string> opened = open_url_in_browser(opener, address); !opened)
        return std::unexpected(std::move(opened.error()));
    reveal_in_file_manager(opener, archive);
    // The form is open by now, so a marker that cannot be deleted is not reported as a failure.
    std::error_code ignored;
    std::filesystem::remove(marker_path(archive), ignored);
    return {};
}

}  // namespace gw::app
