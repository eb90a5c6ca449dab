#include "game/mp/combat_hash.hpp"

#include <bit>
#include <limits>

namespace gw::mp {
namespace {

constexpr std::uint32_t NO_SLOT = 0xFFFFFFFFu;

// Every value goes in as four little-endian bytes: a narrower integer widened
// without sign, a float by its bits. A double is its two halves, low first.
void w(StateHash& h, std::uint32_t v) { h.u32(v); }
void w(StateHash& h, float v) { h.f32(v); }
void w(StateHash& h, double v) { h.u64(std::bit_cast<std::uint64_t>(v)); }

// A position and a velocity interleaved: both x, both y, both z.
void interleaved(StateHash& h, const Vec3& position, const Vec3& velocity) {
    w(h, position.x);
    w(h, velocity.x);
    w(h, position.y);
    w(h, velocity.y);
    w(h, position.z);
    w(h, velocity.z);
}

void vec(StateHash& h, const Vec3& v) {
    w(h, v.x);
    w(h, v.y);
    w(h, v.z);
}

// An owner slot, or the marker for none (a negative or out-of-range owner).
std::uint32_t owner_word(std::uint64_t owner) {
    return owner <= std::numeric_limits<std::uint32_t>::max() - 1 ? static_cast<std::uint32_t>(owner) : NO_SLOT;
}

// A target reference: its one-byte flag plus twice its index, 0 without one.
std::uint32_t target_word(std::uint64_t has_target, std::uint64_t target) {
    if (has_target == 0) return 0;
    return static_cast<std::uint32_t>((has_target & 0xFFu) + 2 * target);
}

// A list of 16-bit entries: each entry, then the entry shifted right by 15 (its sign bit).
void entries(StateHash& h, const std::vector<std::int16_t>& list) {
    for (const std::int16_t e : list) {
        const auto u = static_cast<std::uint16_t>(e);
        w(h, std::uint32_t{u});
        w(h, std::uint32_t{static_cast<std::uint16_t>(u >> 15)});
    }
}

// A list of booleans (a nonzero byte is true) packed 32 to a word: bit i of a
// word is the i-th boolean of its group; the last word holds the remainder.
void packed(StateHash& h, const std::vector<std::uint8_t>& list) {
    for (std::size_t at = 0; at < list.size(); at += 32) {
        std::uint32_t word = 0;
        for (std::size_t i = 0; i < 32 && at + i < list.size(); ++i)
            if (list[at + i] != 0) word |= 1u << i;
        w(h, word);
    }
}

}  // namespace

void hash_projectile(StateHash& h, const Projectile& p) {
    w(h, std::uint32_t{p.weapon});
    interleaved(h, p.position, p.direction);
    w(h, p.speed);
    w(h, p.max_speed);
    w(h, p.travelled);
    w(h, p.range);
    w(h, p.damage);
    w(h, p.blast_radius);
    w(h, p.fired_frame);
    for (const std::uint8_t b : {p.accelerating, p.first_step, p.arcing, p.homing, p.guided, p.explodes, p.spent})
        w(h, std::uint32_t{b});
    w(h, target_word(p.has_target, p.target));
    w(h, owner_word(p.owner));
}

void hash_thrown_object(StateHash& h, const ThrownObject& t) {
    w(h, std::uint32_t{t.second});
    w(h, std::uint32_t{t.weapon});
    interleaved(h, t.position, t.velocity);
    vec(h, t.forward);
    w(h, t.shape_key);
    w(h, std::uint32_t{t.health});
    w(h, t.age);
    w(h, t.life);
    w(h, t.strength);
    w(h, t.radius);
    w(h, t.voice);
    w(h, t.speed);
    w(h, t.value_08);
    w(h, t.word_5c);
    w(h, std::uint32_t{t.linked_forward.has_value()});
    if (t.linked_forward) vec(h, *t.linked_forward);
    w(h, std::uint32_t{t.attachment.has_value()});
    if (t.attachment) {
        const ai::ThrownAttachment& a = *t.attachment;
        vec(h, a.beam);
        w(h, a.arming_timer);
        vec(h, a.back);
        w(h, std::uint32_t{static_cast<std::uint16_t>(a.quarter_count)});
        for (const std::uint8_t b : {a.display_on, a.tens, a.ones, a.armed}) w(h, std::uint32_t{b});
    }
    for (const std::uint8_t b : {t.state, t.shape_enabled, t.smoking, t.deployed, t.bounces, t.trail_phase,
                                 t.tick_byte, t.follow_hidden, t.hidden, t.at_rest, t.landed, t.held})
        w(h, std::uint32_t{b});
    w(h, owner_word(static_cast<std::uint64_t>(t.owner)));
    w(h, target_word(t.has_target, t.target));
}

void hash_guided_pair(StateHash& h, const GuidedBytes& g) {
    h.u32(g.active);
    h.u32(g.linger);
}

void hash_gun_state(StateHash& h, const GunState& g) {
    const objects::Inventory& inv = g.inventory;
    w(h, std::uint32_t{g.held_weapon});
    w(h, g.cooldown);
    w(h, std::uint32_t{g.reload_stage});
    w(h, g.stage_timer);
    w(h, std::uint32_t{g.trigger});
    entries(h, inv.rounds);
    for (const std::uint64_t word : g.taken) h.u64(word);
    entries(h, inv.loaded);
    packed(h, inv.held);
    packed(h, inv.keys);
    for (const std::uint8_t mark : inv.weapon_marks) w(h, std::uint32_t{mark});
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
