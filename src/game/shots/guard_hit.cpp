#include "game/shots/guard_hit.hpp"

#include "formats/exe/weapon.hpp"
#include "game/ai/states/dispatch.hpp"
#include "game/shots/shot_state.hpp"

namespace gw::ai {

DroneMsg guard_hit_message(std::uint16_t key) {
    if (key == 67 || key == 68) return DroneMsg::StunHit;
    if (key == 74 || key == 76) return DroneMsg::StunShot;
    if (key == 75 || key == 77 || key == 1) return DroneMsg::BulletHit;
    return DroneMsg::Damage;
}

void guard_take_hit(ShotState& d, const TickRefs& refs, std::uint64_t guard, const GuardHit& hit) {
    if (guard >= d.guards.size()) return;
    const std::uint32_t w70 = refs.weapons ? refs.weapons->word_70(hit.weapon) : 0;
    if (hit.damage > 0.5f && (w70 & 0x180) == 0) d.sound_events.play_at(hit.part == 5 ? 1537 : 1043, hit.point);
    objects::Drone& g = d.guards[guard];
    if (hit.attacker) {
        g.player_caused = 0;
        g.last_attacker = *hit.attacker;
    }
    g.hit_pending = 1;
    g.last_hit = {1, hit.shot, hit.point, hit.damage, hit.part, hit.weapon};
    // The guard's state code reads and may move the level's alarm stamp
    // through its own copy; the level takes the copy back afterwards.
    g.alert_stamp = d.alert_stamp;
    g.hit_mode = d.guard_hit_mode;
    dispatch_message(g, refs, d.rng, d.frame_counter, hit.message);
    d.alert_stamp = g.alert_stamp;
}

}  // namespace gw::ai
