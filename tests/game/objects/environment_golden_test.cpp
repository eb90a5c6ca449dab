// 3000 ticks of the level's helicopter, pulse slots and weather, hashed: the
// values are frozen and must come out the same in every build.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "formats/level/level.hpp"
#include "game/objects/copter.hpp"
#include "game/objects/environment.hpp"
#include "game/objects/slot_table.hpp"
#include "support/game/objects/copter_kit.hpp"
#include "support/game/objects/use_path_kit.hpp"
#include "support/game/state_hasher.hpp"

namespace gw::objects {
namespace {

// has_value goes in ahead of value_or(0), since the value alone would make a missing path and path
// 0 hash alike. The same holds for exit_path.
void hash_copter(test::StateHasher& h, const Copter& c) {
    h.add(c.path.has_value()).add(static_cast<std::uint64_t>(c.path.value_or(0)));
    h.add(c.exit_path.has_value()).add(static_cast<std::uint64_t>(c.exit_path.value_or(0)));
    for (const auto& row : c.transform) h.add(row);
    h.add(c.path_position).add(c.damage).add(c.health).add(c.missile_counter).add(c.missile_flag);
    h.add(c.recent_damage).add(c.wait_channel).add(c.delay).add(c.alternatives);
    h.add(static_cast<std::uint16_t>(c.state)).add(c.attack_timer).add(c.done).add(c.hit_this_tick);
}

// The number of shots goes in even when it is zero, so the boundary between one tick's shots and
// the next tick's data is part of the hash.
void hash_step(test::StateHasher& h, const CopterStep& s) {
    h.add(s.destroyed).add(s.position).add(s.activated).add(s.moved);
    h.add(static_cast<std::uint64_t>(s.shots.size()));
    for (const CopterShot& shot : s.shots)
        h.add(static_cast<std::uint16_t>(shot.kind))
            .add(shot.code)
            .add(shot.position)
            .add(shot.direction)
            .add(shot.word);
}

// Velocities, base velocities and lift are not added, so a change in them shows here only once it
// moves or places a particle differently.
void hash_weather(test::StateHasher& h, const Weather& w) {
    h.add(static_cast<std::uint64_t>(w.particles.size()));
    for (const WeatherParticle& p : w.particles) h.add(p.x).add(p.y).add(p.z).add(p.limit);
    h.add(w.alive).add(w.wind_x).add(w.wind_z).add(w.centre);
    for (const ClippedBox& b : w.near_boxes) h.add(b.box.min).add(b.box.max).add(b.overlaps);
}

void hash_slots(test::StateHasher& h, const SlotTable& t) {
    for (const Slot& s : t.slots) h.add(s.wait_ticks).add(s.delay).add(s.pulse);
    h.add(t.fired_mask).add(t.states);
}

// The draw counts are returned beside the hash so that a mismatch can be narrowed down: a
// different count means a generator was used more or less often, an equal count that the values
// themselves changed.
struct SkyRun {
    std::uint64_t hash = 0;
    std::uint64_t draws = 0;
    std::uint64_t weather_draws = 0;
};

// Slots and copters share one generator and the weather has its own, so a change in the weather's
// draws cannot shift what the copters do. The weather count includes the 96 draws spent in
// creating it.
SkyRun run_sky(int ticks) {
    const auto level = Level::parse(test::copter_archive());
    // Throws because the function returns a value, and gtest's ASSERT macros work only in
    // functions returning void.
    if (!level) throw std::runtime_error(level.error().message());
    const LevelPart& part = level->parts[level->primary_part().value()];
    SlotTable slots = build_slot_table(part.placements);
    const EnvObjects env = EnvObjects::build(part.placements, part.raw_blocks);
    std::vector<Copter> copters = Copter::build(part.placements, env.paths, 3);
    const auto world = test::walled_world(12.0f);
    Channels channels;
    ParticleList particles;
    Rng rng = Rng::for_level(0);
    Rng weather_rng = Rng::from_seed(77);
    Weather weather =
        Weather::create(0, 0x07000008, {{{-20, 0, 10}, {20, 40, 50}}, {{15, -5, 20}, {50, 30, 60}}}, weather_rng);
    // Makes the first step a scatter that brings the whole cloud to life around the viewer.
    weather.reset = 1;
    CopterContext context;
    context.world = world.get();
    context.level_id = 0x07000008;
    context.gun_a = {true, {1, 19, 2}, {0, -0.2f, 1}, 2.0f, 0};
    context.gun_b = {true, {-1, 19, 2}, {0, -0.2f, 1}, 2.0f, 0};
    context.launcher = {true, {0, 19, 3}, {0, 0, 1}, 1.5f, 1};
    test::StateHasher h;
    for (int tick = 0; tick < ticks; ++tick) {
        const auto frame = static_cast<std::uint32_t>(tick);
        // Used as the angle of the viewer's circle and again as the weather's third argument. It
        // ends at 29.99 radians, a little under five turns.
        const float t = static_cast<float>(tick) * 0.01f;
        // Circling ahead of the helicopter's nose (+z), inside its sight cone.
        const Vec3 viewer{5.0f + 8.0f * console_sin(t), 16.0f, 30.0f + 8.0f * console_cos(t)};
        // Ticks 0 to 29 run before this change, so the hash covers both sides of it.
        if (tick == 30) channels.set(40, 1, frame, ChannelLogs{}, nullptr);
        context.target = viewer;
        context.eye = {viewer.x, viewer.y + 1.5f, viewer.z};
        // Must stay ahead of the copters: both draw from rng, and swapping them would hand each
        // the other's numbers.
        for (const std::uint8_t b : slots.step(rng)) h.add(b);
        for (Copter& c : copters) {
            // The last value cycles 0 to 3: tick 37 gives 1, tick 111 gives 3, tick 148 gives 0
            // again. Only tick 0 gets this hit and the next one together.
            if (tick % 37 == 0) c.hits.push_back({5.0f, 0, static_cast<std::uint8_t>(tick / 37 % 4)});
            if (tick % 500 == 0) c.hits.push_back({5.0f, 0x10, 4});
            // Taken before the step, so it is the position the previous tick left.
            c.smoke_point = c.position();
            hash_step(h, c.step(env.paths, channels, particles, frame, false, rng, context));
            hash_copter(h, c);
        }
        weather.step(weather_rng, viewer, t);
        if (tick % 100 == 0) {
            hash_weather(h, weather);
            hash_slots(h, slots);
        }
    }
    // The last sample in the loop is at tick 2900, so this one catches the state that ticks 2901
    // to 2999 leave.
    hash_weather(h, weather);
    hash_slots(h, slots);
    h.add(static_cast<std::uint64_t>(particles.particles.size()));
    for (const Particle& p : particles.particles) h.add(p.position).add(p.size_rate).add(p.colour).add(p.spin);
    h.add(rng.draws).add(rng.a).add(rng.b).add(weather_rng.draws).add(channels.values);
    return {h.value(), rng.draws, weather_rng.draws};
}

TEST(EnvironmentGolden, ThreeThousandTicksHashAlike) {
    const SkyRun run = run_sky(3000);
    EXPECT_EQ(run.hash, 0xcb22ef9eb3409181u) << std::hex << run.hash;
    EXPECT_EQ(run.draws, 6667u);
    EXPECT_EQ(run.weather_draws, 184045u);
}

}  // namespace
}  // namespace gw::objects
