/*
 * Drives one frame as a chain of phases that hand state on through the `App`, with two early
 * returns that cut the frame short. The pause state and the sound flag are written late in a frame
 * and read early in the next, so the order of the calls matters. The member wrappers give `trace`
 * a phase name and then forward to free functions. The network test aids run only in a match and
 * gather their lines into one text before it is written.
 */
#include "app/frame/update.hpp"

#include "app/draw/frame_requests.hpp"
#include "app/frame/frame_tail.hpp"
#include "app/frame/front_end_media.hpp"
#include "app/frame/menu_script.hpp"
#include "app/frame/tick_loop.hpp"
#include "app/online/net_test_aids.hpp"
#include "app/online/online.hpp"
#include "app/reports/desync_report.hpp"
#include "core/diag.hpp"

namespace gw::app {

bool pause_state(const App& app) {
    return app.input.dev_pause || (app.front_end && app.front_end->page == PAUSE_PAGE);
}

void App::update(float dt) {
    pad_and_menu_script();
    clocks.movie_ticks = movie_ticks(clocks.movie_clock, dt);
    front_end_movies();
    online_lobby_step();
    front_end_music_sound(dt);
    apply_options();
    // A true result ends the frame here, before the pause switch, the ticks and the front-end
    // tick.
    if (level_start_step()) return;
    dev_requests(dt);
    online_match_events();
    frame_instant = monotonic_clock();

    const bool paused = pause_state(*this);
    if (paused && !match_session && scene) scene->pause_fade = 1.0f;
    // Acts only on a change. The sound phase above has already run with the old value, so it sees
    // a new pause one frame later.
    if (paused != clocks.game_paused) {
        clocks.game_paused = paused;
        if (scene && scene->scene.sim) scene->scene.sim->drones.paused = paused ? 1 : 0;
        if (audio::SoundSystem* s = sound()) s->set_paused(paused);
    }

    bool simulate = false;
    // Outside a match any front-end page stops the simulation. In a match it runs behind the pause
    // page alone, and only while `start_match_clock` is not set.
    if (!front_end) {
        if (input.dev_pause) return;  // not even the front-end tick runs
        simulate = true;
    } else if (match_session && !start_match_clock) {
        // In a match the pause page is the page shown over the running game.
        simulate = front_end->page == PAUSE_PAGE && !input.dev_pause;
    }
    if (simulate) {
        trace("tick count");
        const std::uint32_t count = sim_tick_count(*this, dt);
        // Cleared just before the ticks, because the next frame's sound phase reads it to learn
        // whether they stepped the sound.
        sound_stepped = false;
        const Instant tick_loop_start = monotonic_clock();
        run_tick_loop(*this, count);
        frame_tail(count, tick_loop_start);
    }
    front_end_tick(dt);
}

void App::pad_and_menu_script() {
    trace("pad and menu script");
    // The `app::` is needed: inside the member the bare name would find the member itself.
    app::pad_and_menu_script(*this);
}
void App::front_end_movies() {
    trace("front-end movies");
    app::front_end_movies(*this);
}
void App::online_lobby_step() {
    trace("online lobby");
    app::online_lobby_step(*this);
}
void App::front_end_music_sound(float dt) {
    trace("front-end music and sound");
    app::front_end_music_sound(*this, dt);
}
void App::apply_options() {
    trace("options");
    app::apply_options(*this);
}
void App::online_match_events() {
    trace("online match events");
    app::online_match_events(*this);
    desync_step(*this);
}
void App::frame_tail(std::uint32_t ticks, Instant tick_loop_start) {
    trace("frame tail");
    app::frame_tail(*this, ticks, tick_loop_start);
}
void App::front_end_tick(float dt) {
    trace("front-end tick");
    app::front_end_tick(*this, dt);
}
void App::open_debriefing_front_end() {
    trace("debriefing");
    raise_debriefing(*this);
}

void App::apply_net_test_aids(ReplayRecord& rec) {
    if (!match_session) return;
    std::string lines;
    // Without a simulation the input aids get a null pointer, while the two aids below return
    // early.
    sim::Sim* sim = scene && scene->scene.sim ? &*scene->scene.sim : nullptr;
    apply_input_aids(NetAidSwitches::from_environment(), net_aid_counters(),
                     NetAidTick{clocks.net_tick, local_slot, input.left_button_held}, sim, rec, lines);
    if (!lines.empty()) diag_text(lines);
}

void App::net_aids_after_step() {
    if (!match_session || !scene || !scene->scene.sim) return;
    std::string lines;
    apply_perturb_aid(NetAidSwitches::from_environment(), clocks.net_tick, *scene->scene.sim, lines);
    if (!lines.empty()) diag_text(lines);
}

void App::net_aids_after_advance() {
    if (!match_session || !scene || !scene->scene.sim) return;
    std::string lines;
    if (capture_aids(NetAidSwitches::from_environment(), net_aid_counters(), clocks.net_tick, *scene->scene.sim, lines))
        CAPTURE_REQUEST.store(true);
    if (!lines.empty()) diag_text(lines);
}

}  // namespace gw::app
