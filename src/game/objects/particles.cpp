#include "game/objects/particles.hpp"

#include "game/objects/object_helpers.hpp"

namespace gw::objects {

namespace {

// π/120: one and a half degrees per frame at most.
constexpr float SPIN_LIMIT = 0.02617994f;
constexpr std::uint32_t BREATH_PUFF = 0x200021D;

// The per-second values become per-tick values by a division rounded toward
// zero. The quotient of two singles never lies close enough to a single for the
// double's own rounding to cross it, so narrowing the double quotient is exact.
float per_tick(float per_second) { return narrow_toward_zero(static_cast<double>(per_second) / 60.0); }

bool is_still(std::uint8_t kind) { return kind == PARTICLE_STILL || kind == PARTICLE_STILL_SHORT; }

// A new particle at the end of the list, with everything that does not
// depend on how the spread was drawn; none when the list is full. The record
// is written where it stays: built elsewhere and copied in, its narrow fields
// would be read back by the copy's wide loads before their stores retire.
Particle* append(ParticleList& list, const ParticleSpec& spec, float life, Vec3 velocity, float spin) {
    if (list.particles.size() >= ParticleList::CAPACITY) return nullptr;
    Particle& p = list.particles.emplace_back();
    p.start_size = spec.start_size;
    p.end_size = spec.end_size;
    p.sprite = spec.sprite;
    p.start_colour = spec.start_colour;
    p.end_colour = spec.end_colour;
    p.life = life;
    p.position = spec.position;
    p.velocity = velocity;
    p.sprite_copy = spec.sprite;
    p.size = spec.start_size;
    p.size_rate = (spec.end_size - spec.start_size) / life;
    for (std::size_t i = 0; i < 4; ++i) {
        // The start colour is read from its lowest byte up, the end colour from its highest byte down.
        p.colour[i] = static_cast<float>((spec.start_colour >> (8 * i)) & 0xFFu);
        const float end = static_cast<float>((spec.end_colour >> (24 - 8 * i)) & 0xFFu);
        p.colour_rate[i] = (end - p.colour[i]) / life;
    }
    p.spin = spin;
    p.life_left = life;
    p.kind = spec.kind;
    return &p;
}

}  // namespace

float unit_hash(std::uint32_t v) {
    std::uint32_t y = v * GOLDEN;
    y ^= y >> 15;
    y *= 0x85EBCA6Bu;
    y ^= y >> 13;
    return static_cast<float>(y & 0xFFFFu) / 65536.0f;
}

Particle* spawn_particle(ParticleList& list, Rng& rng, const ParticleSpec& spec, const FlowSample& flow) {
    if (spec.life <= 0.0f) return nullptr;
    float spin = rtz_mul(rng.next_unit(), SPIN_LIMIT);
    if (spec.kind == PARTICLE_SLOW_SPIN) spin = rtz_mul(spin, 0.25f);
    rng.step();
    if ((rng.b & 0xFFFFu) >= 0x8000u) spin = flip_sign(spin);

    Vec3 velocity;
    if (is_still(spec.kind)) {
        velocity = {};
    } else if (spec.kind == PARTICLE_DRIFTING) {
        const float a = rng.below(0.2f);
        const float b = rng.below(0.2f);
        const float c = rng.below(0.2f);
        velocity = {per_tick(a - 0.1f + flow.flow.x), per_tick(b + flow.flow.y), per_tick(c - 0.1f + flow.flow.z)};
    } else if (spec.kind == PARTICLE_MOVING) {
        const float a = rng.below(0.05f);
        const float b = rng.below(0.05f);
        velocity = {per_tick(spec.velocity.x) + a, per_tick(spec.velocity.y), per_tick(spec.velocity.z) + b};
    } else {
        velocity = {0.0f, per_tick(1.0f), 0.0f};
    }

    const float life = spec.kind == PARTICLE_STILL_SHORT ? spec.life * 0.5f : spec.life;
    Particle* const p = append(list, spec, life, velocity, spin);
    if (p == nullptr) return nullptr;
    p->flow_present = flow.found;
    p->flow_value = flow.top;
    p->still = is_still(spec.kind) ? 1 : 0;
    p->still_flag = static_cast<std::uint8_t>(p->still);
    p->tag = list.tag;
    return p;
}

Particle* ParticleList::spawn_hashed(const ParticleSpec& spec) {
    if (spec.life <= 0.0f || particles.size() >= CAPACITY) return nullptr;
    seed += GOLDEN;
    auto h = [this](std::uint32_t i) { return unit_hash(seed ^ i); };
    float spin = h(1) * SPIN_LIMIT;
    if (!(h(2) > 0.5f)) spin = flip_sign(spin);
    Vec3 velocity;
    if (spec.kind == PARTICLE_DRIFTING) {
        velocity = {per_tick(h(3) * 0.2f - 0.1f), per_tick(h(5) * 0.2f), per_tick(h(4) * 0.2f - 0.1f)};
    } else if (spec.kind == PARTICLE_MOVING) {
        velocity = {h(3) * 0.05f - 0.025f + per_tick(spec.velocity.x), per_tick(spec.velocity.y),
                    h(4) * 0.05f - 0.025f + per_tick(spec.velocity.z)};
    } else {
        velocity = {0.0f, per_tick(1.0f), 0.0f};
    }
    return append(*this, spec, spec.life, velocity, spin);
}

void ParticleList::cycle_puffs(Rng& rng, std::uint32_t now, std::uint32_t start, Vec3 point, Vec3 direction,
                               bool enabled, bool quiet, std::uint16_t mode, bool muted, const FlowSample& flow) {
    const std::uint32_t since = now - start;
    if (!enabled || since % 6 != 0 || since % 120 > 40) return;
    ParticleSpec spec{
        BREATH_PUFF, {point.x + 0.1f * direction.x, point.y + 0.1f * direction.y, point.z + 0.1f * direction.z},
        {},          0.05f,
        0.1f,        0,
        0x80FFFFFFu, 0xFFFFFF01u,
        40.0f};
    Particle* puff = nullptr;
    if (!quiet && !muted) {
        puff = spawn_particle(*this, rng, spec, flow);
    } else if (mode == 2) {
        rng.below(SIN_TWO_PI);  // an angle that nothing reads; the draw stays
        spec.end_size = 0.2f;
        spec.start_colour = 0xC8FFFFFFu;
        puff = spawn_particle(*this, rng, spec, flow);
        if (puff) puff->marker = static_cast<std::uint16_t>(puff->marker | 0x100u);
    }
    if (puff) puff->velocity = {per_tick(direction.x), per_tick(direction.y), per_tick(direction.z)};
}

void ParticleList::periodic_smoke(Rng& rng, std::uint8_t frame, Vec3 point) {
    if ((static_cast<std::uint8_t>(frame + 51) & 0x3E) != 0) return;
    spawn_particle(*this, rng, {SMOKE_SPRITE, point, {}, 0.5f, 1.01f, 1, 0x7F7F7F7Fu, 2, 63.0f}, FlowSample{});
}

void footstep_splash(ParticleList& particles, Rng& rng, std::uint8_t material, Vec3 point) {
    const std::uint8_t code = material & 0x3F;
    if (code != 13 && code != 14) return;
    // Grey at half strength, fading to nothing while it grows.
    spawn_particle(particles, rng, {SMOKE_SPRITE, point, {}, 0.15f, 0.6f, 1, 0x80808080u, 0x80808000u, 24.0f},
                   FlowSample{});
}

namespace {

// The two puffs below write their own records, not spawn_particle's: no flow
// sample of their own, no start or end values (`sprite` and `life` stay 0),
// only the current values and their rates.
constexpr std::uint32_t PUFF_ID = 0x200001F;
// 1.5 degrees in radians as these puffs' own literal, one unit above SPIN_LIMIT.
constexpr float DRAWN_PUFF_SPIN = 0.026179941f;

// The spin of the draw just made, its sign taken from one more draw (bit 15 of
// the new second half set: negative).
float drawn_spin(Rng& rng) {
    float spin = rtz_mul(rng.unit(), DRAWN_PUFF_SPIN);
    rng.step();
    if ((rng.b & 0x8000u) != 0) spin = flip_sign(spin);
    return spin;
}

}  // namespace

void ParticleList::spawn_still_puff(Rng& rng, Vec3 position, std::uint32_t word, float value) {
    rng.step();  // drawn and not used
    rng.step();
    const float spin = drawn_spin(rng);
    if (particles.size() >= CAPACITY) return;
    Particle p;
    p.flow_present = word;
    p.flow_value = value;
    p.position = position;
    p.sprite_copy = PUFF_ID;
    p.size = 0.1f;
    p.size_rate = 0.0033333334f;
    p.colour = {64.0f, 64.0f, 64.0f, 255.0f};
    p.colour_rate = {0.0f, 0.0f, 0.0f, -2.1166666f};
    p.spin = spin;
    p.life_left = 120.0f;
    p.kind = PARTICLE_DRIFTING;
    particles.push_back(p);
}

void ParticleList::spawn_rising_puff(Rng& rng, Vec3 position, float end_size, std::uint8_t grey) {
    rng.step();
    const float spin = drawn_spin(rng);
    if (particles.size() >= CAPACITY) return;
    Particle p;
    p.position = position;
    p.velocity = {0.0f, 0.016666668f, 0.0f};
    p.sprite_copy = PUFF_ID;
    p.size = 2.0f;
    p.size_rate = (end_size - 2.0f) * 0.015625f;
    const auto g = static_cast<float>(grey);
    p.colour = {g, g, g, static_cast<float>(191 - int{grey})};
    p.spin = spin;
    p.life_left = 64.0f;
    p.kind = 3;
    particles.push_back(p);
}

}  // namespace gw::objects
