// Twelve hundred ticks of the remaining shared passes: two helicopters (one
// wrecked), three scripted shooters, ten floating mines (one walked into, one
// marked by a blast), five channel movers, and the effects that age.
#include <gtest/gtest.h>

#include <map>

#include "core/state_hash.hpp"
#include "game/tick/tick_passes.hpp"
#include "game/objects/script_host.hpp"
#include "game/objects/channel_movers.hpp"
#include "support/game/tick/tick_kit.hpp"

namespace gw::ai {
namespace {

// Scripts that play for 40 ticks and report one point each run.
class TimedHost : public objects::ScriptHost {
public:
    std::map<std::uint64_t, std::uint32_t> started;  // handle -> tick count
    std::uint64_t next = 0;
    std::optional<std::uint64_t> spawn(std::uint32_t model, const Mat4&) override {
        // Handles start at 1 and never repeat. Model 0 still uses up a handle and a map entry
        // although the caller gets nullopt, so a failed spawn shifts the handles that follow.
        started[++next] = 0;
        return model == 0 ? std::nullopt : std::optional<std::uint64_t>(next);
    }
    void run(std::uint64_t h, Channels&, std::uint32_t) override { ++started[h]; }
    // The count must pass 40 before the script has arrived; at exactly 40 it still plays. Looking
    // up an unknown handle inserts a count of 0, so it reads as just started.
    std::uint32_t arrived(std::uint64_t h) override { return started[h] > 40 ? 1 : 0; }
    bool playing(std::uint64_t h) override { return started[h] <= 40; }
    void release(std::uint64_t) override {}
    // Advances the script before reporting. The x of the point comes from the handle, so handle 7
    // reports {2, 3, 20}.
    std::vector<Vec3> run_reporting(std::uint64_t h, Channels& c, std::uint32_t s) override {
        run(h, c, s);
        return {{static_cast<float>(h % 5), 3.0f, 20.0f}};
    }
    // This is no plain read: it counts a tick just as run does, so asking twice in a tick plays
    // the script twice as fast. The flags go from 0x01 to 0x03 at count 40.
    std::optional<Progress> progress(std::uint64_t h) override {
        const std::uint32_t t = ++started[h];
        return Progress{static_cast<std::uint8_t>(t < 40 ? 0x01 : 0x03), static_cast<float>(t), 40};
    }
};

objects::TriangleObject mine_at(float x, float z) {
    objects::TriangleObject m;
    m.triangles = {{Vec3{x, 0.0f, z - 0.5f}, Vec3{x, 1.5f, z - 0.5f}, Vec3{x, 0.75f, z + 0.5f}}};
    m.box_min = {x, 0.0f, z - 0.5f};
    m.box_max = {x, 1.5f, z + 0.5f};
    m.position = {x, 0.75f, z};
    m.value0 = 40.0f;
    m.value1 = 4.0f;
    m.value3 = 0.05f;
    m.value4 = 0.25f;
    m.value5 = 0x6000052;
    return m;
}

objects::PathObject mover(std::size_t keys, std::uint32_t duration, std::uint16_t state, std::uint16_t channel) {
    objects::PathObject m;
    for (std::size_t k = 0; k < keys; ++k)
        m.keys.keys.push_back({Quat{}, Vec3{static_cast<float>(k), 0.5f * static_cast<float>(k), 30.0f}});
    // prepare comes after the last key is in. Key k lies at {k, k / 2, 30}, so a mover with 4 keys
    // ends at {3, 1.5, 30}.
    m.keys.prepare();
    m.rate = duration;
    m.state = state;
    m.channel = channel;
    m.stop_time = 100.0f;
    m.start_sound = 300;
    return m;
}

// Folds the tick state and further fields these passes work on into one number. The order of the
// calls is part of the result, so adding, dropping or moving a field changes the expected value in
// the test below.
std::uint64_t hash_remaining(const Drones& d) {
    StateHash h;
    h.u64(test::hash_tick_state(d));
    // The generator's draw count and both words are included, so one extra or missing draw shows
    // even if nothing else moved.
    h.u64(d.rng.draws);
    h.u32(d.rng.a);
    h.u32(d.rng.b);
    for (const objects::TriangleObject& m : d.triangle_objects.objects) {
        h.f32(m.height);
        h.u32(m.state);
        h.u32(m.flag);
    }
    for (const ScriptedShooter& s : d.shooters) {
        h.u32(s.state);
        h.f32(s.activity_timer);
        h.f32(s.aim_timer);
        h.f32(s.target_point.x);
        h.f32(s.target_point.y);
        h.f32(s.target_point.z);
        h.u32(s.voice);
    }
    h.count(d.shooters.size());
    for (const Tracer& t : d.shooter_tracers) {
        h.u32(static_cast<std::uint32_t>(t.remaining));
        h.u32(t.brightness);
    }
    for (const objects::PathObject& m : d.path_movers.movers) {
        h.f32(m.path_time);
        h.u32(m.state);
        for (const auto& row : m.transform)
            for (const float v : row) h.f32(v);
    }
    h.count(d.path_movers.sound_notes.size());
    h.count(d.copters.size());
    for (const objects::Copter& c : d.copters) {
        h.u32(static_cast<std::uint32_t>(c.state));
        h.f32(c.damage);
    }
    h.count(d.impact_effects.size());
    h.count(d.shots.size());
    h.count(d.hud_messages.size());
    h.count(d.timed_sprites.size());
    for (const TimedSprite& s : d.timed_sprites) h.f32(s.first[0]);
    h.count(d.scorch_marks.size());
    h.count(d.effects.debris.size());
    for (const objects::Debris& p : d.effects.debris) h.f32(p.position.y);
    h.count(d.explosion_pieces.size());
    h.count(d.burning_explosions.size());
    h.u32(d.alert_level);
    for (std::uint32_t c = 0; c < 256; ++c) h.u32(d.channels.value(c));
    return h.value();
}

TEST(RemainingPassesGolden, TwelveHundredTicksOfShootersMinesMoversAndHelicopters) {
    auto level = test::empty_level_refs(0x700000B);
    TimedHost host;
    level->refs.script_host = &host;
    Drones d;
    // Seeding from the fixed level id makes the random draws repeat from run to run.
    d.rng = Rng::for_level(0x700000B);
    d.level_id = 0x700000B;

    for (std::uint64_t i = 0; i < 2; ++i) {
        objects::Copter c;
        c.placement = 50 + i;
        c.state = objects::CopterState::Unused;
        c.transform = test::identity_transform();
        c.transform[3] = {10.0f * static_cast<float>(i), 25.0f, 40.0f, 1.0f};
        d.copters.push_back(c);
    }
    for (int i = 0; i < 3; ++i) {
        ScriptedShooter s;
        s.aim_scripts = {static_cast<std::uint32_t>(10 + i), static_cast<std::uint32_t>(20 + i)};
        s.finish_script = 30;
        s.finish_timer = 2.0f;
        // The timers differ per shooter, activity 8, 12 and 16 and aim 0, 0.5 and 1, so the three
        // do not start out in step.
        s.activity_timer = 8.0f + 4.0f * static_cast<float>(i);
        s.aim_timer = 0.5f * static_cast<float>(i);
        s.start_point = {static_cast<float>(i), 3.0f, 20.0f};
        s.finish_channel = static_cast<std::uint16_t>(60 + i);
        if (i == 2) s.kill_channel = 70;
        if (i == 1) s.enable_channel = 71;
        d.shooters.push_back(s);
    }
    // x runs from -12 to 15 in steps of 3, which puts mine 4 at 0 and mine 5 at 3, close to the
    // player's path at 3.4.
    for (int i = 0; i < 10; ++i)
        d.triangle_objects.objects.push_back(mine_at(3.0f * static_cast<float>(i) - 12.0f, -6.0f));
    d.triangle_objects.objects[4].value3 = 0.0f;  // still
    // The arguments are key count, duration, state and channel. The last mover has a single key
    // and so no stretch to travel, an edge case for the path code.
    d.path_movers.movers = {mover(4, 60, script::MOVER_WAITING, 80), mover(3, 45, script::MOVER_LOOP, 0),
                            mover(5, 90, script::MOVER_WAITING, 0), mover(2, 30, script::MOVER_ONCE, 0),
                            mover(1, 10, script::MOVER_LOOP, 0)};
    d.path_movers.movers[2].flags = script::MOVER_TOUCH_0;
    d.path_movers.movers[2].channel = 81;
    d.path_movers.movers[3].tag1 = 1;

    for (std::uint32_t t = 1; t <= 1200; ++t) {
        // The player walks from the far side into mine 5 (x = 3) at z = -6.
        const float z = t < 600 ? 20.0f - 0.04f * static_cast<float>(t) : -6.0f;
        // x stays at 3.4. The walk reaches z = -3.96 at tick 599, then jumps to -6, level with the
        // row of mines.
        level->view.body_pos = {3.4f, 0.0f, z};
        level->view.eye = {3.4f, 1.6f, z};
        level->view.head = {3.4f, 1.15f, z};
        // Channels, damage and marks are written before d.tick, so the tick of that same number
        // already sees them.
        if (t == 200) d.channels.set(71, 1, t);
        if (t == 300) d.copters[0].damage = 1000.0f;
        if (t == 400) d.triangle_objects.objects[8].state |= 0x0300;  // a blast reached it
        if (t == 500) d.channels.set(80, 1, t);
        if (t == 700) d.channels.set(70, 1, t);
        // Runs twelve times, at ticks 1, 101 and so on up to 1101. The remainders vary the
        // lifetimes; debris, for instance, gets 1, 11 and 21 in its first three rounds.
        if (t % 100 == 1) {
            d.timed_sprites.push_back({1, {0.0f, 0.0f}, {1.0f, 1.0f}, static_cast<std::int16_t>(t % 37), 1});
            d.scorch_marks.push_back({{0.0f, 0.0f, 0.0f}, static_cast<std::int16_t>(t % 53)});
            objects::Debris p;
            p.position = {0.0f, 5.0f, 0.0f};
            p.velocity = {0.01f, 0.05f, 0.0f};
            p.life = static_cast<std::uint16_t>(t % 90);
            d.effects.debris.push_back(p);
            BurningExplosion b;
            b.explosion.position = {1.0f, 0.0f, 1.0f};
            b.explosion.duration = static_cast<std::uint16_t>(20 + t % 40);
            b.explosion.type = 5;
            b.explosion.size = 1.0f;
            b.inclusive_end = static_cast<std::uint8_t>(t % 2);
            d.burning_explosions.push_back(b);
        }
        // The tick steps the movers; mover 2 is started by its channel.
        if (t == 250) d.channels.set(81, 1, t);
        d.tick(level->refs, level->view, nullptr);
    }
    EXPECT_EQ(d.triangle_objects.objects[5].flag, MINE_BY_PLAYER);
    EXPECT_EQ(d.triangle_objects.objects[8].flag, 3);
    // One of two copters is left after the damage at tick 300, and two of three shooters after
    // channel 70 is set at tick 700.
    EXPECT_EQ(d.copters.size(), 1u);
    EXPECT_EQ(d.shooters.size(), 2u);
    EXPECT_EQ(d.rng.draws, 219u);
    EXPECT_EQ(hash_remaining(d), 0x57C6A0AB1FE66A66u);
}

}  // namespace
}  // namespace gw::ai
