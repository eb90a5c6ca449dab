// Two thousand ticks of the guard tick on two levels, hashed: the mission,
// weather, panels, code sequence, releases on channel 53 and the timed exit
// together. The hashes must be the same in every build.
#include <gtest/gtest.h>

#include <functional>

#include "core/state_hash.hpp"
#include "game/tick/tick.hpp"

namespace gw::ai {
namespace {

// Ticks a whole Drones state 2,000 times under scripted inputs and folds it into a running hash
// after each tick, so a difference that later heals still changes the result. run_mission_level()
// sets up guards, lights, panels and a code sequence, then each tick calls the test's inputs,
// moves the view, ticks, hashes through hash_state() and clears two event lists. The caller owns
// the Drones and can check its end state afterwards. The order of the fields in hash_state() is
// part of the frozen values.
void hash_state(StateHash& h, const Drones& d) {
    const script::Mission& m = d.missions.mission;
    for (const auto& row : m.objective_states)
        for (std::uint32_t s : row) h.u32(s);
    h.u32(static_cast<std::uint32_t>(m.mission));
    h.u32(static_cast<std::uint32_t>(m.start_stage));
    h.u32(m.state);
    h.u32(m.outcome);
    h.u32(m.current_message);
    h.u32(m.next_level);
    h.f32(m.end_timer);
    h.u8(m.quit_to_menu);
    h.u8(m.over);
    h.u8(m.ending);
    h.count(d.missions.mission_events.size());
    for (const script::MissionEvent& e : d.missions.mission_events) {
        h.u8(e.kind);
        h.u8(e.current);
        h.u8(e.failed);
        h.u32(e.id);
        h.u32(e.ticks);
    }
    h.u32(d.missions.mission_failed);
    h.u32(d.missions.mission_complete);
    h.u32(d.level_fade.running);
    h.u32(d.level_fade.level_id);
    h.u32(d.level_change.raised);
    h.u32(d.level_change.next_level);
    h.u32(d.exit_timer.running);
    h.u32(d.exit_timer.count);
    // Each channel goes in with its set frame, so one raised a tick late changes the hash even if
    // its value ends the same.
    for (std::size_t c = 0; c < Channels::COUNT; ++c) {
        h.u8(d.channels.values[c]);
        h.u32(d.channels.set_frames[c]);
    }
    h.u64(d.rng.draws);
    h.u32(d.rng.a);
    h.u32(d.rng.b);
    h.u64(d.weather_rng.draws);
    h.u32(d.weather_rng.b);
    if (d.weather) {
        for (const objects::WeatherParticle& p : d.weather->particles) {
            h.f32(p.x);
            h.f32(p.y);
            h.f32(p.z);
        }
        h.f32(d.weather->wind_x);
        h.f32(d.weather->wind_z);
    }
    for (const EnvLight& l : d.env_lights) {
        h.f32(l.level);
        h.f32(l.phase);
        h.u8(l.rising);
    }
    for (const SwitchPanel& p : d.panels) {
        h.u8(p.used);
        h.u8(p.lit);
        h.u8(p.fire_pending);
        h.u8(p.flag_pending);
        h.u8(p.brightness[0]);
        h.u8(p.brightness[1]);
        h.u8(p.brightness_delay);
    }
    for (std::uint8_t f : d.panel_flags) h.u8(f);
    h.u8(d.code_sequence.state);
    h.u8(d.code_sequence.armed);
    for (const objects::Drone& g : d.guards) {
        h.u8(g.released);
        h.u8(g.in_play);
        h.f32(g.idle_timer);
    }
    h.u32(d.statistics.guards_in_level);
    h.u32(d.statistics.start_time);
    h.count(d.sound_events.requests.size());
}

class Countdown : public TimedAnnouncer {
public:
    // Silent unless channel 60 is set, then one announcement a call. It keeps no state of its own:
    // frame 121 gives 1 + 121 % 4 = 2 and 121 / 4 % 8 = 30 % 8 = 6.
    std::vector<TimedAnnouncement> step(Channels& channels, std::uint32_t frame) override {
        if (!channels.is_set(60)) return {};
        return {{static_cast<std::uint8_t>(1 + frame % 4), static_cast<std::uint8_t>(frame / 4 % 8)}};
    }
};

std::uint64_t run_mission_level(std::uint32_t level, const std::function<void(Drones&, std::uint32_t)>& inputs,
                                Drones& d) {
    d.level_id = level;
    d.rng = Rng::for_level(level);
    d.guards.resize(4);
    for (std::size_t i = 0; i < d.guards.size(); ++i) {
        objects::Drone& g = d.guards[i];
        g.in_play = 1;
        g.awake = 1;
        // Guards 0 and 2 get state 68, guards 1 and 3 state 3. In the first test, which raises
        // channel 53 at tick 200, guards 0 and 2 end released and guard 1 does not, and the codes
        // 41 and 136 end as set channels.
        g.state = i % 2 == 0 ? 68 : 3;
        g.release_code = i == 0 ? 41 : 136;
        g.release_sets_channel = 1;
        g.anim_resource = 0x500002E + static_cast<std::uint32_t>(i);
    }
    d.env_lights = {{0.2f, 1.0f, 0.0f, 1}, {0.9f, 0.8f, 0.5f, 0}, {0.0f, 0.0f, 0.0f, 0}};
    for (std::uint16_t i = 0; i < 4; ++i) {
        SwitchPanel p;
        p.position = {static_cast<float>(i), 0, 0};
        p.sound = static_cast<std::uint16_t>(0x200 + i);
        // Panels 0 to 2 get channels 30 to 32 and the last gets 0. The flag slots run from 1 to 4,
        // which fits the six panel_flags assigned below.
        p.channel = static_cast<std::uint16_t>(i == 3 ? 0 : 30 + i);
        p.mode = static_cast<std::uint16_t>(i == 1 ? 1 : 0);
        p.flag_slot = static_cast<std::uint16_t>(i + 1);
        p.brightness_delay = 5;
        d.panels.push_back(p);
    }
    d.panel_flags.assign(6, 0);
    // The first test enters the target digits on the pad at tick 300; panel 2 must then end used,
    // with its channel, 30 + 2, set.
    d.code_sequence.current_panel = 2;
    d.code_sequence.armed = 1;
    d.code_sequence.target = {1, 9, 8, 4};
    d.code_sequence.required = 4;
    d.env_request = EnvRequest{0, {{{-20, -5, -20}, {20, 15, 20}}}};

    Countdown countdown;
    TickRefs refs;
    refs.announcer = &countdown;
    refs.level_id = level;
    PlayerView view;
    view.look = {0.3f, 0.0f, 1.0f};
    StateHash h;
    for (std::uint32_t t = 1; t <= 2000; ++t) {
        // Inputs come before the tick, so a channel set for tick t is already there when tick t
        // runs.
        inputs(d, t);
        view.eye = {0.01f * static_cast<float>(t), 1.6f, -0.02f * static_cast<float>(t)};
        view.body_pos = view.eye;
        d.tick(refs, view, nullptr);
        hash_state(h, d);
        // Cleared only after hash_state() has read them. Clearing earlier would hash empty lists,
        // and not clearing would hash the events of past ticks again.
        d.missions.mission_events.clear();  // the scene's hook takes them
        d.sound_events.requests.clear();
    }
    return h.value();
}

TEST(MissionEnvGolden, Level0x7000009) {
    Drones level;
    const std::uint64_t hash = run_mission_level(
        0x7000009,
        [](Drones& d, std::uint32_t t) {
            auto set = [&](std::uint32_t c, std::uint8_t v) { d.channels.set(c, v, t, {}, nullptr); };
            switch (t) {
                case 50: set(70, 1); break;
                case 90: d.panel_flags[1] = 1; break;
                case 120:
                    set(71, 1);
                    set(60, 1);
                    break;
                case 200: set(53, 1); break;
                case 260:
                    set(53, 0);
                    set(60, 0);
                    break;
                case 300:
                    d.locks.pad.digits = {1, 9, 8, 4};
                    d.locks.pad.count = 4;
                    break;
                case 400: set(30, 0); break;
                case 700:
                    set(72, 1);
                    set(73, 1);
                    set(74, 1);
                    set(75, 1);
                    break;
                case 900: d.env_request = EnvRequest{2, {{{-5, 0, -5}, {5, 10, 5}}}}; break;
                case 1100: set(97, 1); break;
                default: break;
            }
            // The division is between integers, so the guard stands still for 100 ticks and then
            // jumps by 1, reaching x 20 at tick 2000.
            d.guards[1].pos.x = static_cast<float>(t / 100);
        },
        level);
    const Drones& d = level;
    EXPECT_EQ(hash, 0x0f4614bb15713748u) << std::hex << hash;
    // What the run went through.
    EXPECT_EQ(d.guards[0].released, 1);
    EXPECT_EQ(d.guards[1].released, 0);
    EXPECT_EQ(d.guards[2].released, 1);
    EXPECT_TRUE(d.channels.is_set(41));
    EXPECT_TRUE(d.channels.is_set(136));
    EXPECT_EQ(d.code_sequence.state, CodeSequence::FINISHED);
    EXPECT_EQ(d.panels[2].used, 1);
    EXPECT_TRUE(d.channels.is_set(32));
    EXPECT_EQ(d.panels[0].lit, 0);  // re-armed when channel 30 cleared
    EXPECT_TRUE(d.weather.has_value());
    EXPECT_EQ(d.weather->mode, 2);
    EXPECT_EQ(d.missions.mission.state, script::Mission::OVER);
    EXPECT_EQ(d.missions.mission.outcome, 2u);
    EXPECT_EQ(d.missions.mission.quit_to_menu, 1);
    EXPECT_EQ(d.missions.mission_failed, 1u);
    EXPECT_EQ(d.level_fade.running, 0u);
    EXPECT_EQ(d.statistics.guards_in_level, 4u);
}

TEST(MissionEnvGolden, Level0x7000041OpensItsExitAt241) {
    Drones d;
    std::uint32_t exit_at = 0;
    const std::uint64_t hash = run_mission_level(
        0x7000041,
        [&](Drones& in, std::uint32_t t) {
            if (t == 10) in.channels.set(1, 1, t, {}, nullptr);
            if (t == 100) in.channels.set(1, 0, t, {}, nullptr);
            if (t == 101) in.channels.set(1, 1, t, {}, nullptr);
            // This runs before tick t, so a flag first seen here was raised by tick t - 1. The
            // test on exit_at keeps the first such tick.
            if (exit_at == 0 && in.level_change.raised != 0) exit_at = t - 1;
        },
        d);
    // The 240 ticks count from 101, when channel 1 is set again, and end at 341. Counted from the
    // first setting at tick 10 they would end at 250, so clearing the channel must restart the
    // wait.
    EXPECT_EQ(exit_at, 101u + 240u);
    EXPECT_EQ(hash, 0x9fdd2a3b1f700c61u) << std::hex << hash;
}

}  // namespace
}  // namespace gw::ai
