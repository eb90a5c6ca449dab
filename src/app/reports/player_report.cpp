/*
 * Collects what a player's bug report needs, saves it as an archive and opens the issue form for
 * it. App::player_report runs the steps in order: the picture first, then texts from small helpers
 * that each render one part of the state, then the archive and the desktop hand-overs. Most
 * missing parts become a placeholder text or a left-out entry, so that a report can still be saved
 * without them. The file also parses a report target given as text.
 */
#include "app/reports/player_report.hpp"

#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/app.hpp"
#include "app/reports/issue_form.hpp"
#include "app/reports/report_archive.hpp"
#include "app/reports/report_texts.hpp"
#include "app/reports/session_recording.hpp"
#include "core/number_text.hpp"
#include "core/switches.hpp"
#include "core/text.hpp"
#include "game/sim/sim.hpp"
#include "platform/file.hpp"
#include "platform/user_folders.hpp"

namespace gw::app {
namespace {

// The picture is a few megabytes at most; the cap keeps a stray file out.
constexpr std::uint64_t MAX_PICTURE_BYTES = 256u << 20;
constexpr std::string_view NO_CACHE_FOLDER = "no cache folder for the picture";

// Where the local player stands and looks, copied out of the body so that the text helpers need
// not test for one.
struct PlayerPose {
    Vec3 pos;
    float yaw = 0.0f;
    float pitch = 0.0f;
    std::uint8_t substate = 0;
};

// Without a body the defaults stay: yaw, pitch and substate print as 0, which looks the same as a
// real pose with those values.
PlayerPose player_pose(const sim::Sim& sim) {
    PlayerPose p;
    if (sim.local_slot.body) {
        p.pos = sim.local_slot.body->position;
        p.yaw = sim.local_slot.body->heading;
        p.pitch = sim.local_slot.body->pitch;
        p.substate = sim.local_slot.body->substate;
    }
    return p;
}

// Quotes `text` and escapes quotes, backslashes and line feeds, so a value with a line feed cannot
// break the one-line format of reach_debug_text. Other control characters pass through unchanged.
std::string debug_string(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

// Tells only whether a code exists; the join code itself never enters the report text.
std::string debug_code(const std::optional<std::string>& code) {
    return code ? std::string("Some(\"<join code>\")") : std::string("None");
}

// Step 2: the picture's result line, and its entry when it could be read.
std::string take_picture(App& app, const std::string& id, std::vector<ReportEntry>& pictures) {
    const std::optional<std::filesystem::path> cache = platform::user_cache_folder();
    if (!cache) return fmt::format("failed ({})", NO_CACHE_FOLDER);
    if (auto made = platform::create_private_folder(*cache); !made)
        return fmt::format("failed ({}: {})", cache->string(), made.error().text);
    const std::filesystem::path file = *cache / fmt::format("gw-report-{}.png", id);
    // A report_capture hook, when set, replaces the normal frame capture; it has to write its
    // picture to the same path, since that is where the bytes are read from.
    const std::expected<void, Error> drawn = app.report_capture ? app.report_capture(file) : app.capture_frame(file);
    std::string result;
    if (!drawn) {
        result = fmt::format("failed ({})", error_chain_text(drawn.error()));
    } else if (auto bytes = platform::read_whole_file(file, MAX_PICTURE_BYTES); !bytes) {
        result = fmt::format("unreadable ({})", bytes.error().text);
    } else {
        pictures.push_back(ReportEntry{"screenshot.png", std::move(*bytes)});
        result = "yes";
    }
    // The file is only a stopover and is removed after success and failure alike. With the
    // error_code overload a missing file or a failed removal does not throw, and the result line
    // stays as it was.
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    return result;
}

std::string window_text(const App& app) {
    // Without a window the report's "window:" line stays, with nothing after it.
    if (!app.gpu || !app.gpu->window) return {};
    const platform::Window& w = *app.gpu->window;
    const auto [width, height] = w.drawable_size();
    return fmt::format("{}x{} scale {:.2f} fullscreen {}", width, height, w.scale_factor(), w.is_fullscreen());
}

// States {1, 2} and {3} give "[1, 2] [3]"; no objectives give an empty string.
std::string objective_states_text(const sim::Sim& sim) {
    std::string out;
    for (const std::vector<std::uint32_t>& states : sim.drones.missions.mission.objective_states) {
        if (!out.empty()) out += ' ';
        out += fmt::format("[{}]", fmt::join(states, ", "));
    }
    return out;
}

// The block has several lines and no final line break, because both texts that embed it add their
// own. In {:#010x} the width of 10 includes "0x", so 0x1a prints as 0x0000001a, while {:08x} gives
// 0000001a for the level.
std::string level_block(const sim::Sim& sim) {
    const auto& d = sim.drones;
    const auto& mission = d.missions.mission;
    const PlayerPose p = player_pose(sim);
    return fmt::format(
        "level: {:08x}\ntick: {}\n{}\n{}\nmission: internal state {} state {} base {:#010x} order {}\n"
        "objective states: {}\nplayer spot (for --player-at): {:.2f},{:.2f},{:.2f},{:.3f},{:.3f}",
        d.level_id, d.frame, player_state_line(sim), weapon_line(sim), mission.state, mission.outcome,
        static_cast<std::uint32_t>(mission.mission), mission.start_stage, objective_states_text(sim), p.pos.x, p.pos.y,
        p.pos.z, p.yaw, p.pitch);
}

std::string front_end_line(const App& app) {
    if (!app.front_end) return "front end: closed";
    return fmt::format("front end page: {} (flow state {})", ui::page_name(app.front_end->page),
                       app.front_end->flow.top());
}

std::string online_line(const App& app) {
    if (!app.match_session) return "online: no";
    // The borrowed session stays in a local, so the roster and the reach advice are read through
    // the same borrow.
    const auto session = app.match_session->borrow();
    return fmt::format("online: slot {} net tick {} agents {} reach {} lobby {}", app.local_slot, app.clocks.net_tick,
                       session->roster().size(), reach_debug_text(session->reach_advice()),
                       app.lobby_session != nullptr);
}

// A null `sim`, as in the front end, and a level without a match give the same line.
std::string match_line(const sim::Sim* sim) {
    if (!sim || !sim->mp) return "mp match: no";
    const MatchStart& m = sim->mp->setup;
    return fmt::format("mp match: scenario {:#x} level {:#010x} humans {} bots {} seed {:#x} state {}", m.scenario,
                       m.arena, m.humans, m.bots, m.match_seed, sim->mp->phase);
}

// Step 12's settings entry: the file's text, scrubbed, when it reads as UTF-8.
std::optional<std::string> settings_text(const std::optional<std::filesystem::path>& folder) {
    // No folder, an unreadable file and text that is not UTF-8 all end in nullopt, and
    // player_report then leaves the entry out. The read is limited to 1 MiB.
    if (!folder) return std::nullopt;
    auto bytes = platform::read_whole_file(*folder / "settings.toml", 1u << 20);
    if (!bytes) return std::nullopt;
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (!utf8_valid(text)) return std::nullopt;
    return scrub_user_names(text);
}

}  // namespace

// Accepts decimal digits after at most one "+": "42" and "+42" give 42, while "", "+", "++42",
// "-1" and " 42" give nothing. The digit test comes before parse_u32, so the accepted forms do not
// depend on what else that function may take.
std::optional<std::uint32_t> report_target_of(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    const NumberResult<std::uint32_t> n = parse_u32(text);
    if (!n) return std::nullopt;
    return *n;
}

std::optional<std::uint32_t> report_target_override() {
    // A static local is built on the first call and reused by later ones.
    static const OnceText AT("GW_BUG_REPORT_AT");
    if (!AT.value()) return std::nullopt;
    return report_target_of(*AT.value());
}

// Health and armour come from sim.drones, not from the body, so they are real values even when the
// pose is only defaults.
std::string player_state_line(const sim::Sim& sim) {
    const PlayerPose p = player_pose(sim);
    return fmt::format("player: pos [{:.2f}, {:.2f}, {:.2f}] yaw {:.3f} pitch {:.3f} substate {} health {:.1f} armour {:.1f}",
                       p.pos.x, p.pos.y, p.pos.z, p.yaw, p.pitch, p.substate, sim.drones.player_health.health,
                       sim.drones.player_health.armour);
}

// The width of 4 in {:#04x} includes "0x": weapon 5 prints as 0x05.
std::string weapon_line(const sim::Sim& sim) {
    return fmt::format("weapon: {:#04x} clip {} spare {}", sim.drones.player_weapon, sim.player.weapon.clip,
                       sim.player.weapon.reserve);
}

std::string reach_debug_text(const std::optional<net::MpReach>& reach) {
    if (!reach) return "None";
    // Doubled braces are fmt's escape for a single literal brace.
    return fmt::format("Some(MpReach {{hosting: {}, state: {}, code: {}, my_code: {}, note: {}}})", reach->hosting,
                       debug_string(reach->state), debug_code(reach->code), debug_code(reach->my_code),
                       debug_string(reach->note));
}

// Returns one message for the player in every case. Only a failed archive makes the report fail; a
// failed picture is noted in the "screenshot:" line and a failed browser in the returned message.
// The same id names the picture file, the report, the archive and the form field, which ties them
// together.
std::string App::player_report() {
    // 1-2: the id and the picture.
    const std::string id = new_report_id();
    std::vector<ReportEntry> picture;
    const std::string screenshot = take_picture(*this, id, picture);
    // 3-10: the texts.
    SessionSummary session = session_summary();
    const std::string gpu_text = gpu_adapter_text().value_or("");
    const std::string window = window_text(*this);
    // Points into the scene and owns nothing, so the scene must stay in place until the last text
    // is built; null means there is no level to describe.
    const sim::Sim* sim = scene && scene->scene.sim ? &*scene->scene.sim : nullptr;
    const std::string block = sim ? level_block(*sim) : std::string("level: (none \u2014 front end)");
    const std::string level_name = sim ? fmt::format("{:08x}", sim->drones.level_id) : std::string("front end");
    const std::string version = version_text();
    const std::string system = os_version_text();
    // 11: report.txt first, then the picture.
    const std::string report = fmt::format(
        "kind: player report (F10)\nreport_id: {}\nversion: {}\nos: {}\ngpu: {}\nwindow: {}\nfps: {:.0f}\n"
        "difficulty: {}\n{}\n{}\n{}\n{}\n{}\nscreenshot: {}\n",
        id, version, system, gpu_text, window, frame_timing.fps.value, difficulty, block, front_end_line(*this),
        online_line(*this), match_line(sim), session.line, screenshot);
    std::vector<ReportEntry> entries;
    // Scrubbing the finished text covers every line at once, including those the helpers built.
    entries.push_back(text_entry("report.txt", scrub_user_names(report)));
    for (ReportEntry& e : picture) entries.push_back(std::move(e));
    // 12: the session, the settings and the log.
    for (ReportEntry& e : session.entries) entries.push_back(std::move(e));
    if (std::optional<std::string> settings = settings_text(config_folder))
        entries.push_back(text_entry("settings.toml", *settings));
    if (std::optional<std::string> log = log_tail(config_folder, REPORT_LOG_LINES))
        entries.push_back(text_entry("game-log.txt", *log));
    // 13: the issue form.
    const std::string details = scrub_user_names(fmt::format("{}\n{}\n{}\n{}", os_version_text(), gpu_text, window, block));
    const std::vector<FormField> fields{
        {"version", version_text()}, {"level", level_name}, {"report_id", id}, {"details", details}};
    const std::string address = issue_form_url(fmt::format("[Bug] {}: ", level_name), fields);
    // 14-16: the archive, the pointer back to the desktop, the hand-overs.
    const std::expected<SavedReport, std::string> saved = save_report_archive(config_folder, id, std::move(entries), address);
    // Leaves before the pointer is released and the form opened, so the player is never sent to a
    // form for an archive that does not exist.
    if (!saved) return fmt::format("bug report failed: {}", saved.error());
    set_mouse_captured(false);
    const std::expected<void, std::string> opened = open_url_in_browser(*opener, address);
    reveal_in_file_manager(*opener, saved->path);
    if (opened)
        return fmt::format("bug report {} saved: {} \u2014 finish it in the browser and drag the zip in", id,
                           saved->path.string());
    // The archive is already saved here, so the message gives its path and the full address, and
    // the form can still be opened by hand.
    return fmt::format("bug report saved: {} (the browser didn't open: {}; the form is {})", saved->path.string(),
                       opened.error(), address);
}

}  // namespace gw::app
