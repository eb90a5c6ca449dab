// The thrown objects' share of a combat tick: their steps and contacts, the
// per-slot limit of placed charges, trip beams, and every blast of the tick
// with the charges it sets off in turn.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "game/mp/combat_state.hpp"
#include "game/mp/placed_weapons.hpp"
#include "game/mp/projectile_pass.hpp"
#include "game/world/geometry.hpp"
#include "game/world/world.hpp"

namespace gw::mp {

namespace {

constexpr std::uint32_t F_CONTACT = 0x4;       // goes off on any contact
constexpr std::uint32_t F_BLAST = 0x200;       // going off makes a blast
constexpr std::uint32_t F_NO_BLAST = 0x22000;  // flash and smoke: no blast of their own
constexpr float MIN_BLAST = 0.00019999999f;    // damage and radius below this do nothing
constexpr std::size_t PLACED_PER_SLOT = 6;
constexpr float BEAM_LENGTH = 200.0f;
// A target's body as a blast reaches it: a point ahead of, beside and below
// its position, and a body's reach taken off the distance.
constexpr float BODY_AHEAD = 0.2402f, BODY_ASIDE = 0.1347f, BODY_DOWN = 0.1267f, BODY_REACH = 1.0576f;

std::uint64_t attacker_of(std::int64_t owner) { return static_cast<std::uint64_t>(owner); }

bool owned_by(const ThrownObject& o, std::uint64_t slot) {
    return o.owner >= 0 && static_cast<std::uint64_t>(o.owner) == slot;
}

Blast blast_of(const ThrownObject& o, Vec3 centre) { return Blast{centre, o.radius, o.strength, o.weapon, o.owner}; }

float length(Vec3 v) { return std::sqrt(world::dot(v, v)); }

float distance2_to_segment(Vec3 p, Vec3 start, Vec3 seg, float seg2) {
    const float u = std::clamp(world::dot(world::sub(p, start), seg) / seg2, 0.0f, 1.0f);
    const Vec3 off = world::sub(p, world::add(start, world::scale(seg, u)));
    return world::dot(off, off);
}

bool beam_tripped(const ThrownObject& o, const world::World& world, std::span<const ShotTarget> targets) {
    const Vec3 end = world::add(o.position, world::scale(o.attachment->beam, BEAM_LENGTH));
    const float fraction = world.cast_ray(o.position, end, true, false, false).nearest.value_or(1.0f);
    const Vec3 seg = world::scale(world::sub(end, o.position), std::min(fraction, 1.0f));
    const float seg2 = world::dot(seg, seg);
    for (const ShotTarget& t : targets) {
        if (t.alive == 0) continue;
        const Vec3 off = world::sub(t.position, o.position);
        const float d2 = seg2 > 1e-9f ? distance2_to_segment(t.position, o.position, seg, seg2) : world::dot(off, off);
        if (d2 < 1.0f) return true;
    }
    return false;
}

bool set_off_by_blasts(std::uint16_t weapon) {
    switch (weapon) {
        case 43:
        case 52:
        case 53:
        case 54:
        case W_CHARGE:
        case W_TRIP_MINE: return true;
        default: return false;
    }
}

// Where a blast measures a target from, by its heading.
Vec3 blast_centre_of(const ShotTarget& t) {
    const float s = console_sin(t.heading), c = console_cos(t.heading);
    return {t.position.x - BODY_ASIDE * c + BODY_AHEAD * s, t.position.y - BODY_DOWN,
            t.position.z + BODY_ASIDE * s + BODY_AHEAD * c};
}

void remove_finished(std::vector<ThrownObject>& thrown) {
    std::erase_if(thrown, [](const ThrownObject& o) { return o.state >= 2; });
}

}  // namespace

void CombatState::step_objects(const world::World& world, const WeaponTable& weapons,
                               std::span<const ShotTarget> targets, const std::optional<ObjectiveSphere>& objective,
                               Rng& rng, std::vector<Blast> pending, std::vector<Blast>& tick_blasts,
                               std::vector<HitRecord>& hits) {
    // The objects present at the start step; none is added during the pass.
    for (ThrownObject& o : thrown) {
        const Vec3 before = o.position;
        const ThrownOutcome out = thrown_object_step(o, world, rng);
        const std::uint32_t flags = weapons.word_70(o.weapon);
        if (out.kind == ThrownOutcome::Kind::WentOff && (flags & 0x22200) == F_BLAST)
            tick_blasts.push_back(Blast{out.position, out.radius, out.damage, out.weapon, out.owner});
        if (out.kind == ThrownOutcome::Kind::Bounced && (flags & F_CONTACT) != 0) {
            tick_blasts.push_back(blast_of(o, o.position));
            o.state = 2;
        }
        if (o.state < 2 && o.landed == 0 && (flags & F_CONTACT) != 0 && !targets.empty()) {
            std::optional<float> first;
            for (const ShotTarget& t : targets) {
                if (t.alive == 0 || owned_by(o, t.id)) continue;
                const std::optional<float> hit = body_cylinder_hit(before, world::sub(o.position, before), t);
                if (hit && (!first || *hit < *first)) first = hit;
            }
            if (first) {
                tick_blasts.push_back(
                    blast_of(o, world::add(before, world::scale(world::sub(o.position, before), *first))));
                o.state = 2;
            }
        }
    }

    // Each slot keeps its newest six placed charges of a kind; older ones go quietly.
    for (const std::uint16_t kind : {W_CHARGE, W_TRIP_MINE}) {
        for (std::uint64_t slot = 0; slot < COMBAT_SLOTS; ++slot) {
            std::vector<std::size_t> placed;
            for (std::size_t i = 0; i < thrown.size(); ++i) {
                const ThrownObject& o = thrown[i];
                if (owned_by(o, slot) && o.landed != 0 && o.state < 2 && weapons.id_hi(o.weapon) == kind)
                    placed.push_back(i);
            }
            for (std::size_t k = 0; k + PLACED_PER_SLOT < placed.size(); ++k) thrown[placed[k]].state = 2;
        }
    }

    for (ThrownObject& o : thrown) {
        if (o.weapon != W_TRIP_MINE || o.landed == 0 || o.state >= 2 || !o.attachment || o.attachment->armed == 0)
            continue;
        if (beam_tripped(o, world, targets)) {
            tick_blasts.push_back(blast_of(o, o.position));
            o.state = 2;
        }
    }
    remove_finished(thrown);

    for (const Blast& b : pending) tick_blasts.push_back(Blast{b.centre, b.radius, b.damage, 0, b.owner});

    // Blasts set off charges whose blasts join the list and are handled in
    // this same loop, so a chain goes off within one tick.
    for (std::size_t k = 0; k < tick_blasts.size(); ++k) {
        const Blast blast = tick_blasts[k];
        if (!(blast.damage >= MIN_BLAST && blast.radius >= MIN_BLAST)) continue;
        const auto fall_off = [&](float distance) { return (1.0f - distance / blast.radius) * blast.damage; };
        for (const ShotTarget& t : targets) {
            if (t.alive != 1) continue;
            const float d = std::max(0.0f, length(world::sub(blast_centre_of(t), blast.centre)) - BODY_REACH);
            const float dealt = fall_off(d);
            if (dealt >= MIN_BLAST && dealt > 0.0f)
                hits.emplace_back(BlastHit{static_cast<std::uint16_t>(blast.weapon_kind), dealt, blast.centre, t.id,
                                           attacker_of(blast.owner)});
        }
        if (objective) {
            const float d = std::max(0.0f, length(world::sub(objective->centre, blast.centre)) - objective->radius);
            const float dealt = fall_off(d);
            if (dealt >= MIN_BLAST && dealt > 0.0f) hits.emplace_back(ObjectiveHit{dealt, attacker_of(blast.owner)});
        }
        for (ThrownObject& o : thrown) {
            if (o.state >= 2 || !set_off_by_blasts(o.weapon)) continue;
            if (!(fall_off(length(world::sub(o.position, blast.centre))) >= MIN_BLAST)) continue;
            o.state = 2;
            if ((weapons.word_70(o.weapon) & F_NO_BLAST) == 0) tick_blasts.push_back(blast_of(o, o.position));
        }
    }
    remove_finished(thrown);
}

}  // namespace gw::mp
