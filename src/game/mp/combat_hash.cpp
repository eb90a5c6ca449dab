#include "game/mp/combat_hash.hpp"

namespace gw::mp {

void hash_projectile(StateHash& h, const Projectile& p) {
    h.add(p.has_target).add(p.target).add(p.owner).add(p.position).add(p.direction);
    h.add(p.speed).add(p.max_speed).add(p.travelled).add(p.range).add(p.damage).add(p.blast_radius);
    h.add(p.fired_frame).add(p.weapon).add(p.accelerating).add(p.first_step).add(p.arcing).add(p.homing);
    h.add(p.guided).add(p.explodes).add(p.spent);
}

void hash_thrown_object(StateHash& h, const ThrownObject& t) {
    h.add(t.owner).add(t.position).add(t.forward).add(t.shape_key).add(t.shape_enabled).add(t.weapon);
    h.add(t.health).add(t.state).add(t.linked_forward).add(t.has_target).add(t.target);
    h.add(t.attachment.has_value());
    if (t.attachment) {
        const ai::ThrownAttachment& a = *t.attachment;
        h.add(a.beam).add(a.arming_timer).add(a.back).add(a.quarter_count).add(a.display_on).add(a.tens);
        h.add(a.ones).add(a.armed);
    }
    h.add(t.velocity).add(t.age).add(t.life).add(t.strength).add(t.radius).add(t.voice).add(t.smoking);
    h.add(t.deployed).add(t.bounces).add(t.trail_phase).add(t.speed).add(t.value_08).add(t.word_5c);
    h.add(t.second).add(t.tick_byte).add(t.follow_hidden).add(t.hidden).add(t.at_rest).add(t.landed).add(t.held);
}

void hash_guided_pair(StateHash& h, const GuidedBytes& g) {
    h.u32(g.active);
    h.u32(g.linger);
}

void hash_gun_state(StateHash& h, const GunState& g) {
    const objects::Inventory& inv = g.inventory;
    h.add(inv.rounds).add(inv.loaded).add(inv.held).add(inv.weapon_marks).add(inv.keys);
    h.add(g.taken).add(g.cooldown).add(g.stage_timer).add(g.trigger).add(g.held_weapon).add(g.reload_stage);
}

void hash_slot_records(const CombatState& combat, StateHash& h) {
    h.u32(static_cast<std::uint32_t>(combat.projectiles.size()));
    for (const Projectile& p : combat.projectiles) hash_projectile(h, p);
    h.u32(static_cast<std::uint32_t>(combat.thrown.size()));
    for (const ThrownObject& t : combat.thrown) hash_thrown_object(h, t);
    for (const GuidedBytes& g : combat.guided) hash_guided_pair(h, g);
    h.u32(static_cast<std::uint32_t>(combat.guns.size()));
    for (const GunState& g : combat.guns) hash_gun_state(h, g);
}

}  // namespace gw::mp
