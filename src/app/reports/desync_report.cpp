/*
 * Brings an unrepaired desync to its end: builds and saves the report, opens the issue form and
 * returns the player to the lobby with a notice. The state is shared through app.desync, where
 * `unrepaired_since` starts the wait for the checker's result and `told` holds the notice once the
 * outcome is known. desync_step, run each frame, moves from the first to the second and then
 * leaves the match. desync_peer_gone starts the same wait early, and desync_lobby_notice supplies
 * the text when the return has another cause. Taking the result out of the check before filing
 * keeps one result from being filed twice.
 */
#include "app/reports/desync_report.hpp"

#include <utility>

#include <fmt/format.h>

#include "app/app.hpp"
#include "app/reports/issue_form.hpp"
#include "app/reports/report_texts.hpp"
#include "core/diag.hpp"
#include "game/sim/sim.hpp"
#include "net/debrief_report.hpp"
#include "net/match_settings.hpp"

namespace gw::app {
namespace {

// Paired by index with the sizes handed to world_items_line, so the order must be that of
// sim::world_item_counts.
constexpr std::array<std::string_view, sim::WORLD_LISTS> WORLD_LIST_NAMES{
    "pickups", "doors", "triggers", "channels", "destroy", "breaks", "ss", "hurts"};

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

std::string desync_notice(std::uint32_t tick, std::string_view middle) {
    return fmt::format("State desync at tick {}\n{}\nReturning to the lobby", tick, middle);
}

// The seed after the settings block, when the record is one.
std::uint32_t record_seed(std::span<const std::uint8_t> record) {
    // A record that does not decode gives 0, which in the report looks the same as a real seed of
    // 0.
    const std::optional<net::AcceptedSettings> read = net::read_match_settings_record(record);
    return read ? read->seed : 0;
}

// The match's settings record as the session started the match; empty when
// the session holds no match it can decode.
std::vector<std::uint8_t> match_settings_record(const App& app) {
    if (!app.match_session) return {};
    const std::optional<MatchStart> start = app.match_session->borrow()->match_start();
    if (!start) return {};
    const auto record = net::write_match_settings_record(net::match_settings_from_start(*start), start->match_seed);
    return {record.begin(), record.end()};
}

MatchLog session_match_log(const App& app) {
    if (!app.match_session) return {};
    net::RunLog log = app.match_session->borrow()->run_log();
    return MatchLog{log.first_tick, std::move(log.rows)};
}

// Setting `told` closes the examination: desync_step files nothing more and desync_stands turns
// false. The time taken here starts the wait for the peer.
void tell_desync(App& app, std::string notice) {
    app.desync.told = ToldDesync{std::move(notice), app.monotonic_clock()};
}

// Whether a peer is still connected to the match: a host's joiner, a
// joiner's host (until the host's leave arrives as its event).
bool peer_waits(const App& app) {
    // Without a session nobody can be waiting, so a told desync returns to the lobby at once.
    if (!app.match_session) return false;
    const auto session = app.match_session->borrow();
    return !session->has_left() && !net::connected_slots(*session, 0, net::SLOT_COUNT).empty();
}

// A desync this machine has not told of whose last mismatch is recent.
bool desync_stands(const App& app) {
    // When this holds, `pending_tick` is set, and desync_lobby_notice relies on that when it
    // dereferences it.
    const DesyncCheck& c = app.desync;
    return c.pending_tick && !c.told && c.last_mismatch &&
           app.monotonic_clock() - *c.last_mismatch <= DESYNC_PEER_WAIT;
}

}  // namespace

std::string desync_component_table(const ComponentValues& local, const ComponentValues& peer) {
    std::string text = "component                    local             peer\n";
    bool marked = false;
    for (std::size_t c = 0; c < sim::COMPONENT_COUNT; ++c) {
        const bool first = !marked && local[c] != peer[c];
        marked = marked || first;
        fmt::format_to(std::back_inserter(text), "{:<12} {:016x} {:016x}{}\n", sim::COMPONENT_NAMES[c], local[c],
                       peer[c], first ? "  <-- first diverging" : "");
    }
    return text;
}

std::string world_items_line(const std::array<std::size_t, sim::WORLD_LISTS>& sizes) {
    std::string text = "world items:";
    std::size_t from = 0;
    for (std::size_t i = 0; i < sim::WORLD_LISTS; ++i) {
        // Each range ends before its upper number, which is also the start of the next list. Sizes
        // 3, 2, 0 print "pickups 0..3, doors 3..5, triggers 5..5", so index 4 falls to the doors
        // and an empty list shows two equal numbers.
        const std::size_t to = from + sizes[i];
        fmt::format_to(std::back_inserter(text), "{} {} {}..{}", i == 0 ? "" : ",", WORLD_LIST_NAMES[i], from, to);
        from = to;
    }
    text += '\n';
    return text;
}

DesyncReport write_desync_report(const DesyncResult& result, std::uint32_t level_id, std::string history_text,
                                 const MatchLog& match_log, const std::array<std::size_t, sim::WORLD_LISTS>& world_sizes,
                                 std::span<const std::uint8_t> settings_record, std::chrono::system_clock::time_point now) {
    std::string id = new_report_id(now);
    // The item is optional in the result, so its absence is spelled out instead of leaving the
    // line empty.
    const std::string item = result.item ? fmt::format("{}", *result.item) : std::string("(the fold, no item)");
    const std::string report = fmt::format(
        "kind: desync\nreport_id: {}\nversion: {}\nos: {}\nlevel: {:08x}\nseed: {:#x}\ndesync_tick: {}\n"
        "first_component: {}\nfirst_item: {}\ncombined_local: {:016x}\ncombined_peer: {:016x}\n"
        "protocol: gw-net 8 (PT_HASHCOMPS/PT_HASHDETAIL)\n"
        "replay: gw-view --bug-replay <this zip>  (replays match-log.bin and names the first tick/component that "
        "differs from hash-history.txt)\n{}\n",
        id, version_text(), os_version_text(), level_id, record_seed(settings_record), result.tick,
        sim::COMPONENT_NAMES.at(result.component), item, combined_hash(result.local), combined_hash(result.peer),
        world_items_line(world_sizes));
    std::vector<ReportEntry> entries;
    entries.push_back({"report.txt", bytes_of(scrub_user_names(report))});
    entries.push_back({"components.txt", bytes_of(desync_component_table(result.local, result.peer))});
    entries.push_back({"hash-history.txt", bytes_of(history_text)});
    entries.push_back({"match-settings.bin", {settings_record.begin(), settings_record.end()}});
    entries.push_back({"match-log.bin", encode_match_log(match_log.first_tick, match_log.rows)});
    // The id is moved last because the report text above still reads it; the same id thus stands
    // in report.txt and goes back to the caller for the form and the archive.
    return DesyncReport{std::move(id), std::move(entries)};
}

void desync_step(App& app) {
    DesyncCheck& c = app.desync;
    if (!c.told && c.pending_tick && c.unrepaired_since) {
        const std::uint32_t tick = *c.pending_tick;
        // A result for another tick than the pending one is not filed; the wait then goes on until
        // the time limit.
        if (c.result && c.result->tick == tick) {
            // The result is moved into a local and the check emptied first, so filing works on its
            // own copy and a later frame finds nothing left to file.
            const DesyncResult result = *std::exchange(c.result, std::nullopt);
            c.unrepaired_since.reset();
            file_desync_report(app, result);
        } else if (app.monotonic_clock() - *c.unrepaired_since > DESYNC_EXCHANGE_LIMIT) {
            // Once told, the wait is over: the notice is not repeated every frame.
            c.unrepaired_since.reset();
            diag_text(fmt::format("[net] desync at tick {}: the component exchange did not complete in 3 s\n", tick));
            tell_desync(app, desync_notice(tick, "(the component exchange did not complete)"));
        }
    }
    // Runs in the same frame as the filing above, so with no peer left the return follows
    // immediately. `told` is emptied before return_to_lobby is entered, while the temporary keeps
    // the notice alive until the statement ends.
    if (c.told && (!peer_waits(app) || app.monotonic_clock() - c.told->at > DESYNC_PEER_WAIT))
        app.return_to_lobby(std::exchange(c.told, std::nullopt)->notice);
}

void file_desync_report(App& app, const DesyncResult& result) {
    const std::string message = desync_message(result);
    // The simulation supplies the world list sizes. Without a scene or a simulation no archive is
    // made, and the player is told only the message.
    const sim::Sim* sim = app.scene && app.scene->scene.sim ? &*app.scene->scene.sim : nullptr;
    if (!sim) {
        tell_desync(app, desync_notice(result.tick, fmt::format("({})", message)));
        return;
    }
    const std::vector<std::uint8_t> settings = match_settings_record(app);
    DesyncReport report = write_desync_report(result, app.level_id, append_hash_history(app.desync.rows),
                                              session_match_log(app), sim::world_item_counts(*sim), settings);
    // Every text that leaves the machine goes through the scrub, the title too.
    const std::string title = scrub_user_names(fmt::format("[Desync] {:08x}: {}", app.level_id, message));
    const std::vector<FormField> fields{
        {"version", scrub_user_names(version_text())},
        {"report_id", report.id},
        {"what_happened",
         scrub_user_names(fmt::format("The match desynced.\n\n{}\n\n(What were you doing just before?)", message))},
        {"details", scrub_user_names(fmt::format("{}\n{}", os_version_text(), message))},
    };
    // Built before saving, because the archive is stored together with this address and the
    // browser is given the same one.
    const std::string form = issue_form_url(title, fields);

    std::string text;
    const std::expected<SavedReport, std::string> saved =
        save_report_archive(app.config_folder, report.id, std::move(report.entries), form);
    // A failed save skips the browser and the file manager, as there is no archive to attach. The
    // player still gets a notice with the error, and the lobby return follows as usual.
    if (!saved) {
        text = fmt::format("{} \u2014 the report failed: {}", message, saved.error());
    } else {
        // Releases the mouse so that the player can use the browser and the file manager about to
        // open.
        app.set_mouse_captured(false);
        const std::expected<void, std::string> browser = open_url_in_browser(*app.opener, form);
        // The folder is shown whether or not the browser opened.
        reveal_in_file_manager(*app.opener, saved->path);
        text = browser ? fmt::format("{} \u2014 report {} saved: {} (finish it in the browser and drag the zip in)",
                                     message, saved->id, saved->path.string())
                       : fmt::format("{} \u2014 report saved: {} (the browser didn't open: {})", message,
                                     saved->path.string(), browser.error());
    }
    diag_text(fmt::format("[net] {}\n", text));
    // Reached whether the save worked or not; without it `told` would stay empty and desync_step
    // would never lead back to the lobby for this result.
    tell_desync(app, desync_notice(result.tick, text));
}

void desync_peer_gone(App& app, std::uint8_t slot) {
    DesyncCheck& c = app.desync;
    // With a known `peer_slot`, the leaving of another peer changes nothing; while none is known,
    // any slot counts.
    if (!desync_stands(app) || (c.peer_slot && *c.peer_slot != slot)) return;
    // A wait already running keeps its start, so a peer's leaving cannot lengthen the 3 seconds.
    // The filing itself is left to desync_step.
    if (!c.unrepaired_since) c.unrepaired_since = app.monotonic_clock();
}

std::string desync_lobby_notice(App& app, std::string_view reason) {
    DesyncCheck& c = app.desync;
    // Does not ask for `unrepaired_since`: the match is ending anyway, so a finished result is
    // filed without waiting for word on the resync. With no result in yet, the given reason is
    // returned.
    if (!c.told && desync_stands(app) && c.result && c.result->tick == *c.pending_tick) {
        const DesyncResult result = *std::exchange(c.result, std::nullopt);
        c.unrepaired_since.reset();
        file_desync_report(app, result);
    }
    // file_desync_report has just set `told` if it ran above, so its notice is picked up here.
    // Emptying it keeps desync_step from asking for a second return with the same notice.
    if (c.told) return std::exchange(c.told, std::nullopt)->notice;
    return std::string(reason);
}

}  // namespace gw::app
