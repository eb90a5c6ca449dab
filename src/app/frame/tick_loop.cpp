#include "app/frame/tick_loop.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include <fmt/core.h>

#include "app/app.hpp"
#include "app/draw/frame_requests.hpp"
#include "app/frame/net_step.hpp"
#include "app/reports/crash_report.hpp"
#include "app/reports/player_report.hpp"
#include "app/reports/session_recording.hpp"
#include "core/diag.hpp"
#include "core/switches.hpp"
#include "game/sim/component_hashes.hpp"
#include "game/sim/mp_equip.hpp"
#include "game/sim/mp_respawn.hpp"
#include "game/sim/shot_targets.hpp"
#include "game/player/player_tick.hpp"
#include "game/world/body.hpp"
#include "net/pacing.hpp"
#include "scene/pose_jobs.hpp"
#include "scene/pose_pool.hpp"

namespace gw::app {

namespace {

constexpr std::uint32_t START_POINT_TICKS = 900;  // the start-point guard's watch
constexpr std::uint8_t PISTOL = 2;
constexpr std::uint32_t RATE_LINE_TICKS = 60;
constexpr std::uint32_t CRASH_CONTEXT_TICKS = 60;

std::optional<std::uint64_t> test_panic_tick() {
    static const OnceNumber PANIC_AT("GW_TEST_PANIC_AT");
    return PANIC_AT.given();
}
bool net_rate_on() {
    static const OnceSwitch NET_RATE("GW_NET_RATE", SwitchRule::Present);
    return NET_RATE.on();
}

// The deliberate test crash: the process's fatal-error path (the crash hooks
// once installed), never an exception that a caller could swallow.
[[noreturn]] void test_panic(std::uint32_t tick) {
    fatal_error("GW_TEST_PANIC_AT", fmt::format("deliberate test panic at tick {}", tick));
}

bool weapon_lock_raised(const sim::Sim& sim) {
    return sim.drones.channels.values.size() > WEAPON_LOCK_CHANNEL && sim.drones.channels.is_set(WEAPON_LOCK_CHANNEL);
}

// The slot whose body the simulation steps as its local player: the App's
// own slot, except while a late joiner's replayed scene still plays the
// host's slot 0 until its arm tick hands it its own.
std::uint64_t stepped_slot(const App& app, const sim::Sim& sim) {
    return sim.mp ? sim.mp->local_slot % sim::SLOT_COUNT : app.local_slot;
}

std::optional<net::TickRow> fetch_row(App& app) {
    return app.match_session->borrow_mut()->tick_inputs(app.clocks.net_tick);
}

void start_point_guard(App& app, sim::Sim& sim) {
    if (!app.start_point) return;
    StartPointGuard& g = *app.start_point;
    const bool dead = sim.player.player_dead != 0;
    if (dead) {
        g.died = true;
    } else if (g.died) {
        sim.local_slot.body = world::Body::spawn(*sim.world, g.position, g.heading);
        app.start_point.reset();
        return;
    }
    if (sim.drones.frame > START_POINT_TICKS) app.start_point.reset();
}

void apply_late_join_swap(App& app, sim::Sim& sim) {
    const LateJoinSwap swap = *app.late_join_swap;
    app.late_join_swap.reset();
    sim::swap_local_slot(sim, swap.slot);
    sim::apply_mp_equip(sim);
    app.local_slot = swap.slot;
    sim.drones.player_health.health = sim.slot_health[swap.slot % sim::SLOT_COUNT];
    const SlotSeeds seeds = late_join_seeds(swap.slot);
    sim.player.replay_stream.parked = Rng{0, seeds.a, seeds.b};
    if (sim.local_slot.body) {
        app.camera.position = sim.local_slot.body->position;
        app.camera.yaw = sim.local_slot.body->heading;
    }
    diag_text(fmt::format("[net] late join: playing slot {} from tick {}{}\n", swap.slot, app.clocks.net_tick,
                          swap.from_resync ? " (resync complete)" : ""));
}

// A late joiner enters the match at its arm tick; on the joiner's own
// machine its slot becomes the local one, finished after the tick.
void arm_late_joiner(App& app, sim::Sim& sim) {
    const std::uint8_t slot = app.join_arm->slot;
    sim::respawn_slot_at_join(sim, slot);
    if (app.late_join != slot) return;
    sim::swap_local_slot(sim, slot);
    app.late_join_swap = LateJoinSwap{slot, std::exchange(app.resyncing, false)};
}

// Step 11 of an online tick, after the networked step: the renderer's slot
// positions, the hashes kept and announced.
void networked_after_step(App& app, sim::Sim& sim, const sim::ComponentHashes& hashes) {
    for (std::size_t i = 0; i < sim::SLOT_COUNT; ++i) {
        const auto& body = i == stepped_slot(app, sim) ? sim.local_slot.body : sim.slots[i].body;
        if (body) app.slot_positions[i] = body->position;
    }
    app.net_aids_after_step();

    const std::uint64_t combined = hashes.combined();
    const std::uint32_t tick = app.clocks.net_tick;
    push_hash_history(app.desync.rows, HashRow{tick, hashes.values()});
    {
        auto session = app.match_session->borrow_mut();
        const std::uint32_t every = std::max<std::uint32_t>(session->hash_interval(), 1);
        if (tick % every == 0)
            record_hash_detail(app.desync.details, tick, item_lists(sim::component_hashes_all(sim, stepped_slot(app, sim))));
        // The session reports it to the peers every hash interval.
        session->record_state_hash(tick, combined);
    }
    if (app.late_join_swap) apply_late_join_swap(app, sim);

    ++app.clocks.net_tick;
    if (app.clocks.net_tick % RATE_LINE_TICKS == 0 && net_rate_on()) {
        const double seconds =
            app.clocks.match_clock_start
                ? std::chrono::duration<double>(app.monotonic_clock() - *app.clocks.match_clock_start).count()
                : 0.0;
        const net::NetStats stats = app.match_session->borrow()->net_stats();
        diag_text(net_rate_line(app.clocks.net_tick, seconds, STALL_COUNT.exchange(0), stats));
    }
    app.net_aids_after_advance();
}

}  // namespace

std::uint32_t sim_tick_count(App& app, float dt) {
    TickClocks& c = app.clocks;
    c.ticks_due = due_ticks(c.sim_clock, dt, max_ticks_per_frame());
    std::uint32_t count = c.ticks_due;
    if (app.dev_panel) count = panel_ticks(*app.dev_panel, c.ticks_due);
    if (app.match_session && c.match_clock_start) {
        const std::uint32_t target = match_target_tick(*c.match_clock_start, app.monotonic_clock());
        count = net::net_pacing_ticks(target, c.net_tick, static_cast<double>(dt), NET_MAX_TICKS, c.net_pacing_carry);
    }
    c.ticked_this_frame = count != 0;
    return count;
}

ReplayRecord assemble_tick_input(App& app) {
    ReplayRecord rec = assemble_live_input(app.input);
    app.apply_net_test_aids(rec);
    auto& b = rec.input.button_bytes;
    if (app.dev_panel && app.dev_panel->test.running()) {
        // The weapon test's inputs join the player's own: a switch the player
        // asks for on this tick wins over the test's.
        const WeaponTest& t = app.dev_panel->test;
        switch (t.phase) {
            case 0:
                if (b[sim::TickInput::WEAPON_REQUEST] == 0) {
                    b[sim::TickInput::WEAPON_REQUEST] = 1;
                    b[sim::TickInput::WEAPON_ID] = t.weapon;
                }
                break;
            case 1:
                if (t.ticks % 40 < 30) b[sim::TickInput::FIRE] = 1;
                break;
            case 2:
                if (t.reload_input == 1) rec.r_press = 1;
                break;
            default: break;
        }
    }
    const sim::Sim* sim = app.scene ? app.scene->scene.sim ? &*app.scene->scene.sim : nullptr : nullptr;
    if (app.gamepad) {
        // The player's zoom slows the view's turn at the aim box's edge, and
        // more so while a zoom step is held.
        const float zoom = sim != nullptr ? std::max(1.0f, sim->player.zoom) : 1.0f;
        const bool fine_aim = sim != nullptr && sim->player.zoom_active != 0;
        app.gamepad->merge_into(rec.input, zoom, fine_aim);
    }
    if (app.level_id == WEAPON_LOCK_LEVEL && sim != nullptr && !weapon_lock_raised(*sim) &&
        b[sim::TickInput::WEAPON_REQUEST] != 0 && b[sim::TickInput::WEAPON_ID] != 1) {
        b[sim::TickInput::WEAPON_REQUEST] = 0;
        b[sim::TickInput::WEAPON_ID] = 0;
    }
    return rec;
}

void run_tick_loop(App& app, std::uint32_t count) {
    if (!app.scene) return;
    scene::Scene& scene = app.scene->scene;
    TickClocks& c = app.clocks;
    for (std::uint32_t done = 0; done < count; ++done) {
        if (app.input.noclip) {
            // The free camera's ticks run the player alone, at the camera.
            if (!scene.sim) return;
            sim::Sim& sim = *scene.sim;
            player::PlayerSim ps = sim::player_sim(sim);
            const float cp = std::cos(app.input.free_cam_pitch);
            Vec3 view{std::sin(app.input.free_cam_yaw) * cp, std::sin(app.input.free_cam_pitch),
                      std::cos(app.input.free_cam_yaw) * cp};
            player::player_tick_entry(ps, app.input.free_cam_pos, view, app.input.left_button_held ? 1 : 0, 0);
            continue;
        }
        const bool online = static_cast<bool>(app.match_session);
        if (online) {
            if (app.start_match_clock) {
                c.ticked_this_frame = false;
                return;
            }
            if (!fetch_row(app)) {
                STALL_COUNT.fetch_add(1);
                c.ticked_this_frame = done > 0;
                // The pacing must not try to catch the wait up.
                c.match_clock_start = app.monotonic_clock() - std::chrono::duration_cast<net::Instant::duration>(
                                                      std::chrono::duration<double>(c.net_tick / 60.0));
                return;
            }
        }

        ReplayRecord rec;
        if (app.replay_playback) {
            // The run ends where its records do.
            const std::optional<ReplayTick> next = app.replay_playback->take();
            if (!next) {
                app.exit_requested = true;
                return;
            }
            rec = replay_record_of(*next);
        } else {
            rec = assemble_tick_input(app);
        }

        // The tick's row, stored before the tick is stepped from it alone.
        std::optional<net::TickRow> row;
        if (online && scene.sim) {
            app.match_session->borrow_mut()->set_local_input(
                c.net_tick, local_input_record(rec.input, rec.e_press, rec.r_press));
            row = fetch_row(app);
            if (row) {
                app.match_session->borrow_mut()->put_tick_row(c.net_tick, *row);
            }
            if (app.join_arm && app.join_arm->tick == c.net_tick) arm_late_joiner(app, *scene.sim);
            // What is recorded is what the row steps.
            if (row) take_row_entry(rec.input, to_slot_input((*row)[stepped_slot(app, *scene.sim)]));
        }

        const std::uint32_t sim_tick = scene.sim ? scene.sim->drones.frame : 0;
        const ReplayTick kept = replay_tick_of(rec);
        if (app.recorder) app.recorder->header.ticks.push_back(kept);
        if (scene.sim)
            add_session_recording(*scene.sim, app.entry_save, app.difficulty, kept,
                                  replay_options_of(app.scene->options));
        if (scene.sim && report_target_override() == sim_tick) report_requested.store(true);
        if (const std::optional<std::uint64_t> panic_at = test_panic_tick(); panic_at && *panic_at == sim_tick)
            test_panic(sim_tick);
        if (scene.sim && sim_tick % CRASH_CONTEXT_TICKS == 0)
            set_crash_context(crash_context_text(*scene.sim, online));

        // The frame's posing follows its last tick: the pose workers wake
        // now, so that they are up when its jobs come.
        if (done + 1 == count && scene::may_post_pose_jobs(scene)) scene::PosePool::wake();
        std::optional<sim::ComponentHashes> hashes;
        if (row)
            hashes = step_net_remotes(scene, *row, stepped_slot(app, *scene.sim));
        else
            scene.step(rec.input, rec.e_press, rec.r_press, 0);

        if (scene.sim) {
            sim::Sim& sim = *scene.sim;
            start_point_guard(app, sim);
            if (app.dev_panel) test_weapon_step(*app.dev_panel, app);
            if (hashes) networked_after_step(app, sim, *hashes);
            const bool raised = weapon_lock_raised(sim);
            if (app.level_id == WEAPON_LOCK_LEVEL && raised && !app.weapon_lock_channel) {
                diag_text("[weapon-lock] ch 0x48 rising edge: switch request \u2192 2 (PISTOL)\n");
                sim.player.weapon.requested = PISTOL;
            }
            app.weapon_lock_channel = raised;
        }
        // The scene step stepped the game's sound with the tick.
        if (app.sound() != nullptr) app.sound_stepped = true;
        if (app.sound_owed > 0) --app.sound_owed;
        if (scene.sim && scene.sim->mp && scene.sim->mp->finished != 0) app.open_debriefing_front_end();
    }
}

}  // namespace gw::app
