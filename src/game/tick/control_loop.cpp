// The control-list slots of the guard tick: building and sorting the list,
// opening the loop (drawn-before flags, due messages, speech states, the
// guard snapshots), the object steps and the partner links at its close.
#include "game/tick/control_list.hpp"

#include <optional>
#include <utility>

#include "game/ai/states/dispatch.hpp"
#include "game/ai/guard_turn.hpp"
#include "game/tick/spawners.hpp"
#include "game/tick/tail.hpp"
#include "game/tick/tick_passes.hpp"
#include "game/tick/trigger_pass.hpp"
#include "game/tick/script_events_run.hpp"

namespace gw::ai {

namespace {

// Voice numbers count from 1, so number 3 reads voices[2], and 0 stands for no voice. A number
// past the end, an empty slot and a voice in its Stopping phase give false too.
bool voice_live(const objects::SoundEvents& sounds, std::uint32_t voice) {
    if (voice == 0 || voice - 1 >= sounds.voices.size()) return false;
    const std::optional<objects::SoundVoice>& v = sounds.voices[voice - 1];
    return v && v->phase != objects::VoicePhase::Stopping;
}

}  // namespace

// Each entry pushed here holds a sort key, a kind and an index into that kind's own vector.
// Erasing from or reordering one of those vectors therefore makes an already built list point at
// the wrong elements. Guards out of play and finished script objects get no entry.
std::vector<ControlEntry> collect_object_keys(const Drones& d) {
    std::vector<ControlEntry> list;
    for (std::size_t i = 0; i < d.guards.size(); ++i)
        if (d.guards[i].in_play != 0)
            list.push_back({guard_control_key(d.guards[i].spawn_order, d.guards[i].control_key),
                            static_cast<std::uint8_t>(ControlKind::Guard), i});
    gather_trigger_entries(d.triggers, list);
    gather_object_entries(d, list);
    for (std::size_t i = 0; i < d.tail.spawners.size(); ++i)
        list.push_back({d.tail.spawners[i].placement, static_cast<std::uint8_t>(ControlKind::Spawner), i});
    for (std::size_t i = 0; i < d.scripted_objects.size(); ++i)
        if (!d.scripted_objects[i].finished)
            list.push_back({d.scripted_objects[i].placement, static_cast<std::uint8_t>(ControlKind::ScriptObject), i});
    return list;
}

void build_control_list(Drones& d, const TickArgs&) {
    d.control_list = collect_object_keys(d);
    sort_control_list(d.control_list);
}

void control_loop_open(Drones& d, const TickArgs& a) {
    ControlLoop& loop = d.control_loop;
    // Starting from an empty loop drops the pairs of the last tick, so control_loop_close has to
    // read them before this runs again.
    loop = ControlLoop{};
    const std::vector<Drone>& guards = d.guards;
    for (const Drone& g : guards) loop.drawn_before.push_back(g.drawn);

    // Messages go out after the drawn flags are noted and before the snapshots below, which thus
    // show the guards as the handlers left them. A message for an index out of range or a guard
    // out of play is passed over.
    for (const DueMessage& m : take_due_messages(d.delayed_messages, d.frame))
        if (m.guard < d.guards.size() && d.guards[m.guard].in_play != 0)
            dispatch_message(d.guards[m.guard], a.refs, d.rng, d.frame, static_cast<DroneMsg>(m.message));

    // A guard adds one entry to each of these lists whether or not it is in play, so guard i is
    // entry i in all of them.
    for (const Drone& g : guards) {
        loop.speech_states.push_back(
            speech_state(g, [&](std::uint32_t voice) { return voice_live(d.sound_events, voice); }));
        loop.snapshot_a.push_back({g.health, g.pos, g.dead, static_cast<std::uint8_t>(g.team == 1 ? 1 : 0),
                                   static_cast<std::uint8_t>(g.in_play != 0 ? g.awake : 0)});
        loop.snapshot_b.push_back({g.health, g.pos, g.dead, g.drone_type,
                                   static_cast<std::uint8_t>(g.partner.index ? 1 : 0)});
        loop.able.push_back(g.in_play != 0 && g.awake != 0 && g.dead == 0 ? 1 : 0);
        loop.woken.push_back(g.woken);
    }
    // This list follows the order of spawned_guards and leaves out guards that are not awake, so
    // its positions are not guard numbers; the entry stores the number itself.
    for (const std::uint64_t i : d.spawned_guards)
        if (i < guards.size() && guards[i].awake != 0) loop.listed.push_back({i, guards[i].pos, 0});
    loop.frustum = ViewFrustum::from_look(a.view.eye, a.view.look);
}

void control_step(Drones& d, const TickArgs& a, const ControlEntry& e) {
    const ObjectStepInputs in{a.refs.world,
                              a.refs.sounds,
                              d.actor_spheres,
                              {a.view.body_pos, a.view.eye},
                              d.searchlight_shots,
                              {a.view.body_pos, a.view.eye},
                              d.camera_present != 0,
                              d.frame};
    ObjectStepOutputs out{d.noises, d.rigid_body_sounds};
    switch (static_cast<ControlKind>(e.kind)) {
        case ControlKind::Trigger:
            if (e.index < d.triggers.size())
                control_step_trigger(d, d.triggers[e.index], d.trigger_probes, d.previous_shot_traces, d.frame);
            break;
        case ControlKind::Spawner: spawner_step(d, a, e.index); break;
        case ControlKind::Searchlight: step_searchlight(d, e.index, in, out); break;
        case ControlKind::Door: step_door(d, e.index, in, out); break;
        case ControlKind::PathObject: step_path_object(d, e.index, in, out); break;
        case ControlKind::RigidBody: step_rigid_body(d, e.index, in, out); break;
        case ControlKind::ScriptObject: script::control_step_script_object(d, a.refs, e.index); break;
        // Guard entries, which collect_object_keys also lists, end up here, so this function does
        // nothing for them.
        default: break;  // spawners and script objects step with their own code
    }
}

void control_loop_close(Drones& d, const TickArgs& a) {
    // The requests stay queued for the audio side, which empties the queue;
    // only those not seen by an earlier tick get their subtitles.
    const std::vector<objects::SoundRequest>& requests = d.sound_events.requests;
    // With 5 requests and 3 already subtitled, the span holds the last 2. If the queue has been
    // emptied and now holds 1, the old count of 3 would start the span past its end, so it goes
    // back to 0.
    if (d.tail.subtitled_requests > requests.size()) d.tail.subtitled_requests = 0;
    subtitle_step(d, std::span(requests).subspan(d.tail.subtitled_requests), a.refs.sounds);
    d.tail.subtitled_requests = requests.size();
    // Applied in list order, so if a guard is found by several searchers the last pair decides its
    // partner.
    for (const auto& [found, searcher] : d.control_loop.pairs)
        if (found < d.guards.size()) d.guards[found].partner.index = searcher;
}

}  // namespace gw::ai
