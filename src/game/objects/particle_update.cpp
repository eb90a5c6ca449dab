// The per-frame update of the particle list and the four surface puffs of the
// guards' tick.
#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "game/objects/object_helpers.hpp"
#include "game/objects/particles.hpp"

namespace gw::objects {

namespace {

// 1.5 degrees in radians as the puffs and the emissions write it: one unit
// above the limit of `spawn_particle` and `spawn_hashed`, which keep theirs.
constexpr float PUFF_SPIN = float_from_bits(0x3CD67751u);  // 0.0261799414
constexpr float ONE_SIXTIETH = 0.016666668f;
constexpr float RISE_PER_FRAME = 0.0032666668f;
constexpr float FALL_PER_FRAME = 0.0016333334f;
constexpr float DRIFT_DRAG = 0.95f;
constexpr float FALL_DRAG = 0.93333334f;
constexpr std::uint32_t PUFF_SPRITE = 0x2000039;
constexpr std::uint32_t DUST_SPRITE = 0x200001F;
constexpr std::uint8_t MOTION_DRIFT = 0;
constexpr std::uint8_t MOTION_EMITTED_RISE = 8;

// Per second to per frame: the exact product with 1/60 as a single, cut
// toward zero.
float per_frame(float per_second) { return rtz_mul(per_second, ONE_SIXTIETH); }

// A spin of at most `limit` whose sign the next step decides (bit 15 of the
// new `b` set: negative).
float signed_by_step(Rng& rng, float magnitude) {
    rng.step();
    return (rng.b & 0x8000u) != 0 ? flip_sign(magnitude) : magnitude;
}

struct PuffLook {
    std::uint32_t sprite = 0;
    float size = 0.0f;
    float size_step = 0.0f;
    std::array<float, 4> colour{};
    std::array<float, 4> colour_step{};
    float life = 0.0f;
    std::uint8_t motion = 0;
};

// Appends when the list holds at most 127; the emission words, the three
// words, the birth frame and the marker stay 0.
void add_puff(ParticleList& list, Vec3 position, const FlowSample& surroundings, Vec3 velocity, float spin,
              const PuffLook& look) {
    if (list.particles.size() >= ParticleList::CAPACITY) return;
    Particle p;
    p.flow_present = surroundings.found;
    p.flow_value = surroundings.top;
    p.position = position;
    p.velocity = velocity;
    p.sprite_copy = look.sprite;
    p.size = look.size;
    p.size_rate = look.size_step;
    p.colour = look.colour;
    p.colour_rate = look.colour_step;
    p.spin = spin;
    p.life_left = look.life;
    p.kind = look.motion;
    list.particles.push_back(p);
}

constexpr PuffLook SMOKE_LOOK{
    PUFF_SPRITE,      0.05f, 0.000390625f, {72.0f, 64.0f, 48.0f, 128.0f}, {-0.5625f, -0.5f, -0.375f, -1.0f}, 128.0f,
    PARTICLE_DRIFTING};

void smoke_puff(ParticleList& list, Rng& rng, Vec3 position, const FlowSample& surroundings, float size_step) {
    rng.step();  // a draw nothing reads; it stays for the count
    const float a = signed_by_step(rng, rng.below(PUFF_SPIN));
    const float p = rng.below(0.2f);
    const float q = rng.below(0.2f);
    const float r = rng.below(0.2f);
    const Vec3 base = surroundings.flow;
    const Vec3 velocity{per_frame((p - 0.1f) + base.x), per_frame(q + base.y), per_frame((r - 0.1f) + base.z)};
    PuffLook look = SMOKE_LOOK;
    look.size_step = size_step;
    add_puff(list, position, surroundings, velocity, a, look);
}

bool low_byte_set(std::uint32_t w) { return (w & 0xFFu) != 0; }

// Kept out of the step's loop: most frames emit nothing.
[[gnu::noinline]] void emit(std::vector<ParticleEmission>& emissions, const Particle& p, Vec3 velocity,
                            std::uint8_t kind) {
    // Not above 0 (NaN included) gives 0; the rest is cut toward zero.
    const float a = p.colour[3];
    const auto alpha = a > 0.0f ? static_cast<std::uint8_t>(std::min(a, 255.0f)) : std::uint8_t{0};
    emissions.push_back(
        {p.start_size, p.end_size, p.sprite, p.start_colour, p.end_colour, p.life, p.position, velocity, kind, alpha});
}

}  // namespace

namespace {

// The motions as bits, by kind; the two emitting kinds by the frames they
// emit on (`emitting_on`).
constexpr std::uint8_t RISES = 1, DRIFTS = 2, FALLS = 4, EMITS_FOURTH = 8, EMITS_EIGHTH = 16;
constexpr std::array<std::uint8_t, 256> MOTION_OF = [] {
    std::array<std::uint8_t, 256> m{};
    m[MOTION_DRIFT] = DRIFTS;
    m[PARTICLE_MOVING] = FALLS;
    m[PARTICLE_DRIFTING] = RISES;
    m[PARTICLE_SLOW_SPIN] = RISES;
    m[PARTICLE_STILL] = EMITS_FOURTH;
    m[PARTICLE_STILL_SHORT] = EMITS_EIGHTH;
    return m;
}();

// The emitting bits whose frame test `frame` passes.
std::uint8_t emitting_on(std::uint32_t frame) {
    return static_cast<std::uint8_t>(((frame & 3u) == 3u ? EMITS_FOURTH : 0u) |
                                     ((frame & 7u) == 7u ? EMITS_EIGHTH : 0u));
}

// The step itself, inlined into the update's loop. Each motion builds the new
// position in locals and stores it once.
// `Emits` false: `emitting` is 0, so no particle emits and the loop makes no
// call (its constants then stay in registers).
template <bool Emits>
[[gnu::always_inline]] inline bool step_particle(std::uint32_t frame, std::uint8_t emitting,
                                                 std::vector<ParticleEmission>& emissions, Particle& p) {
    const bool ceiling = low_byte_set(p.flow_present);
    // Tests of one bit each rather than a switch: the kinds are mixed in a
    // list, and conditional branches predict that far better than the jump
    // table a switch becomes.
    const std::uint8_t motion = MOTION_OF[p.kind];
    if ((motion & RISES) != 0) {
        float y = (p.position.y + p.velocity.y) + RISE_PER_FRAME;
        if (ceiling && y > p.flow_value) y = p.flow_value;
        p.position = {p.position.x + p.velocity.x, y, p.position.z + p.velocity.z};
    } else if ((motion & DRIFTS) != 0) {
        const Vec3 v{p.velocity.x * DRIFT_DRAG, p.velocity.y * DRIFT_DRAG, p.velocity.z * DRIFT_DRAG};
        float y = p.position.y + (v.y + RISE_PER_FRAME);
        if (ceiling && y > p.flow_value) y = p.flow_value;
        p.position = {p.position.x + v.x, y, p.position.z + v.z};
        p.velocity = v;
    } else if ((motion & FALLS) != 0) {
        const Vec3 v = p.velocity;
        p.position = {p.position.x + v.x, p.position.y + (v.y - FALL_PER_FRAME), p.position.z + v.z};
        p.velocity = {v.x * FALL_DRAG, v.y * FALL_DRAG, v.z * FALL_DRAG};
    } else if (Emits && (motion & emitting) != 0) [[unlikely]] {
        // Unsigned: a birth frame ahead of `frame` reads as long ago.
        if (p.kind == PARTICLE_STILL) {
            if (frame - p.tag >= 20u && low_byte_set(p.still))
                emit(emissions, p, {0.0f, ONE_SIXTIETH, 0.0f}, MOTION_EMITTED_RISE);
        } else if (low_byte_set(p.still)) {
            emit(emissions, p, {0.0f, 1.0f / 1800.0f, 0.0f}, PARTICLE_DRIFTING);
        }
    }
    // The other kinds, the rising puff's 3 among them, stay where they are.
    p.size = p.size + p.size_rate;
    // max then min keeps a NaN as it is, as a clamp would. The four lanes at
    // once: the vector max(0, c) is c < 0 ? 0 : c as std::max(c, 0) is (a NaN
    // or -0 kept), and min(255, c) is 255 < c ? 255 : c as std::min(c, 255).
    // Four compare-and-branch pairs on values near the bounds mispredicted.
#if defined(__SSE2__)
    const __m128 colour = _mm_add_ps(_mm_loadu_ps(p.colour.data()), _mm_loadu_ps(p.colour_rate.data()));
    _mm_storeu_ps(p.colour.data(), _mm_min_ps(_mm_set1_ps(255.0f), _mm_max_ps(_mm_setzero_ps(), colour)));
#else
    for (std::size_t i = 0; i < 4; ++i) p.colour[i] = std::min(std::max(p.colour[i] + p.colour_rate[i], 0.0f), 255.0f);
#endif
    p.life_left = p.life_left - 1.0f;
    return p.life_left > 0.0f;
}

// Steps the `n` particles at `list` in order and packs the living to the
// front, keeping their order; the count kept. Until the first death every
// particle stays where it is, so that stretch needs no packing.
template <bool Emits>
std::size_t step_all(std::uint32_t frame, std::uint8_t emitting, std::vector<ParticleEmission>& emissions,
                     Particle* const list, const std::size_t n) {
    std::size_t i = 0;
    for (; i < n; ++i)
        if (!step_particle<Emits>(frame, emitting, emissions, list[i])) break;
    if (i == n) return n;
    std::size_t kept = i;
    for (++i; i < n; ++i) {
        if (!step_particle<Emits>(frame, emitting, emissions, list[i])) continue;
        list[kept] = list[i];
        ++kept;
    }
    return kept;
}

}  // namespace

bool particle_step(std::uint32_t frame, std::vector<ParticleEmission>& emissions, Particle& p) {
    return step_particle<true>(frame, emitting_on(frame), emissions, p);
}

void ParticleList::update(std::uint32_t frame) {
    tag = frame;
    std::vector<ParticleEmission> emissions;
    const std::uint8_t emitting = emitting_on(frame);
    // The emissions go to their own list, so the list's place and count hold
    // for the loop. Most frames emit nothing (the emitting kinds emit on
    // every fourth or eighth), and those take the loop without the test.
    Particle* const list = particles.data();
    const std::size_t n = particles.size();
    const std::size_t kept = emitting != 0 ? step_all<true>(frame, emitting, emissions, list, n)
                                           : step_all<false>(frame, emitting, emissions, list, n);
    particles.resize(kept);

    for (const ParticleEmission& e : emissions) {
        if (particles.size() >= CAPACITY) continue;
        seed += GOLDEN;
        Particle p;
        p.position = e.position;
        p.velocity = e.velocity;
        p.sprite_copy = e.sprite;
        p.size = e.start_size;
        p.size_rate = (e.end_size - e.start_size) / e.life;
        for (std::size_t i = 0; i < 3; ++i) p.colour[i] = static_cast<float>((e.start_colour >> (8 * i)) & 0xFFu);
        p.colour[3] = static_cast<float>(e.alpha);
        for (std::size_t i = 0; i < 4; ++i) {
            const float end = static_cast<float>((e.end_colour >> (24 - 8 * i)) & 0xFFu);
            p.colour_rate[i] = (end - p.colour[i]) / e.life;
        }
        const float spin = unit_hash(seed ^ 1u) * PUFF_SPIN;
        p.spin = unit_hash(seed ^ 2u) > 0.5f ? spin : flip_sign(spin);
        p.life_left = e.life;
        p.tag = frame;
        p.kind = e.kind;
        particles.push_back(p);
    }
}

void spawn_drift_puff(ParticleList& list, Rng& rng, Vec3 position, const FlowSample& surroundings) {
    const float s = rng.below(6.25f);
    const float a = signed_by_step(rng, rng.below(PUFF_SPIN));
    add_puff(list, position, surroundings, {0.0f, 0.0f, s * ONE_SIXTIETH}, a,
             {PUFF_SPRITE,
              0.1f,
              0.0046875f,
              {127.0f, 127.0f, 127.0f, 127.0f},
              {0.015625f, 0.015625f, 0.015625f, -1.984375f},
              64.0f,
              MOTION_DRIFT});
}

void spawn_smoke_puff(ParticleList& list, Rng& rng, Vec3 position, const FlowSample& surroundings) {
    smoke_puff(list, rng, position, surroundings, 0.000390625f);
}

void spawn_smoke_puff_b(ParticleList& list, Rng& rng, Vec3 position, const FlowSample& surroundings) {
    smoke_puff(list, rng, position, surroundings, 0.0015625f);
}

void spawn_dust_cloud(ParticleList& list, Rng& rng, Vec3 position, const FlowSample& surroundings) {
    const float p = rng.below(0.3f);
    const float q = rng.below(0.3f);
    const float r = rng.below(0.1f);
    rng.step();  // a draw nothing reads; it stays for the count
    const float a = signed_by_step(rng, rng.below(PUFF_SPIN) * 0.25f);
    const Vec3 velocity{per_frame((p - 0.15f) + 0.6f), per_frame((r - 0.05f) + 0.5f), per_frame((q - 0.15f) + 0.3f)};
    add_puff(list, position, surroundings, velocity, a,
             {DUST_SPRITE, 0.2f, 0.0188235305f, {64.0f, 64.0f, 64.0f, 255.0f}, {}, 255.0f, PARTICLE_SLOW_SPIN});
}

}  // namespace gw::objects
