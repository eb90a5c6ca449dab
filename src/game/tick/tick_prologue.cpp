/*
 * Runs two slots of the guard tick on the shared `Drones` state. `tick_prologue` handles releases
 * first, then the alarm, and records positions and refills idle timers on the guard list that
 * results. `frame_bookkeeping` moves this tick's shots and seen flag into their "previous" fields
 * before clearing them, steps the exit timer, and refreshes the blocked links from a door-link map
 * it builds once.
 */
#include "game/tick/tick_prologue.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "game/tick/tick.hpp"
#include "game/tick/tick_passes.hpp"

namespace gw::ai {

namespace {

constexpr std::uint32_t RELEASE_CHANNEL = 53;
constexpr std::uint8_t RELEASE_STATE = 68;

// Not the nearest f32 to -1/480: the decay the timer has always had.
constexpr float ALARM_STEP = float_from_bits(0xBB08888Bu);

bool releases_on_53(std::uint8_t code) { return code == 41 || code == 42 || code == 136; }

}  // namespace

void release_on_channel_53(std::span<objects::Drone> guards, Channels& channels, std::uint32_t frame) {
    // The size test comes first, so a channel list too short to hold channel 53 is never read
    // there.
    if (channels.values.size() <= RELEASE_CHANNEL || !channels.is_set(RELEASE_CHANNEL)) return;
    for (objects::Drone& g : guards) {
        if (g.state == RELEASE_STATE && releases_on_53(g.release_code)) {
            if (g.release_sets_channel != 0) {
                g.release_pending = 1;
                g.release_channel = g.release_code;
                g.release_sets_channel = 0;
            }
            g.released = 1;
            g.in_play = 0;
            g.awake = 0;
        }
        // Runs for every guard, released above or not. The exchange clears the request as it reads
        // it, so each one sets its channel once; a guard released with code 41 sets channel 41 in
        // this same pass.
        const std::uint8_t pending = std::exchange(g.release_pending, std::uint8_t{0});
        if (pending == 1) channels.set(g.release_channel, 1, frame);
    }
}

float alarm_decay(float seconds) { return std::max(seconds + ALARM_STEP, 0.0f); }

float idle_time_of(std::uint32_t anim) {
    switch (anim) {
        case 0x500002E: return 1.064f;
        case 0x500002F: return 1.019f;
        case 0x5000030: return 1.064f;
        default: return 1.05f;
    }
}

void refill_idle_timers(std::span<objects::Drone> guards) {
    for (objects::Drone& g : guards) {
        if (g.in_play == 0 || g.dead != 0 || g.idle_timer != 0.0f) continue;
        // Height is not compared, so a guard moved only up or down keeps its timer at 0.
        if (g.pos.x == g.idle_point.x && g.pos.z == g.idle_point.z) continue;
        g.idle_timer = idle_time_of(g.anim_resource);
    }
}

bool step_exit_timer(ExitTimer& timer, const Channels& channels) {
    if (!channels.is_set(1)) {
        timer.running = 0;
        return false;
    }
    // The first set tick counts 1, so `> 240` first holds on the 241st. After a gap `running` is 0
    // and counting restarts at 1, whatever `count` still holds.
    timer.count = timer.running != 0 ? timer.count + 1 : 1;
    timer.running = 1;
    return timer.count > TIMED_EXIT_TICKS;
}

void tick_prologue(Drones& d, const TickArgs& /*a*/) {
    release_on_channel_53(d.guards, d.channels, d.frame);
    if (d.alarm_running != 0) d.alarm_timer = alarm_decay(d.alarm_timer);
    d.guard_positions_before.clear();
    for (const objects::Drone& g : d.guards) d.guard_positions_before.push_back(g.pos);
    for (objects::Drone& g : d.guards) g.touched = 0;
    refill_idle_timers(d.guards);
}

void frame_bookkeeping(Drones& d, const TickArgs& a) {
    // The tick has already moved the frame counter on. The shots gathered last
    // tick become the ones the triggers test this tick.
    d.previous_shot_traces = std::exchange(d.shot_traces, {});
    d.player_position = a.view.body_pos;
    d.player_point = a.view.take_point;
    d.player_seen_before = d.player_seen_now;
    d.player_seen_now = 0;
    if (d.level_id == TIMED_EXIT_LEVEL && d.level_change.raised == 0 && step_exit_timer(d.exit_timer, d.channels))
        d.level_change = {1, TIMED_EXIT_TARGET};
    // An empty map is stored when there is no navigation graph, so the dereference below holds and
    // the build is not tried again.
    if (!d.door_links) {
        std::vector<Vec3> points;
        points.reserve(d.doors.doors.size());
        for (const objects::Door& door : d.doors.doors) points.push_back(door.sph_pos);
        d.door_links = a.refs.nav != nullptr ? DoorLinkMap::build(*a.refs.nav, points) : DoorLinkMap{};
    }
    d.blocked_links.rebuild(*d.door_links, d.doors.doors, d.channels);
}

}  // namespace gw::ai
