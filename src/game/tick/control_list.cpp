/*
 * Builds and orders the tick's control list and steps the level objects it names. Gathering
 * appends one entry per object with its index in its own list, sorting fixes the order, and the
 * step functions take such an index back to the same lists. Each step works on the shared drones
 * state, passing its channels and random generator on where needed, and leaves sounds, noises and
 * particles behind. Since random draws come from that one generator, moving a step or a spawn
 * changes every draw after it.
 */
#include "game/tick/control_list.hpp"

#include <algorithm>
#include <utility>

#include "game/objects/particles.hpp"
#include "game/world/rigid_bodies.hpp"
#include "game/world/world.hpp"

namespace gw::ai {

void sort_control_list(std::vector<ControlEntry>& list) {
    // The sort has to be stable, as entries alike in key and kind compare equal and a plain sort
    // could swap them. Door 7, rigid body 9 and searchlight 7 come out as rigid body 9,
    // searchlight 7, door 7.
    std::stable_sort(list.begin(), list.end(), [](const ControlEntry& a, const ControlEntry& b) {
        return a.key != b.key ? a.key > b.key : a.kind < b.kind;
    });
}

// Compacts `pending` in place: `kept` never passes `i`, so a write only lands on an entry already
// read. With due ticks 5, 9 and 3 at frame 5, the first and third are returned and 9 moves to the
// front.
std::vector<DueMessage> take_due_messages(std::vector<DelayedMessage>& pending, std::uint32_t frame) {
    std::vector<DueMessage> due;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < pending.size(); ++i) {
        const DelayedMessage m = pending[i];
        if (message_due(m.due, frame))
            due.push_back({m.guard, m.message});
        else
            pending[kept++] = m;
    }
    pending.resize(kept);
    return due;
}

void gather_object_entries(const objects::Drones& drones, std::vector<ControlEntry>& out) {
    const auto kind = [](ControlKind k) { return static_cast<std::uint8_t>(k); };
    // Only a head steps its searchlight; the other parts follow it.
    const std::vector<objects::Searchlight>& lights = drones.searchlights.lights;
    // The index counts all lights, not just heads, because `step_searchlight` uses it on the full
    // list.
    for (std::size_t i = 0; i < lights.size(); ++i)
        if (lights[i].role == objects::SEARCHLIGHT_HEAD)
            out.push_back({lights[i].placement, kind(ControlKind::Searchlight), i});
    const std::vector<objects::Door>& doors = drones.doors.doors;
    for (std::size_t i = 0; i < doors.size(); ++i) out.push_back({doors[i].placement, kind(ControlKind::Door), i});
    const std::vector<objects::PathRotator>& rotators = drones.path_rotators.rotators;
    for (std::size_t i = 0; i < rotators.size(); ++i)
        out.push_back({rotators[i].placement, kind(ControlKind::PathObject), i});
    const std::vector<world::RigidBody>& bodies = drones.rigid_bodies.bodies;
    for (std::size_t i = 0; i < bodies.size(); ++i)
        out.push_back({bodies[i].placement_index, kind(ControlKind::RigidBody), i});
}

std::vector<Vec3> spark_points(std::span<const SparkSource> sources, std::uint32_t frame) {
    std::vector<Vec3> points;
    // A source with phase 3 sparks at frames 4, 11 and 18, so different phases spread the sparks
    // over the ticks.
    for (const SparkSource& s : sources)
        if (s.state == 1 && s.beam == 2 && s.hit == 1 && (s.phase + frame) % 7 == 0) points.push_back(s.point);
    return points;
}

// The step needs a world and a valid index, but the spark and lamp passes below run on every call.
// They cover all lights, so a source that is due gives a puff, and its random draws, once for each
// head stepped in that tick.
void step_searchlight(objects::Drones& drones, std::size_t index, const ObjectStepInputs& in, ObjectStepOutputs& out) {
    if (in.world != nullptr && index < drones.searchlights.lights.size()) {
        for (const objects::SearchlightSound& s :
             drones.searchlights.step(index, *in.world, in.viewer, drones.channels, in.shots, in.frame))
            play_noise(drones.sound_events, in.sound_table, out.noises, s.id, s.position);
    }
    // Every searchlight of the list may spark, not only the one stepped. A
    // spark is a smoke puff; the body around its point gives its ceiling and drift.
    std::vector<SparkSource> sources;
    // Gathered after the step, so that whatever it changed in the lights already counts this tick.
    for (const objects::Searchlight& l : drones.searchlights.lights)
        sources.push_back({l.role, l.beam_state, l.beam_hit_valid, l.spark_phase, l.beam_hit});
    for (const Vec3& p : spark_points(sources, in.frame))
        objects::spawn_smoke_puff_b(drones.particles, drones.rng, p, drones.rigid_bodies.volume_at(p));
    // A spot whose lamp went out takes its dynamic light with it.
    const std::vector<objects::Searchlight>& lights = drones.searchlights.lights;
    for (std::size_t i = 0; i < lights.size(); ++i) {
        if (lights[i].role != objects::SEARCHLIGHT_SPOT || lights[i].light_option) continue;
        // Only lights of the searchlight kind are matched, since the owner is an index into the
        // searchlights. This pass switches lights off and never on.
        for (objects::DynamicLight& l : drones.dynamic_lights.lights)
            if (l.kind == objects::LIGHT_SEARCHLIGHT && l.owner && *l.owner == i) l.on = 0;
    }
}

// Doors step without a world, unlike the other objects here.
void step_door(objects::Drones& drones, std::size_t index, const ObjectStepInputs& in, ObjectStepOutputs& out) {
    if (index >= drones.doors.doors.size()) return;
    for (const objects::DoorSound& s : drones.doors.tick_door(index, drones.channels, in.actors, in.frame))
        play_noise(drones.sound_events, in.sound_table, out.noises, s.id, s.position);
}

void step_path_object(objects::Drones& drones, std::size_t index, const ObjectStepInputs& in, ObjectStepOutputs& out) {
    objects::PathRotators& rotators = drones.path_rotators;
    if (in.world != nullptr && index < rotators.rotators.size()) {
        objects::PathRotator& r = rotators.rotators[index];
        r.view_off = in.camera_shown;
        r.step(*in.world, in.target, drones.channels, in.frame, drones.sound_events, rotators.sound_notes);
    }
    // The rotator played its own sounds; here they only become noises.
    std::vector<objects::RotatorNote> notes = std::exchange(rotators.sound_notes, {});
    // The notes have already been taken out of the rotators, so without a table they are dropped
    // instead of piling up for a later tick.
    if (in.sound_table == nullptr) return;
    for (const objects::RotatorNote& n : notes)
        if (std::optional<Noise> noise = noise_of(*in.sound_table, n.sound, n.position)) out.noises.push_back(*noise);
}

// Collision comes first and its sounds are handed out before the body moves on, so they carry the
// positions of the contacts found before this tick's step.
void step_rigid_body(objects::Drones& drones, std::size_t index, const ObjectStepInputs& in, ObjectStepOutputs& out) {
    world::RigidBodies& bodies = drones.rigid_bodies;
    if (in.world == nullptr || index >= bodies.bodies.size()) return;
    std::vector<world::CollideEvent> events;
    bodies.collide(*in.world, index, events);
    for (const world::CollideEvent& e : events) {
        // The limit of 256 holds only for the recorded sounds, which later bodies of the tick
        // share; past it the impact is still played.
        if (out.rigid_body_sounds.size() < ObjectStepOutputs::RIGID_BODY_SOUNDS)
            out.rigid_body_sounds.push_back({e.impact_param, bodies.bodies[index].placement_index, e.position});
        drones.sound_events.play_at(e.impact_param, e.position);
    }
    // Only the low four bits of the level number are passed on: 0x7000007 gives 7.
    const world::StepResult r = bodies.step(index, static_cast<std::uint8_t>(drones.level_id & 0xFu), drones.rng);
    // The particle is handed the same generator as the step above, so it has to stay after it to
    // keep the order of draws.
    if (r.splashed == 1)
        objects::spawn_particle(drones.particles, drones.rng,
                                {0x2000129, r.position, {}, 0.5f, 1.0f, 1, 0x80800040u, 0x80808008u, 16.0f},
                                objects::FlowSample{});
}

}  // namespace gw::ai
