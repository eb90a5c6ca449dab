/*
 * Steps the level's script timers through a running, a final and an ended stage, then drops the
 * ones marked removed. One step checks the stop channel first, then advances the script in
 * progress, and only after that touches the stage and its clocks. A timer holds at most one script
 * instance, and a new start releases the old one first.
 */
#include "game/tick/script_timer_pass.hpp"

#include <algorithm>

#include "game/tick/tick.hpp"
#include "game/tick/tick_passes.hpp"
#include "game/objects/voice_link.hpp"
#include "game/tick/nis_scripts.hpp"

namespace gw::ai {

namespace {

// The owner matrix of a timer's scripts: no turn, placed at the timer.
Mat4 timer_matrix(const objects::ScriptTimer& t) {
    Mat4 m{};
    m[0][0] = m[1][1] = m[2][2] = m[3][3] = 1.0f;
    m[3][0] = t.origin.x;
    m[3][1] = t.origin.y;
    m[3][2] = t.origin.z;
    return m;
}

// Channel 0 means no channel and reads as off, so a caller for whom 0 means "no condition" must
// test for it separately, as the enable check does.
bool channel_on(const Channels& channels, std::uint16_t channel) {
    return channel != 0 && channels.value(channel) != 0;
}

void release_instance(Drones& d, objects::ScriptTimer& t) {
    if (t.instance) objects::NisScripts::stop_instance(d, *t.instance);
    t.instance.reset();
    t.instance_flag = 0;
}

void start_script(Drones& d, objects::ScriptTimer& t, std::uint32_t key) {
    release_instance(d, t);
    const auto [started, index] = objects::NisScripts::start_instance(d, key, timer_matrix(t), 0);
    // The old instance is already released here, so a failed start leaves the timer without a
    // script and `signalled` at 0.
    if (!started) return;
    t.instance = index;
    t.instance_flag = 1;
    t.signalled = 1;
}

void end_timer(Drones& d, objects::ScriptTimer& t) {
    release_instance(d, t);
    stop_voice(d.sound_events, t.voice_link);
    t.removed = 1;
}

}  // namespace

void step_script_timer(Drones& d, objects::ScriptTimer& t, WorldAccess& world) {
    t.signalled = 0;
    if (channel_on(d.channels, t.stop_channel)) {
        end_timer(d, t);
        return;
    }
    // The running script goes on whatever the enable channel says; only the
    // clocks wait for it.
    if (t.instance) {
        const std::uint64_t i = *t.instance;
        const bool live = i < d.script_instances.size() && d.script_instances[i].runs();
        if (live) {
            const std::vector<Vec3> points = objects::NisScripts::run_instance(d, i, world, d.frame);
            if (!points.empty()) t.target = points.front();
        }
        // Looks again after the run, since that call may have finished the script; the timer can
        // then start another in the same tick.
        if (!live || !d.script_instances[i].runs()) release_instance(d, t);
    }
    if (t.stage == SCRIPT_TIMER_ENDED) {
        // Its clocks are done: the timer goes once its final script is over.
        if (!t.instance) end_timer(d, t);
        return;
    }
    if (t.enable_channel != 0 && !channel_on(d.channels, t.enable_channel)) return;

    switch (t.stage) {
        case SCRIPT_TIMER_RUNNING:
            t.duration -= SCRIPT_TIMER_STEP;
            t.interval -= SCRIPT_TIMER_STEP;
            // Duration is tested before interval, so when both run out together only the final
            // script starts, replacing a random one still running.
            if (!(t.duration > 0.0f)) {
                t.stage = SCRIPT_TIMER_FINAL;
                start_script(d, t, t.final_script);
            } else if (!(t.interval > 0.0f)) {
                t.interval = t.interval_init;
                // A script still running keeps its turn; the choice draws only when one starts.
                if (!t.instance) start_script(d, t, d.rng.coin() == 0 ? t.script_a : t.script_b);
            }
            break;
        case SCRIPT_TIMER_FINAL:
            t.end_delay -= SCRIPT_TIMER_STEP;
            if (!(t.end_delay > 0.0f)) {
                if (t.end_channel != 0) d.channels.set(t.end_channel, 1, d.frame);
                t.stage = SCRIPT_TIMER_ENDED;
            }
            break;
        default: break;
    }
}

void script_timer_pass(Drones& d, const TickArgs& a) {
    for (objects::ScriptTimer& t : d.script_timers)
        if (t.removed == 0) step_script_timer(d, t, *a.refs.world_access);
    // Removal waits until the loop is over, because erasing inside it would invalidate the
    // iteration.
    std::erase_if(d.script_timers, [](const objects::ScriptTimer& t) { return t.removed != 0; });
}

}  // namespace gw::ai
