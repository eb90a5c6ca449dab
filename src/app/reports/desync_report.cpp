#include "app/reports/desync_report.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "app/app.hpp"
#include "app/reports/issue_form.hpp"
#include "app/reports/report_texts.hpp"
#include "core/diag.hpp"
#include "game/mp/mp_state.hpp"
#include "game/sim/sim.hpp"

namespace gw::app {
namespace {

std::string desync_notice(std::uint32_t tick, std::string_view middle) {
    return fmt::format("State desync at tick {}\n{}\nReturning to the lobby", tick, middle);
}

void tell(App& app, std::uint32_t tick, const std::string& line) {
    diag_text(fmt::format("[net] {}\n", line));
    app.show_net_notice(desync_notice(tick, line));
}

DesyncParts gather_parts(const App& app, std::uint32_t tick, const net::ComponentHashMessage& peer) {
    DesyncParts parts;
    // The settings as the session holds them, with the seed of the match being played.
    const net::MatchRecord summary = app.match_session ? app.match_session->borrow()->match_summary() : net::MatchRecord{};
    const sim::Sim* sim = app.scene && app.scene->scene.sim ? &*app.scene->scene.sim : nullptr;
    const std::uint32_t seed = sim && sim->mp ? sim->mp->setup.match_seed : 0;
    parts.match_settings = app.reports.chain->write_match_settings_record(summary, seed);
    if (app.handover_record) parts.run_log = app.handover_record->run_log;
    parts.hash_history = app.reports.chain->append_hash_history(app.hash_history);
    const auto local = std::ranges::find(app.hash_history, tick, &HashEntry::tick);
    if (local != app.hash_history.end()) parts.local_components = net::ComponentHashMessage{local->tick, local->hashes};
    parts.peer_components = peer;
    return parts;
}

std::optional<std::string> report_id_of(std::span<const ReportFile> files) {
    const auto txt = std::ranges::find(files, std::string("report.txt"), &ReportFile::name);
    if (txt == files.end()) return std::nullopt;
    return report_id_from(std::string_view(reinterpret_cast<const char*>(txt->bytes.data()), txt->bytes.size()));
}

}  // namespace

std::optional<std::string> report_id_from(std::string_view report_txt) {
    constexpr std::string_view KEY = "report_id: ";
    while (!report_txt.empty()) {
        const std::size_t end = report_txt.find('\n');
        std::string_view line = report_txt.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.starts_with(KEY)) return std::string(line.substr(KEY.size()));
        if (end == std::string_view::npos) break;
        report_txt.remove_prefix(end + 1);
    }
    return std::nullopt;
}

void desync_step(App& app) {
    if (!app.desync_wait) return;
    const DesyncWait wait = *app.desync_wait;
    if (app.peer_components) {
        const net::ComponentHashMessage peer = *std::exchange(app.peer_components, std::nullopt);
        if (peer.tick == wait.tick) {
            app.desync_wait.reset();
            if (app.scene && app.scene->scene.sim && app.scene->scene.sim->mp) write_desync_report(app, wait.tick, peer);
            return;
        }
        // Components of another tick are not the ones waited for.
    }
    if (app.monotonic_clock() - wait.since > DESYNC_EXCHANGE_LIMIT) {
        // Once told, the wait is over: the notice is not repeated every frame.
        app.desync_wait.reset();
        diag_text(fmt::format("[net] desync at tick {}: the component exchange did not complete in 3 s\n", wait.tick));
        app.show_net_notice(desync_notice(wait.tick, "(the component exchange did not complete)"));
    }
}

void write_desync_report(App& app, std::uint32_t tick, const net::ComponentHashMessage& peer) {
    ReportChain& chain = *app.reports.chain;
    const DesyncParts parts = gather_parts(app, tick, peer);
    const std::expected<std::vector<ReportFile>, std::string> files = chain.write_desync_report(app.level_id, parts);
    if (!files) {
        app.show_net_notice(desync_notice(tick, fmt::format("({})", files.error())));
        return;
    }
    const std::optional<std::string> report_id = report_id_of(*files);
    // Every text that leaves the machine goes through the scrub, not only the details.
    const std::string description = scrub_user_names(chain.desync_message(tick, parts));
    const std::string title = scrub_user_names(fmt::format("[Desync] {:08x}: {}", app.level_id, description));
    const std::string what_happened =
        scrub_user_names(fmt::format("The match desynced.\n\n{}\n\n(What were you doing just before?)", description));
    const std::string details = scrub_user_names(fmt::format("{}\n{}", description, os_version_text()));
    const std::vector<FormField> fields{
        {"version", scrub_user_names(version_text())},
        {"report_id", scrub_user_names(report_id.value_or(std::string()))},
        {"what_happened", what_happened},
        {"details", details},
    };
    const std::string form = issue_form_url(title, fields);

    std::string line;
    const std::expected<std::filesystem::path, std::string> saved = chain.save_report_archive(report_id, *files, form);
    if (!saved) {
        line = fmt::format("{} \u2014 the report failed: {}", description, saved.error());
    } else {
        app.set_mouse_captured(false);
        const std::expected<void, std::string> browser = open_url_in_browser(*app.opener, form);
        // The folder is shown whether or not the browser opened.
        reveal_in_file_manager(*app.opener, *saved);
        line = browser ? fmt::format("{} \u2014 report {} saved: {} (finish it in the browser and drag the zip in)",
                                     description, report_id.value_or(std::string()), saved->string())
                       : fmt::format("{} \u2014 report saved: {} (the browser didn't open: {})", description,
                                     saved->string(), browser.error());
    }
    tell(app, tick, line);
}

}  // namespace gw::app
