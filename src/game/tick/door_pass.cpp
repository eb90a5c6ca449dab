/*
 * Describes the player and the guards to the doors as upright capsules, then runs the door step on
 * them. The player's shape comes from the view and a guard's from one of three fixed shapes around
 * its position. The step's sounds are played as noises, and the groups are brought in line before
 * the two logs are written, so the logs see the doors after that.
 */
#include "game/tick/door_pass.hpp"

#include <optional>

#include "game/ai/senses/noise.hpp"
#include "game/tick/tick.hpp"
#include "game/tick/tick_passes.hpp"
#include "game/world/world.hpp"

namespace gw::ai {

namespace {

constexpr float PLAYER_CROUCH_LIFT = 0.3f;  // body start this far above the position: standing
constexpr float PLAYER_STANDING_RADIUS = 0.275f;
constexpr float PLAYER_WIDE_RADIUS = 0.55f;

// Top and bottom are height offsets from the guard's position. For LYING they are equal, so the
// capsule shrinks to a sphere 0.7 below it.
struct GuardShape {
    float top, bottom, radius;
};
constexpr GuardShape LYING{-0.7f, -0.7f, 0.3f};
constexpr GuardShape LARGE{0.55f, -0.45f, 0.55f};
constexpr GuardShape STANDARD{0.4f, -0.6f, 0.4f};
constexpr std::uint16_t LARGE_VOICE = 12;

objects::DoorActor player_actor(const PlayerView& view) {
    objects::DoorActor a;
    a.sweep_start = view.body_p0;
    a.sweep_end = view.body_p1;
    // A body start 0.5 above the position gives the narrow radius 0.275; one 0.2 above gives 0.55.
    a.sweep_radius =
        view.body_p0.y - view.body_pos.y > PLAYER_CROUCH_LIFT ? PLAYER_STANDING_RADIUS : PLAYER_WIDE_RADIUS;
    // Without a capsule in the view, the sweep's own segment stands in, with the wide radius.
    if (view.capsule_radius > 0.0f) {
        a.top = view.capsule_bottom;
        a.bottom = view.capsule_top;
        a.capsule_radius = view.capsule_radius;
    } else {
        a.top = view.body_p0;
        a.bottom = view.body_p1;
        a.capsule_radius = PLAYER_WIDE_RADIUS;
    }
    a.position = view.take_point;
    a.touch = 1;
    a.push = 0;
    return a;
}

objects::DoorActor guard_actor(const Drone& g) {
    // Lying is tested first, so a lying guard with the large voice still gets the LYING shape.
    const GuardShape s = g.lying != 0 ? LYING : g.voice == LARGE_VOICE ? LARGE : STANDARD;
    const Vec3 p = g.pos;
    objects::DoorActor a;
    a.sweep_start = a.top = {p.x, p.y + s.top, p.z};
    a.sweep_end = a.bottom = {p.x, p.y + s.bottom, p.z};
    a.sweep_radius = a.capsule_radius = s.radius;
    a.position = p;
    a.touch = 0;
    // A dead guard or one without health left never pushes; the others push according to their
    // awake value.
    a.push = g.dead == 0 && g.health > 0.0f ? g.awake : 0;
    return a;
}

}  // namespace

std::vector<objects::DoorActor> door_actors(const Drones& d, const PlayerView& view) {
    std::vector<objects::DoorActor> actors;
    actors.reserve(d.guards.size() + 1);
    if (d.player_health.health > 0.0f) actors.push_back(player_actor(view));
    for (const Drone& g : d.guards)
        if (g.in_play != 0) actors.push_back(guard_actor(g));
    return actors;
}

void door_pass(Drones& d, const TickArgs& a) {
    const std::vector<objects::DoorActor> actors = door_actors(d, a.view);
    const objects::CapsulePushShapeTest shape_test;
    const std::optional<objects::DoorShapes> shapes =
        a.refs.world
            ? std::optional<objects::DoorShapes>{objects::DoorShapes{a.refs.world->model_triangles, shape_test}}
            : std::nullopt;
    for (const objects::DoorSound& s : d.doors.step(actors, d.channels, d.frame_counter, shapes))
        play_noise(d.sound_events, a.refs.sounds, d.noises, std::uint32_t{s.id}, s.position);
    d.doors.sync_groups();
    d.doors.log_setup(a.refs.world ? &a.refs.world->model_triangles : nullptr);
    d.doors.log_table(d.actor_spheres, d.frame_counter);
}

}  // namespace gw::ai
