// A guard's turn in the control-list loop, as the tick's guard slots: the
// preparation, the drawn gate with the lending of the tick's scratch
// containers, the clones and state rules with the messages and timers, the
// brain's update, and the requests it left with the speech cues and facing.
#include "game/ai/guard_turn.hpp"

#include <cmath>
#include <utility>

#include <fmt/core.h>

#include "core/diag.hpp"
#include "core/switches.hpp"
#include "game/ai/states/dispatch.hpp"
#include "game/ai/guard_inputs.hpp"
#include "game/ai/guard_world.hpp"
#include "game/ai/senses/view.hpp"
#include "game/world/world.hpp"

namespace gw::ai {
namespace {

// Messages share the level's generator and frame number, so changing the order of deliveries can
// change the random draws that later steps and guards get.
void deliver(GuardState& d, const TickArgs& a, Drone& g, std::uint8_t message) {
    dispatch_message(g, a.refs, d.rng, d.frame, static_cast<DroneMsg>(message));
}

// The head look of the guard set-up and the world's cells, as the turn's steps ask them.
class SetupServices final : public GuardServices {
public:
    // Only a reference is kept, so the TickRefs passed in must outlive this object.
    SetupServices(const TickRefs& refs) : refs_(refs) {}
    std::optional<std::pair<float, float>> head_look_angles(const Drone& g, Vec3 point) const override {
        return refs_.setup->head_look_angles(g, refs_, point);
    }
    std::optional<std::uint64_t> enabled_volume_at(Vec3 point) const override {
        return world_cell_at(refs_.world, point);
    }

private:
    const TickRefs& refs_;
};

// Each exchange moves a container into the guard and leaves an empty one in the shared state.
// Until give_back runs, the shared containers must not be used, and lending to a second guard
// would hand it empty ones.
void lend(GuardState& d, Drone& g) {
    g.lent_node_lists_a = std::exchange(d.node_lists_a, {});
    g.lent_node_lists_b = std::exchange(d.node_lists_b, {});
    g.lent_blocked_links = std::exchange(d.blocked_links.storage(), {});
    g.lent_records = std::exchange(d.record_scratch, {});
}

// Every end of a turn gives the containers back, so that the next guard finds them.
void give_back(GuardState& d, Drone& g) {
    d.node_lists_a = std::exchange(g.lent_node_lists_a, {});
    d.node_lists_b = std::exchange(g.lent_node_lists_b, {});
    d.blocked_links.storage() = std::exchange(g.lent_blocked_links, {});
    d.record_scratch = std::exchange(g.lent_records, {});
}

// An index past the end of the door list counts as no door, so callers may index with the result
// directly.
std::optional<std::uint64_t> door_at(const GuardState& d, std::optional<std::uint64_t> door) {
    if (door && *door < d.doors.doors.size()) return door;
    return std::nullopt;
}

// A door whose state is Open needs no use; the tick then leaves it alone.
std::uint8_t door_needs_no_use(const GuardState& d, std::optional<std::uint64_t> door) {
    // Having no door also yields 1, so a 0 means there is a valid door in some state other than
    // Open.
    const std::optional<std::uint64_t> at = door_at(d, door);
    return !at || d.doors.doors[*at].state == objects::DOOR_OPEN ? 1 : 0;
}

std::optional<std::uint64_t> route_node(const Drone& g) {
    if (g.route) return g.route->node;
    if (g.alt_route) return g.alt_route->node;
    return std::nullopt;
}

}  // namespace

void guard_prepare(GuardState& d, const TickArgs& a, std::uint64_t guard) {
    Drone& g = d.guards[guard];
    // When the two positions are exactly equal, the distance, angle and eye keep the values they
    // already had.
    if (g.awake != 0 && g.team != 2 && !(d.player_position == a.view.body_pos)) {
        const float dx = d.player_position.x - g.pos.x, dy = d.player_position.y - g.pos.y, dz = d.player_position.z - g.pos.z;
        g.dist_to_player = std::sqrt(dx * dx + dy * dy + dz * dz);
        g.angle_to_player = console_atan2(dx, dz);
        g.player_eye = a.view.eye;
    }
    // Channel number 0 means nothing is watched, so its flag is 0 whatever the channels hold.
    for (std::size_t k = 0; k < g.watch_flags.size(); ++k)
        g.watch_flags[k] = g.watch_channels[k] != 0 && d.channels.is_set(g.watch_channels[k]) ? 1 : 0;
}

void guard_drawn_gate(GuardState& d, const TickArgs& a, std::uint64_t guard) {
    Drone& g = d.guards[guard];
    const std::optional<ViewFrustum>& frustum = d.control_loop.frustum;
    const bool in_view = frustum && frustum->contains(g.pos);
    if (g.awake == 0) {
        g.drawn = 0;
    } else if (d.visible_cells && g.cell) {
        const std::vector<std::uint8_t>& cells = *d.visible_cells;
        g.drawn = *g.cell < cells.size() && cells[*g.cell] == 1 && in_view ? 1 : 0;
    } else {
        const Vec3 head{g.pos.x, g.pos.y + 0.6f, g.pos.z};
        // Without a world nothing blocks the line, which leaves the result to the rest of the
        // drawn test.
        const auto blocked = [&](const Vec3& from, const Vec3& to) {
            return a.refs.world != nullptr && a.refs.world->segment_blocked(from, to, true, true);
        };
        g.drawn = drone_drawn_test(frustum, blocked, g.pos, head) ? 1 : 0;
    }
    // This differs from `drawn`: an awake guard inside the frustum but in a hidden cell gets
    // in_view 1 and drawn 0.
    g.in_view = g.awake != 0 && in_view ? 1 : 0;
    lend(d, g);
}

bool guard_clones_misc(GuardState& d, const TickArgs& a, std::uint64_t guard) {
    Drone& g = d.guards[guard];
    ControlLoop& loop = d.control_loop;
    const std::uint32_t t = d.frame;

    g.allies = d.shown_in_order;
    g.other_guards = d.live_guard_points;

    if (neighbour_level(a.refs.level_id)) neighbour_rule(g, guard, loop.listed, loop.able, loop.woken);

    const Wake wake = wake_guard(g, d.channels);
    // The turn stops here and guard_requests must not follow, so the lent containers go back now.
    // No message is delivered and no timer is looked at.
    if (wake.result == WakeResult::LeftPlay) {
        give_back(d, g);
        return false;
    }
    if (wake.request) request_state(g, *wake.request);

    if (g.state == 10 && !partner_holds(g, guard, loop.snapshot_a)) request_state(g, 12);
    // The state test comes first because pair_search also appends to the shared pairs; it must run
    // only for guards in state 8 or 9.
    if ((g.state == 8 || g.state == 9) && pair_search(g, guard, loop.snapshot_b, loop.speech_states, loop.pairs))
        request_state(g, 4);
    // The event counts only on its exact tick; one marked for another tick stays set.
    if (g.pair_event.set != 0 && g.pair_event.tick == t) {
        g.pair_event.set = 0;
        if (g.pair.index) {
            const std::uint64_t p = *g.pair.index;
            // Health comes from the copy taken when the loop opened, not from the live guard. An
            // index past that copy counts as dead, and then only state 9 still gets the animation.
            const bool alive = p < loop.snapshot_b.size() && loop.snapshot_b[p].health > 0.0f;
            if (alive || g.state == 9) request_anim_state(g, a.refs, 0x58, 0, 0, static_cast<DroneMsg>(5));
        }
    }

    // Outgoing messages wait in the shared list for their tick.
    for (const objects::OutgoingMessage& m : g.outgoing_messages)
        d.delayed_messages.push_back({m.target, m.message, t + static_cast<std::uint32_t>(m.delay)});
    // Clearing keeps the same messages from being queued again next turn. A delay of 30 at frame
    // 100 was queued for frame 130.
    g.outgoing_messages.clear();

    g.speech_done = 1;
    // Voice numbers start at 1 and 0 means none, so voice 3 reads slot 2. An unknown voice leaves
    // speech_done at 1; an empty or stopping slot also counts as done.
    if (g.speaking != 0 && g.speech_voice != 0 && g.speech_voice - 1 < d.sound_events.voices.size()) {
        const std::optional<objects::SoundVoice>& v = d.sound_events.voices[g.speech_voice - 1];
        g.speech_done = !v || v->phase == objects::VoicePhase::Stopping ? 1 : 0;
    }
    // The chatter tick is copied in here and written back in guard_requests, so a change made by
    // one guard is seen by the next one in the loop.
    g.next_chatter_tick = d.next_chatter_tick;
    g.saw_player_last_tick = d.player_seen_before;
    take_turn_inputs(g, d, a.view);

    // This comes ahead of the start message, so on its first turn a flagged guard gets 23 before
    // 1.
    if (guard < d.hazard_flags.size() && d.hazard_flags[guard] != 0) deliver(d, a, g, 23);
    g.skip_door_use = door_needs_no_use(d, g.door);
    if (g.started == 0) {
        g.started = 1;
        g.start_mark = {1, t};
        deliver(d, a, g, 1);
        // Time and log entry are written after message 1, so they record the state which that
        // message left.
        g.state_since = t;
        g.state_log.push_back({t, g.state});
    }

    // Each timer is looked at after the previous one's message, which may
    // have changed the state and so disarmed the later ones.
    if (g.state_timer && t >= *g.state_timer) {
        if (switch_present("GW_GUARD_DBG"))
            diag_line(fmt::format("[dbg] timer_c fires frame {} drone {} state {}", t, guard, g.state));
        // The timer is disarmed before its message, so a new time set while handling the message
        // is not erased.
        g.state_timer.reset();
        deliver(d, a, g, 12);
    }
    if (g.second_timer && t >= *g.second_timer) {
        g.second_timer.reset();
        deliver(d, a, g, 13);
    }
    if (g.random_timer && t >= *g.random_timer) {
        g.random_timer.reset();
        deliver(d, a, g, 4);
    }
    if (g.scheduled_message && t >= g.scheduled_message->due) {
        // The message number is copied first because the reset destroys the stored value.
        const std::uint8_t m = g.scheduled_message->message;
        g.scheduled_message.reset();
        deliver(d, a, g, m);
    }

    if (g.drone_type == 17 && d.channels.values.size() >= 2) {
        if (d.channels.is_set(1)) d.channels.set(155, 1, t);
        if (d.channels.values.size() >= 156 && d.channels.is_set(155)) {
            const float dx = a.view.body_pos.x - g.pos.x, dy = a.view.body_pos.y - g.pos.y,
                        dz = a.view.body_pos.z - g.pos.z;
            if (std::sqrt(dx * dx + dy * dy + dz * dz) > 10.0f) g.pending_mission_event = objects::MissionSignal{0, 99};
        }
    }
    decay_alert(g);
    // The count stops at its maximum instead of wrapping to 0; any aimed_at other than 1 restarts
    // it from 0.
    g.aimed_at_ticks = g.aimed_at != 1 ? 0 : g.aimed_at_ticks == UINT32_MAX ? UINT32_MAX : g.aimed_at_ticks + 1;
    return true;
}

void guard_ai_update(GuardState& d, const TickArgs& a, std::uint64_t guard) { deliver(d, a, d.guards[guard], 3); }

void guard_requests(GuardState& d, const TickArgs& a, std::uint64_t guard) {
    Drone& g = d.guards[guard];
    ControlLoop& loop = d.control_loop;
    const std::uint32_t t = d.frame;

    if (g.drone_type == 29) {
        if (g.flight_enabled == 1 && g.flight_target.active != 0) {
            const Vec3 p = g.flight_target.position;
            const float dx = p.x - g.pos.x, dy = p.y - g.pos.y, dz = p.z - g.pos.z;
            const float r = std::sqrt(dx * dx + dy * dy + dz * dz);
            // Dividing by r gives a unit direction, so the guard gains a sixtieth of flight_speed
            // per turn at any distance. With speed 6 and a target 3 units along x, k is about
            // 0.0333 and x velocity grows by 0.1. The test avoids dividing by zero.
            if (r > 0.0001f) {
                const float k = g.flight_speed * 0.016666668f / r;
                g.velocity = {g.velocity.x + dx * k, g.velocity.y + dy * k, g.velocity.z + dz * k};
            }
        }
        // Each turn closes a fifth of the remaining angle: a gap of 1.0 shrinks to 0.8, then 0.64.
        g.facing += 0.2f * wrapped_angle_delta(g.facing, g.facing_goal);
    }

    // The request is copied and its flag cleared first, so a request raised by the message below
    // survives until the next turn.
    const objects::PathPointRequest door_request = g.door_request;
    g.door_request.flag = 0;
    if (door_request.flag == 1) {
        // Without a route node the door stays as it was; a node and point missing from the map
        // clear it.
        if (const std::optional<std::uint64_t> node = route_node(g)) {
            const auto it = d.door_point_map.find({*node, door_request.point});
            if (it != d.door_point_map.end()) {
                g.door = it->second;
                g.skip_door_use = door_needs_no_use(d, g.door);
            } else {
                g.door.reset();
            }
        }
        if (g.state == 0x81) deliver(d, a, g, 1);
    }

    const objects::PathPointRequest object_request = g.object_point_request;
    g.object_point_request.flag = 0;
    if (object_request.flag != 0) {
        if (const std::optional<std::uint64_t> node = route_node(g)) {
            const std::pair<std::uint64_t, std::uint16_t> key{*node, object_request.point};
            // The points' script objects are bound once the script objects exist;
            // until then the map stays empty and binds nothing.
            if (!d.object_point_map) d.object_point_map.emplace();
            const auto it = d.object_point_map->find(key);
            g.bound_object = it != d.object_point_map->end() ? std::optional<std::uint64_t>(it->second) : std::nullopt;
            // The insert succeeds only for a key not yet in the set, so a guard reaching a used
            // point is still bound to its object but does not enter state 0x82.
            if (d.used_object_points.insert(key).second) {
                g.state_before_point = g.state;
                request_state(g, 0x82);
            }
        }
    }

    // The exchange clears the request even when the other tests fail, so a refused retreat is
    // dropped, not postponed. Excluding state 33 keeps that state from being saved as the one
    // before the retreat.
    if (std::exchange(g.retreat_request, 0) != 0 &&
        (d.channels.values.size() < 154 || !d.channels.is_set(153)) && g.state != 33) {
        g.state_before_retreat = g.state;
        request_state(g, 33);
    }

    g.wake_object = 0;  // a bound script object is started with the script objects

    if (std::exchange(g.door_search, 0) != 0) {
        std::optional<std::uint64_t> nearest;
        float best = 0.0f;
        for (std::size_t i = 0; i < d.doors.doors.size(); ++i) {
            const Vec3 p = d.doors.doors[i].pos;
            const float dx = p.x - g.pos.x, dy = p.y - g.pos.y, dz = p.z - g.pos.z;
            const float d2 = dx * dx + dy * dy + dz * dz;
            // The limit is 2 units, compared squared. On equal distances the lower index wins, and
            // if no door is near enough the guard's door is cleared.
            if (d2 < 4.0f && (!nearest || d2 < best)) {
                nearest = i;
                best = d2;
            }
        }
        g.door = nearest;
        g.skip_door_use = door_needs_no_use(d, g.door);
    }

    // This follows the door request and the search, so it acts on the door chosen in this turn.
    guard_door_step(d, guard);

    if (g.awake != 0 && roster_state(g.state) && g.roster_member == 1 &&
        d.alert_watch.count_guard(guard, g.reacted != 0, g.unseen_ticks, g.dist_to_player))
        d.alert_level = 5;

    d.next_chatter_tick = g.next_chatter_tick;
    // Sightings go into a separate flag while the guards read player_seen_before, so one guard's
    // sighting does not alter what later guards read from it.
    if (g.reports_sighting != 0 && g.player_los == 1) d.player_seen_now = 1;

    const SetupServices services(a.refs);
    CueState cues{d.cue_channel, d.cue_delay, d.sighting_cue_done, d.lost_cue_done, d.cues_blocked};
    speech_cues(g, cues, d.player_seen_before, a.refs.level_id, d.channels, a.view.body_pos, services, d.rng, t);
    d.cue_channel = cues.cue_channel;
    d.cue_delay = cues.cue_delay;
    d.sighting_cue_done = cues.sighting_cue_done;
    d.lost_cue_done = cues.lost_cue_done;

    overlay_track(g, a.refs.anim_records, d.rng, t);

    // Requests are moved out after the cues have added theirs, and the emptied list keeps them
    // from being spoken twice.
    if (!g.speech_requests.empty()) loop.speech.push_back({guard, std::exchange(g.speech_requests, {})});
    // From here on the guard no longer holds the containers, so face_and_look cannot rely on them.
    give_back(d, g);
    face_and_look(g, services, a.view.eye, d.rng, t);
}

namespace {

objects::Drone* door_guard(GuardState& d, std::uint64_t guard) {
    return guard < d.guards.size() ? &d.guards[guard] : nullptr;
}

}  // namespace

void guard_door_approach(GuardState& d, std::uint64_t guard) {
    objects::Drone* g = door_guard(d, guard);
    if (g == nullptr || g->awake == 0 || !g->door) return;
    const std::uint32_t t = d.frame;
    // Widening to 64 bits keeps the sum from wrapping. A door used at tick 100 may be asked for
    // again from tick 161.
    if (!(std::uint64_t{g->door_used_tick} + 60 < t)) return;
    if (*g->door >= d.doors.doors.size()) return;
    const Vec3 p = d.doors.doors[*g->door].pos;
    const float dx = p.x - g->pos.x, dy = p.y - g->pos.y, dz = p.z - g->pos.z;
    if (dx * dx + dy * dy + dz * dz > 4.0f) {
        g->door.reset();
        g->door_latch = {};
    } else if (g->skip_door_use == 0) {
        // This only raises a flag; the door reacts when guard_door_step next runs for this guard.
        g->use_door = 1;
    }
}

void guard_door_step(GuardState& d, std::uint64_t guard) {
    objects::Drone* g = door_guard(d, guard);
    if (g == nullptr || g->use_door == 0) return;
    // The flag is cleared before the checks, so a use that cannot be carried out is dropped, not
    // retried.
    g->use_door = 0;
    if (!g->door || *g->door >= d.doors.doors.size()) return;
    if ((d.doors.doors[*g->door].state & objects::DOOR_SHUT) == 0) return;
    d.doors.react(*g->door, g->pos, false, d.channels, d.frame, d.control_loop.door_sounds);
    // Only a use that reached the door restarts the wait in guard_door_approach.
    g->door_used_tick = d.frame;
}

}  // namespace gw::ai
