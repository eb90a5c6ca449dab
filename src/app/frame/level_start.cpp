#include "app/frame/level_start.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

#include <fmt/core.h>

#include "app/app.hpp"
#include "app/draw/palette_frames.hpp"
#include "app/frame/front_end_movie_state.hpp"
#include "app/frame/level_audio.hpp"
#include "app/frame/tick_steps.hpp"
#include "app/online/duel_aid.hpp"
#include "core/diag.hpp"
#include "game/mp/match_start.hpp"
#include "game/sim/mp_equip.hpp"
#include "game/sim/shot_targets.hpp"
#include "render/camera.hpp"
#include "scene/frame_state.hpp"
#include "ui/page_switch.hpp"

namespace gw::app {
namespace {

constexpr float START_EYE_RISE = 1.6f;
constexpr std::uint32_t LOADING_PHASE_CYCLE = 12;
constexpr std::uint32_t LOADING_PHASE_TOP = 6;

CameraState camera_at(Vec3 position, float yaw) {
    CameraState camera;
    camera.position = position;
    camera.position.y += START_EYE_RISE;
    camera.yaw = yaw;
    camera.pitch = 0.0f;
    camera.fov = std::bit_cast<float>(START_FOV_BITS);
    return camera;
}

std::vector<std::uint16_t> as_counts(const std::vector<std::int16_t>& values) {
    std::vector<std::uint16_t> out(values.size());
    std::ranges::transform(values, out.begin(), [](std::int16_t v) { return std::bit_cast<std::uint16_t>(v); });
    return out;
}


void start_sound(App& app, LoadedLevel& level) { (void)start_level_audio(level, app.audio_host.get()); }

// A weapon the developer asked to draw whose models this level lacks: the
// level is loaded again in the frame with them, the player where they stood.
void warm_reload(App& app, std::uint8_t weapon) {
    if (!app.scene || !app.scene->scene.sim || !app.scene->scene.sim->weapons) return;
    const sim::Sim& sim = *app.scene->scene.sim;
    if (weapon >= sim.weapons->weapons.size() || sim.view_model_weapons.contains(weapon)) return;
    diag_text(fmt::format("weapon assets: {:#04x} is not on this level — warm reload with its assets\n", weapon));

    const CarriedState carry = current_player_carry(*app.scene);
    app.stored_carry = carry;
    std::optional<std::pair<Vec3, float>> stood;
    if (sim.local_slot.body) stood.emplace(sim.local_slot.body->position, sim.local_slot.body->heading);

    LoadRequest request;
    request.image_path = app.image_path;
    request.level_name = level_file_name(app.level_id);
    request.all_instances = app.all_instances;
    request.carry_over = &carry.carry;
    request.weapon_models = {weapon};
    request.difficulty = app.difficulty;
    std::expected<LoadedLevel, Error> loaded =
        app.frame_loader ? app.frame_loader(std::move(request)) : load_level(std::move(request));
    if (!loaded) {
        diag_text(fmt::format("weapon assets: reload failed: {}\n", error_chain_text(loaded.error())));
        return;
    }
    start_sound(app, *loaded);
    if (stood && loaded->scene.sim && loaded->scene.sim->world)
        loaded->scene.sim->local_slot.body = world::Body::spawn(*loaded->scene.sim->world, stood->first, stood->second);
    app.scene = std::move(*loaded);
    rebuild_renderer(app, app.level_id);
    app.input.weapon_select_request = weapon;
}

std::optional<CarriedState> carry_for_next(const App& app) {
    if (!app.scene || app.scene->no_carry_mark) return std::nullopt;
    CarriedState current = current_player_carry(*app.scene);
    if (!app.scene->stored_carry_mark) return current;
    CarryLevelView view;
    view.level_id = app.level_id;
    if (app.scene->carried_ids) view.carried_ids = CarriedIds{*app.scene->carried_ids};
    view.mission_state = app.scene->mission_state;
    return CarriedState::from_stored(app.stored_carry, current, view);
}

// Takes `pending_level` and starts its load on the worker behind the first
// loading-screen frame; a held-back request stays for the next frame.
void start_pending_load(App& app) {
    const std::uint32_t level = *std::exchange(app.pending_level, std::nullopt);
    if (app.front_end && app.front_end->start_hold) {
        app.pending_level = level;
        return;
    }
    // The old level's sounds go, unless the sound system is in the mode that keeps them.
    if (audio::SoundSystem* sound = app.sound(); sound != nullptr && sound->mode_word() != 1) sound->remove();
    std::optional<CarriedState> carry = carry_for_next(app);
    const std::string name = level_file_name(level);
    diag_text(fmt::format("level: loading {} ({})\n", name, carry ? "warm" : "cold"));
    app.draw_loading_screen(level, 0);

    WorkerRequest request;
    request.iso_path = app.image_path;
    request.level_file = name;
    request.all_parts = app.all_instances;
    // A setup that comes with a match session is the online match's: the
    // worker sets the arena up from it, every human slot's body at its spawn.
    std::optional<mp::MatchStart> setup = std::exchange(app.mp_setup, std::nullopt);
    (app.match_session ? request.match_start : request.mp_setup) = std::move(setup);
    if (carry) request.carry_over = std::move(carry->carry);
    request.dev = app.dev_panel != nullptr;
    request.difficulty = app.difficulty;
    request.loading_screen_value = app.front_end ? app.front_end->loading_screen_value : 0.0;

    // A newer load replaces an older one, whose result is never read.
    app.pending_load.reset();
    PendingLoad pending = app.load_starter ? app.load_starter(std::move(request)) : start_load_worker(std::move(request));
    pending.started = app.monotonic_clock();
    pending.level_id = level;
    app.pending_load = std::move(pending);
}

// One frame of a load in flight: true while the loading screen stays up.
bool wait_for_load(App& app) {
    PendingLoad& pending = *app.pending_load;
    if (!pending.finished) {
        LoadPoll poll = poll_load(pending);
        if (poll.kind == LoadPoll::Kind::Outcome) pending.outcome = std::move(poll.outcome);
        if (poll.kind == LoadPoll::Kind::Dead) pending.worker_died = true;
    }
    const double seconds = std::chrono::duration<double>(app.monotonic_clock() - pending.started).count();
    const std::uint32_t frames = loading_frames(seconds);
    const bool have = pending.outcome.has_value() || pending.worker_died;
    const bool level_came = pending.outcome && pending.outcome->has_level();
    const bool long_enough = frames > LOADING_SCREEN_MIN_FRAMES;
    const bool adopt = have && (pending.level_id == FRONT_END_LEVEL || long_enough || !level_came);
    if (!adopt) {
        app.draw_loading_screen(pending.level_id, loading_phase(frames));
        if (app.gpu && app.gpu->window) app.gpu->window->request_redraw();
        return true;
    }

    PendingLoad done = std::move(*app.pending_load);
    app.pending_load.reset();
    const std::string name = level_file_name(done.level_id);
    if (done.worker_died) {
        diag_text(fmt::format("level: load of {} panicked (worker thread died)\n", name));
    } else if (std::unique_ptr<LoadedLevel> level = take_loaded_level(*done.outcome); !level) {
        diag_text(fmt::format("level: failed to load {}: {}\n", name, done.outcome->error()));
    } else {
        install_loaded_level(app, std::move(*level), done.level_id);
        diag_text(fmt::format("level: loaded {} (loading screen {:.1f} s)\n", name, frames / 60.0));
    }
    return false;
}

// Online with the match clock to start: the match begins at tick 0 with
// neutral input for the ticks the input delay holds back. The session fills
// them on the first local input it is handed, and the tick loop asks for a
// row before it hands one over, so a neutral one goes first; the first
// frame's own input is then merged into the next.
void start_match_clock_now(App& app) {
    app.start_match_clock = false;
    app.clocks.net_tick = 0;
    app.clocks.match_clock_start = app.monotonic_clock();
    app.clocks.net_pacing_carry = 0.0;
    app.match_session->borrow_mut()->set_local_input(0, net::InputRecord::neutral());
    if (app.scene && app.scene->scene.sim) {
        const SlotSeeds seeds = late_join_seeds(app.local_slot);
        app.scene->scene.sim->player.replay_stream.parked = Rng{0, seeds.a, seeds.b};
    }
}

// The new level's first palette as both the previous and the current one, so
// the first frame blends nothing from before the level existed.
void start_palette_history(App& app) {
    const render::CameraPose pose{app.camera.position.x, app.camera.position.y, app.camera.position.z,
                                  app.camera.yaw,        app.camera.pitch,      app.camera.fov};
    scene::ViewRecord view;
    view.camera_right = pose.right();
    view.camera_up = pose.up();
    ScenePaletteQueries queries(app.scene->scene);
    PaletteFrames& frames = app.palette_frames;
    frames.capture_palette(queries, true, static_cast<float>(app.clocks.sim_clock), view);
    if (frames.current) frames.previous = *frames.current;
}

void apply_mission_return(LoadedLevel& level) {
    if (!level.mission_return) return;
    const MissionReturn& back = *level.mission_return;
    level.returned_mission_state = returned_mission_state(back.status);
    level.returned_slots = back.slots;
    level.returned_difficulty = back.difficulty;
    diag_text(fmt::format("[ptp] return applied: MissionState {} (status byte {}), {} slots carried, difficulty {}\n",
                          level.returned_mission_state, back.status, RETURNED_SLOT_COUNT, back.difficulty));
}

}  // namespace

void rebuild_renderer(App& app, std::uint32_t level) {
    if (!app.gpu || !app.gpu->device || !app.gpu->queue || !app.scene) return;
    app.gpu->renderer = render::Renderer::create(*app.gpu->device, *app.gpu->queue, app.gpu->config.format,
                                                 app.scene->scene, render::RendererOptions{app.no_tex, app.no_fog});
    app.gpu->renderer_level = level;
}

std::uint32_t loading_frames(double seconds) {
    const double frames = seconds * 60.0;
    if (!(frames > 0.0)) return 0;
    if (frames >= static_cast<double>(std::numeric_limits<std::uint32_t>::max()))
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(frames);
}

std::uint32_t loading_phase(std::uint32_t frames) {
    const std::uint32_t f = (frames / LOADING_FRAME_STEP) % LOADING_PHASE_CYCLE;
    return f <= LOADING_PHASE_TOP ? f : LOADING_PHASE_CYCLE - f;
}

std::uint32_t returned_mission_state(std::uint8_t status) {
    if (status == 0) return 6;
    if (status == 4) return 3;
    return 2;
}

CarriedState current_player_carry(const LoadedLevel& level) {
    CarriedState out;
    if (level.carried_ids) out.ids = CarriedIds{*level.carried_ids};
    std::array<std::uint8_t, MISSION_STATE_SIZE> block{};
    std::ranges::copy(level.mission_state, block.begin());
    if (!level.scene.sim) {
        out.carry.level_block = block;
        return out;
    }
    const sim::Sim& sim = *level.scene.sim;
    const objects::Inventory& inventory = sim.drones.inventory;
    const std::vector<std::uint16_t> rounds = as_counts(inventory.rounds);
    const std::vector<std::uint16_t> clips = as_counts(inventory.loaded);
    out.carry = objects::LevelCarry::capture(sim.drones.player_health, 0,
                                             objects::CarryInventory{rounds, clips, inventory.held, inventory.keys},
                                             sim.drones.channels);
    out.carry.level_block = block;
    return out;
}

bool take_front_end_start(App& app) {
    if (!app.front_end || !app.front_end->start_request) return false;
    const std::uint32_t level = *std::exchange(app.front_end->start_request, std::nullopt);
    app.pending_level = level;
    // Back to the game for a game level; the front end's own level keeps it.
    if (level != FRONT_END_LEVEL) app.close_front_end();
    return true;
}

bool take_front_end_new_game(App& app) {
    if (!app.front_end || !app.front_end->new_game_request) return false;
    ui::MenuState& menu = *app.front_end;
    app.pending_level = *std::exchange(menu.new_game_request, std::nullopt);
    if (menu.new_game_setup) app.mp_setup = std::move(*std::exchange(menu.new_game_setup, std::nullopt));
    if (!menu.keep_player && app.scene) app.scene->no_carry_mark = true;
    return true;
}

namespace {

// The player's profile and settings come along into the level: the front
// end's, else the copies the game kept when the last front end went.
void take_profile(const App& app, LoadedLevel& level) {
    if (app.front_end) {
        level.settings = app.front_end->options;
        level.settings_extras = app.front_end->settings_extras;
    } else {
        level.settings = app.settings_copy.value_or(ui::OptionSettings{});
        level.settings_extras = app.settings_extras.value_or(ui::SettingsExtras{});
    }
    if (app.front_end && app.front_end->profile_slot) {
        level.profile = app.front_end->profile_slot;
        level.profile_values = app.front_end->profile_values.value_or(ui::ProfileValues{});
    } else if (app.profile_copy) {
        level.profile = app.profile_copy;
        level.profile_values = app.profile_values.value_or(ui::ProfileValues{});
    }
}

}  // namespace

void alternate_front_end_music(ui::MenuState& menu) {
    // Any choice but the second sound's picks the first.
    constexpr std::uint32_t FIRST_SOUND_CHOICE = 12;
    menu.music_choice = menu.music_toggle != 0 ? ui::FRONT_END_SOUND_ALT_CHOICE : FIRST_SOUND_CHOICE;
    menu.music_toggle = menu.music_toggle != 0 ? 0 : 1;
    menu.front_end_music = 0;
}

void install_loaded_level(App& app, LoadedLevel&& level, std::uint32_t level_id) {
    // The old level's palettes and the cameras captured with them must never
    // blend into the new one's first frame.
    app.palette_frames.reset();
    app.frame_render = {};
    start_sound(app, level);
    app.clocks.game_paused = false;
    if (level.start.flag != 0) app.camera = camera_at(level.start.position, level.start.yaw);
    // The session recording carries the entry save of a level entered warm.
    app.entry_save.reset();
    if (level.entry_carry) app.entry_save = entry_save_of(*std::exchange(level.entry_carry, std::nullopt));
    app.scene = std::move(level);
    app.clocks.sim_clock = 0.0;
    LoadedLevel& installed = *app.scene;

    if (app.match_session && app.start_match_clock) start_match_clock_now(app);
    if (app.match_session && app.local_slot != 0 && installed.scene.sim) {
        sim::Sim& sim = *installed.scene.sim;
        sim::swap_local_slot(sim, app.local_slot);
        sim::apply_mp_equip(sim);
        if (sim.local_slot.body) app.camera = camera_at(sim.local_slot.body->position, app.camera.yaw);
    }
    // The duel aid's players face each other, the local one's view with them.
    if (app.match_session && installed.scene.sim && duel_aid(*installed.scene.sim, DuelAidSwitches::from_environment()))
        if (const std::optional<world::Body>& body = installed.scene.sim->local_slot.body) app.camera.yaw = body->heading;
    apply_mission_return(installed);
    take_profile(app, installed);

    rebuild_renderer(app, level_id);
    if (app.gpu) start_palette_history(app);
    app.stored_carry = current_player_carry(installed);
    app.level_id = level_id;
    app.dev_npcs = fresh_dev_npcs(level_id);
    if (installed.game_audio && installed.game_audio->music)
        if (audio::SoundSystem* sound = app.sound()) sound->request_music(installed.game_audio->music->value);
    if (app.front_end && level_id == ui::FRONT_END_LEVEL) alternate_front_end_music(*app.front_end);
    // A game level plays without the front end: its profiles and music pair
    // are kept for the next one. A movie, or one the front end's flow plays, keeps it.
    if (app.front_end && level_id != ui::FRONT_END_LEVEL && !movie_level(level_id) &&
        app.front_end->flow.top() != ui::MOVIE_STATE)
        app.close_front_end();
    if (app.front_end) ui::menu_follow_request(*app.front_end);
}

bool App::level_start_step() {
    trace("level start");
    if (weapon_model_request) {
        const std::uint8_t weapon = *std::exchange(weapon_model_request, std::nullopt);
        warm_reload(*this, weapon);
    }
    if (pending_level) start_pending_load(*this);
    if (!pending_load) return false;
    // The match's peers keep hearing from this machine while the arena loads,
    // or they would time it out; the events wait in the session's queue.
    if (match_session) {
        auto session = match_session->borrow_mut();
        if (!session->has_left()) session->poll();
    }
    return wait_for_load(*this);
}

}  // namespace gw::app
