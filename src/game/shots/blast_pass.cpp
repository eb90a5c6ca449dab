/*
 * Spreads the damage of the blasts listed for this tick, then empties the queue of explosion
 * records. blast_pass runs the two in that order, so charges and props that a listed blast sets
 * off are already in d.impact_effects when drain_impact_effects takes the list, and they explode
 * within the same call. Records queued during the drain land in the emptied list and wait for the
 * next one. set_off_charges and set_off_props serve both paths: spread_one calls them here, and
 * drones_blast_pass calls them for the queued explosions.
 */
#include "game/shots/blast_pass.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "formats/exe/weapon.hpp"
#include "game/ai/states/dispatch.hpp"
#include "game/ai/senses/noise.hpp"
#include "game/ai/states/states.hpp"
#include "game/shots/shot_state.hpp"

namespace gw::ai {

namespace {

constexpr std::uint32_t OBJECTIVE_LEVEL = 0x7000002;
constexpr std::uint8_t EXPLODES_WHEN_HIT = 0x40;  // byte 0x69
constexpr std::uint32_t SET_OFF_BITS = 0x80204;
constexpr std::uint32_t LEAVES_MARK_BIT = 0x80000;
constexpr std::array<std::uint16_t, 6> CHARGES{43, 52, 53, 54, 55, 58};

std::uint32_t prop_effect(std::uint8_t kind) {
    return kind == 1 ? EFFECT_PROP_KIND_1 : kind == 2 ? EFFECT_PROP_KIND_2 : EFFECT_EXPLOSION;
}

// State 2 is CHARGE_SPENT, so the first test keeps a spent charge from going off twice. It also
// refuses a null table, which is why set_off_charges can use its weapons pointer after this call
// without a test of its own.
bool explodes_when_hit(const WeaponTable* table, const ThrownWeapon& w) {
    if (w.state > 1 || !table) return false;
    if (std::find(CHARGES.begin(), CHARGES.end(), w.weapon) == CHARGES.end()) return false;
    return (table->byte_69(w.weapon) & EXPLODES_WHEN_HIT) != 0 && (table->word_70(w.weapon) & SET_OFF_BITS) != 0;
}

void spread_one(ShotState& d, const TickRefs& refs, const TickBlast& b, std::uint32_t frame) {
    const Vec3 c = b.centre;
    // 1: the falloff query over the target views.
    const std::vector<BlastSphere> guards = blast_guard_spheres(d);
    const std::vector<BlastSphere> breakables = blast_breakable_spheres(d);
    const std::vector<BlastSphere> props = blast_prop_spheres(d);
    // The hits are worked out before any target changes, so damage done in the steps below cannot
    // alter who is reached. The empty helicopter argument leaves lists.copters empty.
    const RadiusLists lists =
        query_radius_lists(c, b.radius, b.strength, guards, breakables, props, {}, d.player_position);

    // 2: mines not yet set off nor touched.
    if (live_blast(b.radius, b.strength))
        for (Mine& m : d.mines) {
            if (m.trigger != 0 || m.gone_off != 0) continue;
            // Distance is taken to the mine's surface. With blast radius 4, strength 2 and a mine
            // of radius 0.5 whose centre is 2.5 away, the value is (1 - 2/4) x 2 = 1, well above
            // BLAST_MIN.
            if (blast_falloff(blast_distance(m.centre, c) - m.radius, b.radius, b.strength) >= BLAST_MIN)
                m.trigger = MINE_SET_OFF;
        }

    // 3-4: live charges, then props.
    set_off_charges(d, refs.weapons, c, b.radius, b.strength);
    set_off_props(d, refs, lists.props, b.owner, frame);

    // 5: breakables.
    for (const RadiusHit& h : lists.breakables) {
        objects::Breakable& br = d.breakables.items[h.index];
        br.health = br.health - h.value;
        // Breaking needs health strictly below zero: 5 health hit for exactly 5 leaves 0, and the
        // object stands.
        if (!(br.health < 0.0f)) continue;
        const std::optional<objects::BreakHit> hit = d.breakables.hit(h.index, c, c, d.rng, std::nullopt);
        if (!hit) continue;
        d.break_sounds.push_back({hit->placement, hit->kind, hit->sound});
        play_noise(d.sound_events, refs.sounds, d.noises, hit->sound, hit->centre);
    }

    // 6: guards.
    for (const RadiusHit& h : lists.guards) {
        if (h.index >= d.guards.size()) continue;
        Drone& g = d.guards[h.index];
        // The blast fields must be filled in before AreaDamage is dispatched, so that they
        // describe this blast while the message is handled.
        g.blast_damage = h.value;
        g.blast_unowned = b.owner == BLAST_NO_SOURCE ? 1 : 0;
        g.blast_set = 1;
        g.blast_centre = c;
        dispatch_message(g, refs, d.rng, frame, DroneMsg::AreaDamage);
    }

    // 7: the player.
    if (lists.player && (d.player_blast_immune & 1) == 0) {
        // Kept because damage() changes the health; the log entry stores what was really lost,
        // which can differ from the value offered.
        const float before = d.player_health.health;
        d.player_health.hit_timer = BLAST_DAMAGE_KIND;
        if (d.player_health.damage(d.rng, *lists.player, d.difficulty, refs.level_id & 0xFF, 1.0f))
            d.sound_events.play_at(BLAST_HURT_SOUND, d.player_position);
        d.hud_flash = 1.0f;
        d.player_damage_log.push_back({b.owner, frame, before - d.player_health.health});
    }
}

}  // namespace

void set_off_charges(ShotState& d, const WeaponTable* weapons, Vec3 c, float radius, float strength) {
    if (!live_blast(radius, strength)) return;
    for (ThrownWeapon& w : d.thrown_weapons) {
        if (!explodes_when_hit(weapons, w)) continue;
        if (blast_falloff(blast_distance(w.position, c) - BLAST_LYING_RADIUS, radius, strength) < BLAST_MIN) continue;
        const float r = weapons->real_08(w.weapon);
        // The charge explodes with the radius and strength of its own weapon row and under its own
        // owner, not those of the blast that reached it. The radius doubles as the scale of the
        // effect.
        d.impact_effects.push_back(
            {w.owner, w.position, r, weapons->real_0c(w.weapon), EFFECT_EXPLOSION, r, w.weapon, 0});
        // Beams are matched by their exact start: a beam another charge at the
        // same point left goes too.
        if ((weapons->word_70(w.weapon) & LEAVES_MARK_BIT) != 0) {
            const Vec3 at = w.position;
            std::erase_if(d.placed_marks, [&](const PlacedMark& m) { return m.start == at; });
        }
        // The charge stays in the list; this state is what stops the next blast of the same tick
        // from queueing it again.
        w.state = CHARGE_SPENT;
    }
}

void set_off_props(ShotState& d, const TickRefs& refs, std::span<const std::uint64_t> props, std::int64_t owner,
                   std::uint32_t frame) {
    for (const std::uint64_t i : props) {
        if (const std::optional<objects::PropBlast> b = d.props.trigger(i, d.channels, frame))
            d.impact_effects.push_back(
                {owner, b->centre, b->radius, b->force, prop_effect(b->kind), b->strength, 0, 0});
        // The flag is read and cleared after each trigger, whether or not a blast came back, so
        // one destroyed prop cannot be counted again for the next. The test on shots_fired keeps
        // the counter from dropping below zero.
        if (d.props.special_destroyed) {
            d.props.special_destroyed = false;
            if (refs.level_id == OBJECTIVE_LEVEL && d.stats_mode <= 1 && d.statistics.shots_fired > 0)
                --d.statistics.shots_fired;
        }
    }
}

void spread_blasts(ShotState& d, const TickRefs& refs) {
    // The loop walks a local vector, so a blast appended to d.blasts while it runs cannot
    // invalidate the iteration.
    const std::vector<TickBlast> blasts = std::exchange(d.blasts, {});
    for (const TickBlast& b : blasts) spread_one(d, refs, b, d.frame_counter);
}

void drain_impact_effects(ShotState& d, const TickRefs& refs) {
    const std::vector<ImpactEffect> queued = std::exchange(d.impact_effects, {});
    for (const ImpactEffect& e : queued)
        drones_blast_pass(d, refs, e.centre, e.radius, e.strength, e.source, e.weapon, d.player_position,
                          d.frame_counter, e.effect, e.scale, e.extra);
}

void blast_pass(ShotState& d, const TickArgs& a) {
    spread_blasts(d, a.refs);
    drain_impact_effects(d, a.refs);
}

}  // namespace gw::ai
