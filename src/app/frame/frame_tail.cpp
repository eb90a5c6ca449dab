#include "app/frame/frame_tail.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include <fmt/core.h>

#include "app/app.hpp"
#include "app/entry/settings_file.hpp"
#include "app/frame/menu_requests.hpp"
#include "app/frame/frame_camera.hpp"
#include "app/frame/tick_steps.hpp"
#include "app/load/load_services.hpp"
#include "core/diag.hpp"
#include "core/state_hash.hpp"
#include "core/switches.hpp"
#include "net/debrief_report.hpp"
#include "game/mp/mp_state.hpp"
#include "game/sim/sim.hpp"
#include "ui/menu_tick.hpp"
#include "ui/page_switch.hpp"

namespace gw::app {
namespace {

constexpr std::uint32_t TITLE_PERIOD = 30;
constexpr std::uint32_t PICKUP_TITLE_TICKS = 180;
constexpr std::uint32_t CHANNEL_REQUEST_TICK = 119;
constexpr auto DEBRIEF_WAIT = std::chrono::seconds(15);
// The mission's outcome when it failed.
constexpr std::uint32_t FAILED_OUTCOME = 2;

sim::Sim* scene_sim(App& app) { return app.scene && app.scene->scene.sim ? &*app.scene->scene.sim : nullptr; }

std::string pickup_title(const ai::PickupTake& take) {
    switch (take.tag) {
        case 1: return fmt::format("  picked up {} rounds (weapon {:#x})", take.amount, take.weapon);
        case 2: return fmt::format("  picked up key {}", take.weapon);
        case 3: return "  picked up armour";
        case 4: return "  picked up a X-9 bonus";
        case 5: return "  picked up the item";
        case 6: return "  picked up a pickup";
        default: return fmt::format("  picked up weapon {:#x}", take.weapon);
    }
}

// A level asks for the front end when its mission is over without a next
// level (the quit-to-menu byte) because it failed: the results are shown
// without the outro.
bool level_asks_for_front_end(const sim::Sim& sim) {
    const script::Mission& mission = sim.drones.missions.mission;
    return mission.quit_to_menu == 1 && mission.outcome == FAILED_OUTCOME;
}

// The front end over the level: with the outro after a finished
// mission; without it after a failed mission, once per request, unless a
// level load is already on its way.
void mission_end_front_end(App& app, const sim::Sim* sim) {
    if (std::exchange(app.tail.mission_over_seen, false)) app.open_mission_end_menu(true);
    if (!sim || !level_asks_for_front_end(*sim)) {
        app.tail.front_end_request_taken = false;
    } else if (!app.front_end && !app.pending_level && !app.tail.front_end_request_taken) {
        app.tail.front_end_request_taken = true;
        app.open_mission_end_menu(false);
    }
}

// Steps 1 to 4: what the scene raised.
void scene_reports(App& app, sim::Sim& sim) {
    if (std::exchange(sim.player.mission_over.flag, 0) != 0) {
        diag_text(fmt::format("level: mission over (LevelToEndTo {:08x}) \u2014 the outro + results\n",
                              sim.player.mission_over.level));
        app.tail.mission_over_seen = true;
    }
    if (sim.mp) raise_debriefing(app);

    ai::LevelChangeRequest& exit = sim.drones.level_change;
    if (exit.raised != 0 && exit.movie_first == 0) {
        exit.raised = 0;
        const std::uint32_t wrapped = wrap_exit_id(exit.next_level);
        const std::uint32_t resolved = resolve_exit_level(wrapped);
        if (resolved != exit.next_level)
            diag_text(fmt::format(
                "level: exit {:08x} wraps to {:08x} and resolves to {:08x} [M 0x1d3800 + 0x1d3560]\n",
                exit.next_level, wrapped, resolved));
        diag_text(fmt::format("level: exit trigger fired \u2192 loading {:08x}\n", resolved));
        app.pending_level = resolved;
    }

    if (std::exchange(sim.drones.movie_trigger.raised, 0) != 0)
        diag_text(fmt::format("level: movie trigger fired (code {:08x}) \u2014 states 6/8 push and pop (no movie "
                              "started on this path)\n",
                              sim.drones.movie_trigger.code));
}

// The look-ahead of an online match: the turns and look changes of the
// local inputs the session holds for ticks not simulated yet, its extra
// turn, and the pending look delta. None outside an online match, for a
// dead player or in a cut-scene.
std::optional<LookAhead> online_look_ahead(const App& app, const sim::Sim& sim) {
    if (!app.match_session || sim.drones.death.dying || sim.player.scripted_hold != 0) return std::nullopt;
    LookAhead ahead;
    {
        const auto session = app.match_session->borrow();
        const std::uint32_t from = app.clocks.net_tick > 0 ? app.clocks.net_tick - 1 : 0;
        for (const net::InputRecord& record : session->queued_local_inputs(from)) {
            const sim::SlotInput queued = to_slot_input(record);
            ahead.queued_turn += queued.analog[2];
            ahead.pitch += queued.analog[3];
        }
        if (const std::optional<net::InputRecord> extra = session->pending_local_input())
            ahead.queued_turn += to_slot_input(*extra).analog[2];
    }
    ahead.yaw = ahead.queued_turn + app.input.look_delta[0];
    ahead.pitch += app.input.look_delta[1];
    return ahead;
}

// The online camera with its look-ahead and log, apart from the plain
// path that every single-player frame takes.
[[gnu::noinline]] void set_online_camera(App& app, const sim::Sim& sim) {
    const std::optional<LookAhead> ahead = online_look_ahead(app, sim);
    if (const std::optional<CameraState> camera = frame_camera(*app.scene, ahead)) app.camera = *camera;
    if (ahead && switch_present("GW_CAMLOG") && sim.local_slot.body)
        diag_text(fmt::format("[camlog] tick {} sim_yaw {:.4f} cam_yaw {:.4f} pending_turn {:.4f}\n", app.clocks.net_tick,
                              sim.local_slot.body->heading, app.camera.yaw, ahead->queued_turn));
}

void set_camera(App& app, const sim::Sim& sim) {
    if (app.input.noclip) return;
    if (app.match_session) {
        set_online_camera(app, sim);
    } else if (const std::optional<CameraState> camera = frame_camera(*app.scene, std::nullopt)) {
        app.camera = *camera;
    }
}

void refresh_title(App& app, const sim::Sim& sim) {
    const double clock = app.clocks.sim_clock;
    // A clock that is not a count of ticks counts as none. Inside the range
    // the cast's truncation is the floor, without the rounding call, and the
    // signed conversion is one instruction.
    const std::uint64_t whole = clock >= 0.0 && clock < 1e18 ? static_cast<std::uint64_t>(static_cast<std::int64_t>(clock)) : 0;
    const bool due = title_due(app.tail.title_ticks, whole);
    app.tail.title_ticks = whole;
    if (due && app.gpu && app.gpu->window) app.gpu->window->set_title(window_title(sim));
}

// Step 7: the network's per-frame send and receive at the session's millisecond clock.
void network_send(App& app) {
    if (!app.match_session) return;
    auto session = app.match_session->borrow_mut();
    if (session->has_left() || session->closing()) return;
    session->exchange_inputs(session->session_time_ms());
}

void release_pointer(App& app) {
    if (std::exchange(app.input.release_pointer, false)) app.set_mouse_captured(false);
}

void dev_panel_frame(App& app, std::uint32_t ticks, sim::Sim* sim) {
    // The process-wide switch, set by "--rapid-fire" or the panel's row.
    if (sim) sim->player.rapid_fire = RAPID_FIRE.load();
    if (!app.dev_panel) return;
    DevPanel& panel = *app.dev_panel;
    panel.apply_cheats(app);
    if (panel.status_timer > 0) {
        panel.status_timer -= std::min(panel.status_timer, ticks);
        if (panel.status_timer == 0) panel.status.reset();
    }
    if (panel.channel_request && sim && sim->drones.frame > CHANNEL_REQUEST_TICK) {
        const std::uint8_t channel = *std::exchange(panel.channel_request, std::nullopt);
        sim->drones.channels.set(channel, 1, sim->drones.frame);
        diag_text(fmt::format("[dev] channel {} raised\n", channel));
    }
}

// A fresh front end over the front-end level as the start-up builds one;
// the records of the one it replaces are carried over, and so is the
// debriefing it shows.
ui::MenuState fresh_front_end(App& app) {
    ui::MenuState menu = ui::MenuState::reset(ALL_UNLOCKED.load());
    if (app.front_end && app.front_end->page == ui::Page::MpDebriefing) menu.debrief = app.front_end->debrief;
    app.keep_front_end_records();
    app.restore_front_end_records(menu);
    const LoadedSettings settings = load_settings(app.config_folder);
    if (settings.note) diag_text(fmt::format("[settings] {}\n", *settings.note));
    ui::apply_option_settings(menu, settings.options);
    menu.flow.current_level = ui::FRONT_END_LEVEL;
    return menu;
}

// Step 13.5: the new front end over the front-end level with the match's
// debriefing and its settings. The finished match builds the debriefing
// while it is still there; without it, one a shown debriefing page kept
// stays, else the record's rows stand in.
void open_debriefing_menu(App& app, const MatchEndRecord& record) {
    ui::MenuState menu = fresh_front_end(app);
    menu.page = ui::Page::MpDebriefing;
    if (const sim::Sim* sim = scene_sim(app); sim && sim->mp)
        ui::menu_debrief_enter(menu, *sim->mp);
    else
        ui::menu_debrief_enter(menu, menu.debrief ? std::move(*menu.debrief) : mp::Debrief{record.rows, {}});
    ui::menu_apply_match(menu, record.setup);
    app.front_end.emplace(std::move(menu));
    app.set_mouse_captured(false);
}

// The debriefing board as the peers compare it: each row's slot and figures in order.
std::uint64_t board_hash(const std::vector<mp::DebriefRow>& rows) {
    StateHash h;
    for (const mp::DebriefRow& r : rows) {
        h.add(r.slot);
        h.add(r.place);
        h.add(r.whole_score);
        h.add(r.kills);
        h.add(r.deaths);
        h.add(r.value);
    }
    return h.value();
}

// The online match is over for this machine: the session goes, and a
// session the lobby made is closed once its last datagrams are out.
void take_match_away(App& app) {
    if (app.match_session) {
        auto session = app.match_session->borrow_mut();
        if (session->lobby_made()) session->mark_closing();
    }
    app.match_session.reset();
    app.lobby_session.reset();
}

// Step 13: the pending record handed to the session and the front end.
void debriefing_handover(App& app) {
    if (!app.tail.match_end_record) return;
    const MatchEndRecord record = *std::exchange(app.tail.match_end_record, std::nullopt);
    const std::uint64_t board = board_hash(record.rows);
    if (app.match_session) {
        std::vector<std::uint32_t> peers;
        bool lobby_made = false;
        {
            auto session = app.match_session->borrow_mut();
            net::send_debrief_report(*session, app.clocks.net_tick, board);
            peers = net::connected_slots(*session, 0, net::SLOT_COUNT);
            lobby_made = session->lobby_made();
        }
        if (lobby_made && !peers.empty())
            app.debrief_wait = DebriefWait{std::move(peers), {}, {}, app.monotonic_clock() + DEBRIEF_WAIT, board, false};
        else
            take_match_away(app);
    }
    app.close_menu_for_match = false;
    app.late_join.reset();
    app.join_arm.reset();
    app.handover_record.reset();
    open_debriefing_menu(app, record);
}

}  // namespace

std::uint32_t wrap_exit_id(std::uint32_t exit_id) {
    if (exit_id >= 0x07000001u && exit_id <= 0x07000016u) return exit_id | 0x07100000u;
    if (exit_id == 0x0700001Bu) return 0x07100018u;
    if (exit_id == 0x0700004Au) return 0x0710004Au;
    return exit_id;
}

std::string window_title(const sim::Sim& sim) {
    const float health = sim.drones.player_health.health;
    std::string pickup;
    if (!sim.drones.pickup_takes.empty()) {
        const ai::PickupTake& last = sim.drones.pickup_takes.back();
        if (sim.drones.frame >= last.tick && sim.drones.frame - last.tick < PICKUP_TITLE_TICKS)
            pickup = pickup_title(last);
    }
    return fmt::format("gw-view \u2014 health {:.0f}{}  PISTOL {} / {}{}{}", health, health <= 0.0f ? " (dead)" : "",
                       sim.player.weapon.clip, sim.player.weapon.reserve,
                       sim.drones.player_health.hit_timer > 0 ? "  ** HIT **" : "", pickup);
}

bool title_due(std::uint64_t seen, std::uint64_t now) { return now / TITLE_PERIOD != seen / TITLE_PERIOD; }

std::uint32_t front_end_ticks(float& clock, float dt) {
    clock += dt;
    const float scaled = clock * 60.0f;
    // Saturating: a NaN or negative carry gives no tick, a huge one the most.
    std::uint32_t n = 0;
    if (scaled >= static_cast<float>(std::numeric_limits<std::uint32_t>::max()))
        n = std::numeric_limits<std::uint32_t>::max();
    else if (scaled > 0.0f)
        n = static_cast<std::uint32_t>(scaled);
    clock -= static_cast<float>(n) / 60.0f;
    if (!std::isfinite(clock)) clock = 0.0f;
    return std::min(n, FRONT_END_MAX_TICKS);
}

void raise_debriefing(App& app) {
    sim::Sim* sim = scene_sim(app);
    if (!sim || !sim->mp) return;
    if (sim->mp->finished == 0) {
        app.tail.match_over_taken = false;
        return;
    }
    if (app.tail.match_over_taken || app.tail.match_end_record) return;
    app.tail.match_over_taken = true;
    MatchEndRecord record{sim->mp->build_debrief().rows, sim->mp->setup};
    diag_text(fmt::format("mp: match over \u2014 the debriefing handover ({} rows)\n", record.rows.size()));
    app.tail.match_end_record = std::move(record);
    debriefing_handover(app);
}

void frame_tail(App& app, std::uint32_t ticks, std::chrono::steady_clock::time_point tick_loop_start) {
    sim::Sim* sim = scene_sim(app);
    if (sim) {
        scene_reports(app, *sim);
        set_camera(app, *sim);
        refresh_title(app, *sim);
    }
    network_send(app);
    prof_add_time(0, std::chrono::duration_cast<std::chrono::nanoseconds>(app.monotonic_clock() - tick_loop_start));
    release_pointer(app);
    dev_panel_frame(app, ticks, sim);
    mission_end_front_end(app, sim);
    debriefing_handover(app);
}

void take_flow_level(App& app) {
    ui::GameFlow& flow = app.front_end->flow;
    if (flow.pending.set == 0) return;
    const std::uint32_t level = std::exchange(flow.pending, {}).level;
    // A mission asks for its level when it starts and again after its intro
    // movie: the second request of a level loading or installed is dropped.
    if (level == ui::FRONT_END_LEVEL) return;
    const bool loading = app.pending_load && app.pending_load->level_id == level;
    if (loading || app.pending_level == level || (app.scene && app.level_id == level)) return;
    app.pending_level = level;
}

void front_end_tick(App& app, float dt) {
    if (!app.front_end) return;
    const std::uint32_t n = front_end_ticks(app.tail.menu_clock, dt);
    for (std::uint32_t i = 0; i < n; ++i) {
        ui::menu_tick(*app.front_end);
        // The win page's movie is advanced by these ticks.
        ++app.front_end->fe_ticks;
    }
    if (const std::uint32_t screen = app.front_end->flow.screen_id; screen != app.tail.followed_screen) {
        app.tail.followed_screen = screen;
        ui::menu_follow_request(*app.front_end);
    }
    take_flow_level(app);
    if (!app.movie_player) fill_bonus_pages(app);
}

}  // namespace gw::app
