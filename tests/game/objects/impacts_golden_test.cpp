// A scripted level moment: shots striking five kinds of surface, marks on a
// moving object and on a breakable that breaks, explosions throwing pieces,
// and the render slots handed out every tick. The hash and the draw count are
// frozen; the same bits must come out of every build.
#include <cstdint>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "game/objects/effects.hpp"
#include "game/objects/explosions.hpp"
#include "game/objects/impacts.hpp"
#include "support/game/objects/explosion_kit.hpp"
#include "support/game/state_hasher.hpp"
#include "support/game/world/geometry_kit.hpp"

namespace gw::objects {
namespace {

// Both keys end up in the ParentAttachment of a mark. MOVER leaves the upper 32 bits empty, while
// BREAKABLE_KEY holds BREAKABLE_PARENT there and 0 below, matching breakables[0], the one
// breakable in the script.
constexpr std::uint64_t MOVER = 0x77;
constexpr std::uint64_t BREAKABLE_KEY = std::uint64_t{BREAKABLE_PARENT} << 32;

std::vector<EffectInfo> surface_table() {
    std::vector<EffectInfo> table(6);
    for (std::uint32_t c = 1; c < 6; ++c) {
        EffectInfo& e = table[c];
        e.effect_kind = 0x100 + c;
        e.restitution = 0.25f * static_cast<float>(c) - 0.5f;
        e.ricochet_range = static_cast<std::uint16_t>(4 * c + 2);
        e.debris_model = c % 2 == 1 ? 0x2000500 + c : 0;
        e.debris_enabled = 1;
        e.debris_max_count = static_cast<std::uint8_t>(c);
        e.debris_life_base = static_cast<std::uint8_t>(30 + 10 * c);
        e.debris_spread = 1.5f;
        e.debris_spin_spread = 0.3f;
        for (std::uint32_t j = 0; j < 3; ++j) {
            EffectEmitter& m = e.emitters[j];
            // Exactly one emitter of each class ends up without a sprite; for class 1 it is j = 2,
            // since (1 + 2) % 3 is 0.
            m.sprite = (c + j) % 3 == 0 ? 0 : 0x2000200 + j;
            // Classes 1 to 4 together cover the particle kinds 0 to 11 once each: 3, 7, 11, then
            // 6, 10, 2, then 9, 1, 5, then 0, 4, 8. Class 5 repeats the kinds of class 1.
            m.particle_kind = static_cast<std::uint8_t>((c * 3 + j * 4) % 12);
            m.life = static_cast<std::uint16_t>(20 + 5 * j);
            // The product wraps modulo 2^32 from class 2 on, which is well defined for unsigned
            // values: for c = 2 and j = 0 it gives 0x00804020.
            m.start_colour = 0x80402010u * c + j;
            m.end_colour = 0x10204080u + c;
            m.start_size = 0.1f * static_cast<float>(j + 1);
            m.end_size = 0.5f;
            m.wall_only = j == 1 ? 1 : 0;
            m.against_normal = j == 2 ? 1 : 0;
        }
    }
    return table;
}

// Each list adds its size before its elements, so the boundaries between lists count as well as
// their contents. Adding or dropping a field here changes the frozen value even when the game
// behaves the same.
void hash_impacts_state(test::StateHasher& h, const Effects& e, const ParticleList& particles,
                        const std::vector<ExplosionDebris>& pieces, const Rng& rng) {
    h.add(rng.draws).add(rng.a).add(rng.b).add(e.evictions).add(e.next_serial).add(e.stamp_counter);
    h.add(e.ids_handed_out).add(e.slot_cursor).add(static_cast<std::uint64_t>(e.free_ids.size()));
    for (std::uint8_t id : e.free_ids) h.add(id);
    h.add(e.id_index);
    h.add(static_cast<std::uint64_t>(e.nodes.size()));
    for (const EffectNode& n : e.nodes) {
        h.add(n.world).add(n.position).add(n.direction).add(n.kind).add(n.serial).add(n.id).add(n.attached());
    }
    h.add(static_cast<std::uint64_t>(e.debris.size()));
    for (const Debris& d : e.debris) {
        h.add(d.stamp).add(d.slot).add(d.position).add(d.velocity).add(d.spin).add(d.scale).add(d.model);
        h.add(d.life).add(d.alpha);
    }
    h.add(static_cast<std::uint64_t>(particles.particles.size()));
    for (const Particle& p : particles.particles) {
        h.add(p.position).add(p.velocity).add(p.spin).add(p.colour).add(p.colour_rate).add(p.size_rate);
        h.add(p.orientation).add(p.life).add(p.start_colour).add(p.kind);
    }
    h.add(static_cast<std::uint64_t>(pieces.size()));
    for (const ExplosionDebris& p : pieces) {
        h.add(p.stamp).add(p.slot).add(p.model).add(p.position).add(p.velocity).add(p.spin).add(p.life).add(p.scale);
    }
}

TEST(EffectsGolden, ScriptedImpactsMarksAndExplosions) {
    const std::vector<EffectInfo> table = surface_table();
    Effects effects;
    Rng rng = Rng::for_level(0x24B);
    ParticleList particles;
    BurstSink world_fx;
    std::vector<Breakable> breakables(1);
    breakables[0].transform = test::scale_translate(1, {5, 0, 5});
    std::vector<BreakDebris> chunks(5);
    std::vector<ExplosionDebris> pieces;
    std::vector<Explosion> explosions{test::explosion_record(5), test::explosion_record(8, 4),
                                      test::explosion_record(11, 9)};
    // Five unit normals and a zero one, taken in turn by tick % 6, so every sixth shot has no
    // usable surface direction.
    const Vec3 normals[] = {{0, 1, 0}, {1, 0, 0}, {0.6f, 0, -0.8f}, {0, -1, 0}, {0.48f, 0.6f, 0.64f}, {0, 0, 0}};
    test::StateHasher h;
    std::uint32_t penetrating = 0;

    for (std::uint32_t tick = 0; tick < 600; ++tick) {
        const Vec3 mover_at{0.01f * static_cast<float>(tick), 1, 0};
        if (tick == 550) breakables[0].broken = 1;
        {
            ImpactShot shot;
            shot.point = {static_cast<float>(tick % 7), 1.5f, -static_cast<float>(tick % 5)};
            shot.normal = normals[tick % 6];
            // Classes run from 0 to 6 against a table of six entries, so class 6 lies past its
            // end. Every fourth tick also sets the top bit: tick 20 gives 6 | 0x80 = 0x86.
            shot.material = static_cast<std::uint8_t>(tick % 7 | (tick % 4 == 0 ? 0x80 : 0));
            shot.direction = {-0.6f, -0.64f, 0.48f};
            shot.flags = (tick % 10 == 4 ? 0u : IMPACT_EFFECTS) | IMPACT_RICOCHET;
            shot.shot_class = static_cast<std::uint8_t>(tick % 4);
            shot.always_particles = tick % 3 != 1;
            shot.ricochet_mask = tick % 8 == 6 ? 0 : 8;
            shot.flow = {tick % 5 == 0 ? 1u : 0u, 0.5f, {0.01f, 0, 0}};
            if (tick % 6 == 2) shot.attachment = ParentAttachment{MOVER, test::scale_translate(1, mover_at)};
            if (tick % 6 == 4) shot.attachment = ParentAttachment{BREAKABLE_KEY, breakables[0].transform};
            const ImpactRefs refs{effects, rng, table, particles, world_fx};
            // Ticks divisible by 12 have tick % 6 == 0, so the free variant does not meet the
            // parent attachments, which are set at remainders 2 and 4.
            const std::optional<Vec3> bounce =
                tick % 12 == 0 ? bullet_impact_free(refs, shot) : bullet_impact(refs, shot);
            h.add(bounce);
            // Weapon and top bit both hang on tick % 4, so a material with 0x80 comes only with
            // weapon 0x4E. The roll shares rng with the impact before it, so swapping the two
            // would shift the later draws.
            penetrating += penetration_roll(rng, shot.material, static_cast<std::uint16_t>(0x4E + tick % 4),
                                            tick % 9 == 0, tick % 11 == 0 ? 0x800u : 0u)
                               ? 1
                               : 0;
        }
        for (Explosion& x : explosions) {
            ++x.age;
            // An explosion past its duration starts again at age 0, so all three keep throwing
            // pieces through the 600 ticks.
            if (x.age > x.duration) x.age = 0;
            for (const ExplosionPiece& p : explosion_puffs(x, rng, tick, 0x7000008, (tick / 100) % 2 == 0))
                pieces.push_back(explosion_debris(x.position, p));
        }
        // The shot above attached its mark to the mover's place at this tick; the nodes are then
        // stepped to its place at the next one. From tick 500 the lookup finds no mover, though
        // shots go on attaching marks to it.
        const Vec3 next_mover{0.01f * static_cast<float>(tick + 1), 1, 0};
        effects.step_nodes(
            [&](std::uint64_t key) -> std::optional<Mat4> {
                if (key == MOVER && tick < 500) return test::scale_translate(1, next_mover);
                return std::nullopt;
            },
            breakables);
        effects.step_debris();
        // The test at 0 keeps the unsigned life from wrapping to 65535. Pieces are aged and erased
        // before assign_slots, so one that has just run out does not compete for a slot.
        for (ExplosionDebris& p : pieces) p.life = static_cast<std::uint16_t>(p.life > 0 ? p.life - 1 : 0);
        std::erase_if(pieces, [](const ExplosionDebris& p) { return p.life == 0; });
        for (Particle& p : particles.particles) p.life_left -= 1.0f;
        std::erase_if(particles.particles, [](const Particle& p) { return p.life_left <= 0.0f; });
        effects.assign_slots(chunks, pieces);
        for (const auto& slot : Effects::slot_table(effects.debris, chunks, pieces)) h.add(slot.has_value());
        // The counter is unsigned, so subtracting 8 from a smaller value would wrap; the early
        // ticks ask from stamp 0 instead.
        h.add(Effects::slots_since(effects.debris, chunks, pieces,
                                   effects.stamp_counter > 8 ? effects.stamp_counter - 8 : 0));
    }
    hash_impacts_state(h, effects, particles, pieces, rng);
    h.add(penetrating);

    // Without an eviction the script would no longer reach a full list, and the hash would cover
    // less than intended. The draw count is checked apart from the hash: if it still matches, a
    // changed hash points to computed values rather than to extra or missing draws.
    EXPECT_GT(effects.evictions, 0u);
    EXPECT_EQ(rng.draws, 6889u);
    EXPECT_EQ(h.value(), 0x6777f00e27f6ec00u);
}

}  // namespace
}  // namespace gw::objects
