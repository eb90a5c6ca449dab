// Particles: short-lived sprites (impact puffs and sparks, the bursts of the
// level's world effects, smoke). This module makes the particle record with its
// starting values and per-frame rates, and moves, fades and ages the list once
// per frame; drawing them is done by their readers. Particles made with `spawn_particle` take counted draws of
// the level's `Rng`; those made with `ParticleList::spawn_hashed` take their
// variation from a hash sequence kept in the list, so they never move the `Rng`.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/console_math.hpp"
#include "core/rng.hpp"
#include "game/world/rigid_bodies.hpp"

namespace gw::objects {

// The flow of water at a particle's birth: `VolumeHit` (found, top, flow); all
// zero where there is no water.
using FlowSample = world::VolumeHit;

// Particle kinds with their own motion; every other kind rises at 1 m/s.
inline constexpr std::uint8_t PARTICLE_MOVING = 4;    // moves with the given velocity
inline constexpr std::uint8_t PARTICLE_DRIFTING = 7;  // drifts with the flow
inline constexpr std::uint8_t PARTICLE_STILL = 9;
inline constexpr std::uint8_t PARTICLE_STILL_SHORT = 10;  // still, and lives half as long
inline constexpr std::uint8_t PARTICLE_SLOW_SPIN = 11;

struct Particle {
    std::uint32_t flow_present = 0;
    float flow_value = 0.0f;
    std::uint32_t still = 0;
    float start_size = 0.0f;
    float end_size = 0.0f;
    std::uint32_t sprite = 0;
    std::uint32_t start_colour = 0;
    std::uint32_t end_colour = 0;
    float life = 0.0f;  // frames
    Vec3 position;
    Vec3 velocity;  // per tick
    std::uint32_t sprite_copy = 0;
    float size = 0.0f;
    float size_rate = 0.0f;
    std::array<float, 4> colour{};  // 0..255
    std::array<float, 4> colour_rate{};
    float spin = 0.0f;  // radians per frame
    float life_left = 0.0f;
    Vec3 orientation;
    std::uint32_t tag = 0;
    std::uint16_t marker = 0;
    std::uint8_t still_flag = 0;
    std::uint8_t kind = 0;
    bool operator==(const Particle&) const = default;
};

// What a caller asks of a new particle.
struct ParticleSpec {
    std::uint32_t sprite = 0;
    Vec3 position;
    Vec3 velocity;  // per second; read by kind 4 only
    float start_size = 0.0f;
    float end_size = 0.0f;
    std::uint8_t kind = 0;
    std::uint32_t start_colour = 0;  // bytes red, green, blue, alpha from the lowest up
    std::uint32_t end_colour = 0;    // the same four from the highest byte down
    float life = 0.0f;               // frames
};

struct ParticleList {
    static constexpr std::size_t CAPACITY = 128;

    std::vector<Particle> particles;
    std::uint32_t seed = 0;  // advanced by every hashed spawn
    std::uint32_t tag = 0;   // copied into the particles that `spawn_particle` makes

    // A particle without a draw. Nothing for a life of 0 or less or on a full
    // list; then the seed stays as it was.
    Particle* spawn_hashed(const ParticleSpec& spec);

    // The player's breath or bubble puffs: one every 6 ticks during the first 41
    // of every 120 since `start`.
    void cycle_puffs(Rng& rng, std::uint32_t now, std::uint32_t start, Vec3 point, Vec3 direction, bool enabled,
                     bool quiet, std::uint16_t mode, bool muted, const FlowSample& flow);
    // A smoke puff on frames 13 and 14 of every 64.
    void periodic_smoke(Rng& rng, std::uint8_t frame, Vec3 point);
    // A grey puff that rises 1 m/s and grows from 2 to `end_size` in 64 ticks
    // (the helicopters' damage smoke). Two draws, also on a full list.
    void spawn_rising_puff(Rng& rng, Vec3 position, float end_size, std::uint8_t grey);
    // A dark puff that stays where it is, grows slowly and fades out over its
    // 120 ticks; (`word`, `value`) become its two leading words. Three draws,
    // also on a full list.
    void spawn_still_puff(Rng& rng, Vec3 position, std::uint32_t word, float value);

    // One frame of every particle: moves, fades and ages them, drops the dead
    // ones (the others keep their order) and then appends what the emitting
    // particles released, while the list holds at most 127. `tag` becomes
    // `frame`.
    void update(std::uint32_t frame);
};

// What an emitting particle releases in one frame; becomes a particle at the
// end of the update.
struct ParticleEmission {
    float start_size = 0.0f;
    float end_size = 0.0f;
    std::uint32_t sprite = 0;
    std::uint32_t start_colour = 0;  // bytes red, green, blue from the lowest up
    std::uint32_t end_colour = 0;    // red, green, blue, alpha from the highest byte down
    float life = 0.0f;
    Vec3 position;
    Vec3 velocity;
    std::uint8_t kind = 0;
    std::uint8_t alpha = 0;
    bool operator==(const ParticleEmission&) const = default;
};

// One frame of one particle; an emitting particle may append to `emissions`.
// False when its life ran out.
bool particle_step(std::uint32_t frame, std::vector<ParticleEmission>& emissions, Particle& p);

// The four surface puffs of the guards' tick. Each takes all its draws before
// the list is tested for room (3 for the drift puff, 6 for the others), so a
// full list moves the generator exactly as much. The ceiling comes from
// `surroundings` (found, top); the smoke puffs add its flow, per second, to
// their velocity.
void spawn_drift_puff(ParticleList& list, Rng& rng, Vec3 position, const FlowSample& surroundings);
void spawn_smoke_puff(ParticleList& list, Rng& rng, Vec3 position, const FlowSample& surroundings);
void spawn_smoke_puff_b(ParticleList& list, Rng& rng, Vec3 position, const FlowSample& surroundings);
void spawn_dust_cloud(ParticleList& list, Rng& rng, Vec3 position, const FlowSample& surroundings);

// The dust a footstep raises on the two soft ground materials (low six bits 13
// and 14): one small grey puff at `point` that rises and fades, with its two
// draws. Every other material raises nothing and draws nothing.
void footstep_splash(ParticleList& particles, Rng& rng, std::uint8_t material, Vec3 point);

// A value in [0, 1) from a 32-bit value: a stateless hash that the world effects
// and the hashed particles take their variation from.
float unit_hash(std::uint32_t v);

// A particle with its counted draws: none for a life of 0 or less, else 2, 4 or
// 5 (by kind), taken even when the full list drops the particle. The particle
// appended, or null.
Particle* spawn_particle(ParticleList& list, Rng& rng, const ParticleSpec& spec, const FlowSample& flow);

}  // namespace gw::objects
