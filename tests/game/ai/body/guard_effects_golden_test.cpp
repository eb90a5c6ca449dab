// A 600-tick scripted run of the guard tick's effect routines in their tick
// order: a guard's animation events and blend layers, the puffs and the
// particle update with still emitters, a running and a held fuse, channel-
// switched emitters (shared ones among them) and the weather. Its state hash
// and draw counts are frozen; they must agree in every build.
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "core/channels.hpp"
#include "core/rng.hpp"
#include "core/state_hash.hpp"
#include "formats/exe/weapon.hpp"
#include "game/ai/body/anim_events.hpp"
#include "game/shots/fuses.hpp"
#include "game/objects/environment.hpp"
#include "game/objects/particles.hpp"
#include "game/objects/sound_emitters.hpp"

namespace gw::ai {
namespace {

constexpr std::uint32_t EFFECT_ANIM_RESOURCE = 0x4000020;

struct EffectsRun {
    Rng rng = Rng::for_level(0x46);
    Rng weather_rng{0, 0x3A252362, 0x7E675DE9};
    objects::Drone guard;
    world::SequenceTables records;
    objects::ParticleList particles;
    std::vector<objects::Shot> fuses;
    std::vector<ImpactEffect> blasts;
    std::vector<Vec3> beeps;
    WeaponTable weapons;
    Channels channels;
    objects::SoundEvents sounds;
    std::vector<objects::SoundEmitter> emitters;
    std::uint32_t emitter_slot = 0;
    std::optional<objects::Weather> weather;

    EffectsRun() {
        std::vector<SequenceRecord>& r = records[EFFECT_ANIM_RESOURCE].records;
        records[EFFECT_ANIM_RESOURCE].value = 30;
        r.push_back({{0, 0, 1}, 0});  // a root track: not an event
        for (std::uint16_t f = 2; f <= 30; f += 7) r.push_back({{f, static_cast<std::uint16_t>(300 + f)}, 1});
        r.push_back({{5, 2, 3}, 4});
        r.push_back({{20, 2, 4}, 4});
        r.push_back({{12, 6}, 4});
        r.push_back({{13, 3, 77}, 4});
        r.push_back({{25, 5}, 4});
        r.push_back({{28, 2, 11}, 4});
        r.push_back({{29, 2, 16}, 4});
        r.push_back({{1, 2, 15}, 4});
        records[0x4000021].value = 12;
        guard.anim_present = 1;
        guard.anim_resource = EFFECT_ANIM_RESOURCE;
        guard.health = 100.0f;
        guard.blend_layers = {{0x4000021, 0.0f, 0.75f, 1e9f, 1e9f, 0.0f, 1}};  // looping, never fades

        weapons.weapons.resize(1);
        weapons.weapons[0][2] = 59;
        const float radius = 4.0f, strength = 80.0f;
        std::memcpy(weapons.weapons[0].data() + 8, &radius, 4);
        std::memcpy(weapons.weapons[0].data() + 12, &strength, 4);
        objects::Shot running;
        running.pos = {3, 0, 3};
        running.blast = 400.0f;
        running.slow_flag = 1;
        objects::Shot held = running;
        held.pos = {-3, 0, 3};
        held.fuse_hold = 1;
        fuses = {running, held};

        emitters = {
            {{1, 0, 0}, 0, 20, 21, 0, 40, 1, 0, 1},  // shared, looping
            {{2, 0, 0}, 0, 20, 21, 0, 41, 1, 0, 1},  // shared, looping: waits its turn
            {{3, 0, 0}, 0, 22, 23, 1, 42, 0, 0, 0},  // one-shot at its position
            {{4, 0, 0}, 0, 24, 25, 0, 43, 1, 1, 0},  // keeps on until its off-channel
        };
    }

    void tick(std::uint32_t t) {
        // The animation: 1 or 2 frames a tick on a looping 30-frame animation.
        const std::uint32_t from = guard.anim_frame_index;
        const std::uint32_t to = (from + 1 + t % 2) % 31;
        drone_anim_events(guard, &records, from, to, to < from);
        guard.anim_frame_index = to;
        if (t == 300) guard.health = 0.0f;
        if (t % 50 == 0) guard.blend_layers.push_back({EFFECT_ANIM_RESOURCE, 3.0f, 1.5f, 20.0f, 20.0f, 0.0f, 0});
        step_anim_layers(guard.blend_layers, &records);

        // Particles: the shared passes, then the puffs under the guard.
        particles.update(t);
        const objects::FlowSample ceiling{1, 1.25f, {0.5f, 0.0f, -0.25f}};
        if (t % 7 == 0) {
            objects::spawn_smoke_puff_b(particles, rng, {0, 0, 0}, ceiling);
            objects::spawn_smoke_puff(particles, rng, {0, 0.5f, 0}, {});
        }
        if (t % 15 == 0) objects::spawn_dust_cloud(particles, rng, {1, 0, 1}, ceiling);
        if (t % 4 == 0) objects::spawn_drift_puff(particles, rng, {-1, 0, 1}, ceiling);
        if (t % 100 == 0) {
            for (const std::uint8_t kind : {objects::PARTICLE_STILL, objects::PARTICLE_STILL_SHORT}) {
                objects::spawn_particle(
                    particles, rng, {0x2000050, {0, 2, 0}, {}, 0.25f, 1.0f, kind, 0x00804020u, 0x10203040u, 90.0f}, {});
            }
        }

        // Fuses; the held one is let go at tick 300.
        if (t == 300)
            for (objects::Shot& f : fuses) f.fuse_hold = 0;
        // A charge that went off leaves the shot list.
        std::erase_if(fuses, [&](objects::Shot& f) {
            const std::size_t before = blasts.size();
            shot_fuse_step(&weapons, f, blasts, beeps, rng);
            return blasts.size() != before;
        });

        // Emitters: channels switched on a schedule, voices ending now and then.
        const auto set = [&](std::uint32_t c, std::uint8_t v) { channels.set(c, v, t, ChannelLogs{}, nullptr); };
        if (t == 10) set(20, 1);
        if (t == 40) set(22, 1);
        if (t == 60) set(24, 1);
        if (t == 200) set(24, 0);
        if (t == 350) set(25, 1);
        if (t == 500) set(21, 1);
        if (t % 90 == 89)
            for (auto& v : sounds.voices)
                if (v && v->id == 42) v.reset();  // the one-shot sound ended
        std::erase_if(emitters, [&](objects::SoundEmitter& e) {
            return !objects::emitter_keep(channels, emitter_slot, sounds, e);
        });

        // The weather, made on the first tick.
        if (t == 0) weather = objects::env_particles_new(0, {{{-20, -5, -20}, {20, 15, 20}}}, 0x7000003, weather_rng);
        weather->step(weather_rng, {static_cast<float>(t) * 0.01f, 1.0f, 0.0f}, 0.5f);
    }

    std::uint64_t hash() const {
        StateHash h;
        for (const objects::Particle& p : particles.particles) {
            h.u32(p.flow_present);
            h.f32(p.flow_value);
            h.u32(p.still);
            h.u32(p.sprite);
            h.u32(p.sprite_copy);
            for (const float f : {p.start_size, p.end_size, p.life, p.position.x, p.position.y, p.position.z,
                                  p.velocity.x, p.velocity.y, p.velocity.z, p.size, p.size_rate, p.spin, p.life_left})
                h.f32(f);
            for (std::size_t i = 0; i < 4; ++i) {
                h.f32(p.colour[i]);
                h.f32(p.colour_rate[i]);
            }
            h.u32(p.tag);
            h.u8(p.kind);
        }
        h.u32(particles.seed);
        h.u32(particles.tag);
        for (const std::uint32_t w : guard.sound_requests) h.u32(w);
        for (const std::uint8_t c : guard.foot_events) h.u8(c);
        for (const std::uint32_t w : guard.anim_action_words) h.u32(w);
        for (const std::uint8_t b :
             {guard.anim_counter, guard.anim_mark_1, guard.anim_mark_2, guard.anim_hold, guard.anim_mark_5[0],
              guard.anim_mark_5[1], guard.anim_mark_6, guard.anim_mark_7, guard.anim_mark_15[0], guard.anim_mark_15[1]})
            h.u8(b);
        for (const objects::BlendLayer& l : guard.blend_layers) {
            h.u32(l.sequence);
            h.f32(l.time);
            h.f32(l.fade_left);
        }
        for (const objects::Shot& f : fuses) {
            h.f32(f.blast);
            h.u8(f.flight);
            h.u16(static_cast<std::uint16_t>(f.fuse_quarter));
            h.u8(f.fuse_tens);
            h.u8(f.fuse_units);
        }
        h.count(blasts.size());
        h.count(beeps.size());
        for (const objects::SoundEmitter& e : emitters) {
            h.u32(e.voice);
            h.u16(e.sound);
        }
        h.u32(emitter_slot);
        h.count(sounds.requests.size());
        for (const auto& r : sounds.requests) h.u32(r.id);
        for (const objects::WeatherParticle& p : weather->particles) {
            h.f32(p.x);
            h.f32(p.y);
            h.f32(p.z);
            h.f32(p.limit);
        }
        h.f32(weather->wind_x);
        h.f32(weather->wind_z);
        h.u64(rng.draws);
        h.u32(rng.a);
        h.u32(rng.b);
        h.u64(weather_rng.draws);
        h.u32(weather_rng.b);
        return h.value();
    }
};

TEST(GuardEffectsGolden, SixHundredScriptedTicks) {
    EffectsRun run;
    for (std::uint32_t t = 0; t < 600; ++t) run.tick(t);
    // The run must have shown what it is for.
    EXPECT_EQ(run.blasts.size(), 1u);
    EXPECT_FALSE(run.beeps.empty());
    EXPECT_FALSE(run.guard.sound_requests.empty());
    EXPECT_EQ(run.particles.particles.size(), 86u);
    const std::uint64_t hash = run.hash();
    EXPECT_EQ(run.rng.draws, 2046u);
    EXPECT_EQ(run.weather_rng.draws, 30396u);
    EXPECT_EQ(hash, 0x77d045e5ab64698au) << std::hex << hash;
}

}  // namespace
}  // namespace gw::ai
