/*
 * Steps the props, queues their blasts as impact effects and rebuilds the list of actor spheres
 * for the frame. The spheres must be complete before the doors that open for nearby actors are
 * run, as that pass reads them.
 */
#include "game/tick/prop_pass.hpp"

#include <algorithm>

#include "game/shots/blasts.hpp"
#include "game/ai/senses/noise.hpp"
#include "game/tick/tick_passes.hpp"

namespace gw::ai {

std::vector<objects::NearActor> taker_spheres(std::span<const PlayerPresence> takers, std::uint8_t ignore) {
    std::vector<objects::NearActor> out;
    for (const PlayerPresence& t : takers)
        if (t.alive != 0) out.push_back({t.base, ACTOR_SPHERE_RADIUS, ignore});
    return out;
}

std::vector<objects::NearActor> actor_spheres(std::vector<objects::NearActor> spheres, std::span<const Drone> guards) {
    // The guards go after the spheres already in the list, so the players' come first.
    for (const Drone& g : guards)
        if (g.in_play == 1 && g.dead != 1)
            spheres.push_back({g.pos, ACTOR_SPHERE_RADIUS, static_cast<std::uint8_t>(g.started == 0 ? 1 : 0)});
    return spheres;
}

namespace {

// Any kind other than 1 or 2 gets the ordinary explosion.
std::uint32_t prop_blast_effect(std::uint8_t kind) {
    return kind == 1 ? EFFECT_PROP_KIND_1 : kind == 2 ? EFFECT_PROP_KIND_2 : EFFECT_EXPLOSION;
}

}  // namespace

void props_and_actor_spheres(Drones& d, const TickArgs& a) {
    // The blast keeps the prop's field order: its pair is (strength, force)
    // and its scale the blast radius.
    for (const objects::PropBlast& b : d.props.step(d.channels, d.frame))
        d.impact_effects.push_back(
            {PROP_BLAST_OWNER, b.centre, b.strength, b.force, prop_blast_effect(b.kind), b.radius, 0, 0});
    if (d.props.special_destroyed) {
        // The flag is cleared on every level, so one destruction is counted at most once, and the
        // test for a positive count keeps the total from dropping below zero.
        d.props.special_destroyed = false;
        if (a.refs.level_id == PROP_SHOTS_LEVEL && d.stats_mode <= 1 && d.statistics.shots_fired > 0)
            --d.statistics.shots_fired;
    }
    d.props.update_shade();

    // Without a presence list the single player's body gives one sphere. The held flag is passed
    // as its ignore byte.
    std::vector<objects::NearActor> first =
        d.player_presence ? taker_spheres(*d.player_presence, d.player_held)
                        : std::vector<objects::NearActor>{{a.view.body_pos, ACTOR_SPHERE_RADIUS, d.player_held}};
    d.actor_spheres = actor_spheres(std::move(first), d.guards);

    if (a.refs.level_id == NEAR_OPEN_LEVEL)
        for (const objects::DoorSound& s : d.doors.near_open_pass(d.actor_spheres, d.channels, d.frame))
            play_noise(d.sound_events, a.refs.sounds, d.noises, s.id, s.position);
}

}  // namespace gw::ai
