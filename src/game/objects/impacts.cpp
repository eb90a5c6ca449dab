/*
 * Plays out a bullet's strike on a surface and answers two related questions: whether the shot
 * goes through, and whether it meets a standing body. `bullet_impact` looks up the surface class,
 * then runs the burst, debris, emitters, mark and ricochet in that order, appending to the shared
 * effect and particle lists. The random steps share one generator, so adding, removing or
 * reordering a draw changes the results that follow. The body test draws nothing.
 */
#include "game/objects/impacts.hpp"

#include <cmath>
#include <cstdio>

#include <fmt/core.h>

#include "core/host_libm.hpp"
#include "core/switches.hpp"
#include "game/objects/object_helpers.hpp"
#include "game/world/geometry.hpp"

namespace gw::objects {

namespace {

constexpr const char* RNGLOG = "GW_RNGLOG";
// Limit on the normal's y for wall-only emitters; for a unit normal, 0.3 is a tilt of about 17
// degrees from upright.
constexpr float WALL_ONLY_MAX_SLOPE = 0.3f;
constexpr float EMITTER_LIFT = 0.05f;
constexpr float MARK_LIFT = 0.01f;

// The switch is read at every line, so it can be turned on in a running process.
void log_draw(const char* what, const Rng& rng) {
    if (switch_present(RNGLOG)) fmt::print(stderr, "[rnglog] {} +1 (draw #{})\n", what, rng.draws);
}

using world::dot;

Vec3 lifted(const Vec3& p, const Vec3& n, float by) { return {p.x + by * n.x, p.y + by * n.y, p.z + by * n.z}; }

// Turns 0x11223344 into 0x44332211.
std::uint32_t byte_reversed(std::uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

void throw_debris(const ImpactRefs& refs, const EffectInfo& e, const ImpactShot& shot, std::uint8_t surface_class) {
    Rng& rng = refs.rng;
    // A 16-bit draw scales to 1 up to the maximum: with a maximum of 8, a draw of 0x8000 gives 4 +
    // 1 = 5 pieces. A maximum of 0 still throws one.
    const std::uint32_t count = ((draw_low16(rng) * e.debris_max_count) >> 16) + 1;
    log_draw("debris_count", rng);
    const Vec3& n = shot.normal;
    // Only the spread axes see the reversed normal; the steady push in the velocity below uses `n`
    // as it is.
    const Vec3 m = surface_class == IMPACT_CLASS_INVERTED ? Vec3{-n.x, -n.y, -n.z} : n;
    const Vec3 s = impact_spread_axes(m);
    const std::uint32_t half_life = e.debris_life_base / 2u;
    const float push = e.debris_spread;
    for (std::uint32_t i = 0; i < count; ++i) {
        Debris piece;
        piece.scale = rng.below(0.1f) + 0.4f;
        // Life runs from half the base to just under twice that half: a base of 60 gives 30 to 59.
        piece.life = static_cast<std::uint16_t>(half_life + ((draw_low16(rng) * half_life) >> 16));
        const float cx = rng.centered(push);
        const float cy = rng.centered(push);
        const float cz = rng.centered(push);
        piece.spin = random_spin(rng, e.debris_spin_spread);
        piece.position = shot.point;
        // Random spread within the surface plus half the push along the normal. On a floor with
        // normal (0, 1, 0) and push 6, the y part is 6 / 2 / 60 = 0.05 and the draws move x and z
        // only.
        piece.velocity = {(cx * s.x + n.x * push / 2.0f) / 60.0f, (cy * s.y + n.y * push / 2.0f) / 60.0f,
                          (cz * s.z + n.z * push / 2.0f) / 60.0f};
        piece.model = e.debris_model;
        refs.effects.debris.push_back(piece);
    }
}

void start_emitters(const ImpactRefs& refs, const EffectInfo& e, const ImpactShot& shot) {
    const Vec3& n = shot.normal;
    for (const EffectEmitter& emitter : e.emitters) {
        // Skipped before `spawn_particle`, so an empty emitter slot uses up no draws.
        if (emitter.sprite == 0) continue;
        Vec3 at = shot.point;
        float pitch = 0.0f, yaw = 0.0f;
        const float flat = std::sqrt(n.x * n.x + n.z * n.z);
        // Wall-only emitters face along the normal and are lifted off the surface, and this choice
        // wins over `against_normal`, which faces the opposite way at the point itself. With
        // neither set, both angles stay 0.
        if (emitter.wall_only != 0) {
            if (std::fabs(n.y) > WALL_ONLY_MAX_SLOPE) continue;
            at = lifted(shot.point, n, EMITTER_LIFT);
            pitch = -host_atan2f(n.y, flat);
            yaw = host_atan2f(n.x, n.z);
        } else if (emitter.against_normal != 0) {
            pitch = -host_atan2f(-n.y, flat);
            yaw = host_atan2f(-n.x, -n.z);
        }
        ParticleSpec spec;
        spec.sprite = emitter.sprite;
        spec.position = at;
        spec.start_size = emitter.start_size;
        spec.end_size = emitter.end_size;
        spec.kind = emitter.particle_kind;
        spec.start_colour = byte_reversed(emitter.start_colour);
        spec.end_colour = emitter.end_colour;
        spec.life = static_cast<float>(emitter.life);
        // A full list drops the particle after its draws; then nothing is turned.
        if (Particle* added = spawn_particle(refs.particles, refs.rng, spec, shot.flow))
            added->orientation = {pitch, yaw, 0.0f};
    }
}

}  // namespace

Vec3 random_spin(Rng& rng, float spread) {
    const float x = rng.centered(spread);
    const float y = rng.centered(spread);
    const float z = rng.centered(spread);
    return {x, y, z};
}

Vec3 impact_spread_axes(const Vec3& m) {
    Vec3 t1, t2;
    float root = 0.0f;
    // Picking the branch by the larger of x and y keeps the divisor from vanishing for an ordinary
    // normal. A floor normal (0, 1, 0) gives t1 = (0, 0, 1) and t2 = (1, 0, 0), so the sum is (1,
    // 0, 1), which is not a unit vector.
    if (std::fabs(m.y) >= std::fabs(m.x)) {
        const float q = m.y * m.y + m.z * m.z;
        root = std::sqrt(q);
        t1 = {0.0f, -m.z, m.y};
        t2 = {q, -m.x * m.y, -m.x * m.z};
    } else {
        const float q = m.x * m.x + m.z * m.z;
        root = std::sqrt(q);
        t1 = {m.z, 0.0f, -m.x};
        t2 = {-m.x * m.y, q, -m.y * m.z};
    }
    // A zero normal has no plane to spread in: the pieces then fly along the
    // normal's share alone instead of along 0/0.
    if (root == 0.0f || !std::isfinite(root)) return {};
    return {t1.x / root + t2.x / root, t1.y / root + t2.y / root, t1.z / root + t2.z / root};
}

std::optional<Vec3> bullet_impact(const ImpactRefs& refs, const ImpactShot& shot) {
    // The two high bits are left for `penetration_roll`: material 0x90 is class 16. Class 0, or
    // one past the table, returns before any draw.
    const std::uint8_t surface_class = shot.material & 0x3F;
    if (surface_class == 0 || surface_class >= refs.effect_info.size()) return std::nullopt;
    const EffectInfo& e = refs.effect_info[surface_class];
    Rng& rng = refs.rng;

    if ((shot.flags & IMPACT_EFFECTS) != 0) {
        if (e.world_effect != 0 && refs.world_fx) refs.world_fx(e.world_effect, shot.point, shot.normal);
        if (e.debris_enabled != 0 && e.debris_model != 0) throw_debris(refs, e, shot, surface_class);
        // `always_particles` short-circuits the draw, so it shifts the generator as well as the
        // outcome. A skip drops both the emitters and the mark.
        const bool skipped = !shot.always_particles && draw_low16(rng) >= 0x8000u;
        if (!skipped) {
            start_emitters(refs, e, shot);
            if (e.effect_kind != 0)
                refs.effects.spawn(lifted(shot.point, shot.normal, MARK_LIFT), shot.normal, e.effect_kind,
                                   shot.attachment);
        }
    }

    // Checked before the roll, so a shot that cannot bounce takes no ricochet draw.
    if ((shot.flags & IMPACT_RICOCHET) == 0 || shot.shot_class >= 3 || shot.ricochet_mask == 0 || e.ricochet_range == 0)
        return std::nullopt;
    const std::uint32_t roll = (draw_low16(rng) * e.ricochet_range) >> 16;
    // The roll lies in 0 to range - 1 and must share a bit with the mask: range 4 with mask 1
    // bounces on 1 and 3.
    if ((static_cast<std::uint8_t>(roll) & shot.ricochet_mask) == 0) return std::nullopt;
    log_draw("ricochet_roll", rng);
    const Vec3& d = shot.direction;
    const Vec3& n = shot.normal;
    const float dn = dot(d, n);
    // Restitution 1 mirrors the direction and 0 leaves only the part along the surface. Direction
    // (0.6, -0.8, 0) on a floor at 0.5 gives k = -1.2 and v = (0.6, 0.4, 0) before normalising.
    const float k = dn + e.restitution * dn;
    const Vec3 v{d.x - k * n.x, d.y - k * n.y, d.z - k * n.z};
    const float length = std::sqrt(dot(v, v));
    // A head-on shot with restitution 0 leaves no direction to normalise; the negated test also
    // turns away NaN.
    if (!(length > 1e-12f)) return std::nullopt;
    return Vec3{v.x / length, v.y / length, v.z / length};
}

std::optional<Vec3> bullet_impact_free(const ImpactRefs& refs, ImpactShot shot) {
    shot.attachment = FreeAttachment{};
    return bullet_impact(refs, shot);
}

bool penetration_roll(Rng& rng, std::uint8_t material, std::uint16_t weapon, bool forced, std::uint32_t flags) {
    const bool base = forced || ((flags & 0x800u) == 0 && (material & 0x3F) == IMPACT_CLASS_INVERTED);
    // Weapons 0x50 and 0x51 leave here, ahead of the material bits and the draw.
    if ((weapon & 0xFFFEu) == 0x50u) return base;
    bool result = base || (material & 0x40u) != 0;
    if ((material & 0x80u) != 0) {
        // The draw stands left of the `||` so that it is taken even when the result is already
        // true; swapping the operands would skip it. The scaled value is 0 to 62, and odd values
        // let the shot through.
        result = (((draw_low16(rng) * 63u) >> 16) & 1u) != 0 || result;
        log_draw("penetration_roll", rng);
    }
    return result;
}

BodyHit shot_hits_body(const StandingBody& body, const Vec3& start, const Vec3& end) {
    constexpr float RADIUS_SQUARED = 0.1225f;  // 0.35 m
    const float dx = end.x - start.x, dz = end.z - start.z;
    const float ox = start.x - body.x, oz = start.z - body.z;
    const float a = dx * dx + dz * dz;
    const float c = (ox * ox + oz * oz) - RADIUS_SQUARED;
    float t = 0.0f;
    // Without horizontal movement the quadratic has no usable divisor, so only the start's
    // distance from the axis is tested.
    if (a < 1e-12f) {
        if (c > 0.0f) return {};
    } else {
        const float b = 2.0f * (dx * ox + dz * oz);
        const float disc = b * b - 4.0f * a * c;
        if (disc < 0.0f) return {};
        // A start inside the cylinder keeps fraction 0; otherwise the smaller root is the entry.
        // From x = -2.35 to 1.65 through a body at 0, it is (18.8 - 2.8) / 32 = 0.5.
        if (c > 0.0f) t = (-b - std::sqrt(disc)) / (2.0f * a);
    }
    if (!(t >= 0.0f && t <= 1.0f)) return {};
    // Height is judged at the entry point alone.
    const float y = start.y + (end.y - start.y) * t;
    if (!(y >= body.y - 1.1f && y <= body.top + 0.15f)) return {};
    return {true, t};
}

}  // namespace gw::objects
