// A thousand busy ticks of the shared passes: twelve guards that hear noises,
// shout, answer channel 150 and see the player, with cover points in rotation.
// Run again by CTest with GW_PROFILE and with GW_AILOG set: the switches must
// not move the state.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/state_hash.hpp"
#include "game/ai/cover_point.hpp"
#include "game/tick/tick_passes.hpp"
#include "support/game/ai/guard_kit.hpp"
#include "support/game/ai/states/fake_brain.hpp"
#include "support/game/tick/tick_kit.hpp"

namespace gw::ai {
namespace {

// Folds the shared state into one number, on top of what hash_tick_state already covers. The
// result depends on the order and width of the calls as much as on the values, so moving, adding
// or retyping a field here changes the expected hash at the end of the test even when the passes
// behave the same.
std::uint64_t hash_shared_state(const Drones& d) {
    StateHash h;
    h.u64(test::hash_tick_state(d));
    h.u32(d.calm);
    h.u32(d.alert_level);
    h.u16(d.high_alarm_counter);
    h.u16(d.alarm_counter_55);
    h.u16(d.alarm_counter_97);
    h.u64(d.cover_cursor);
    h.u32(static_cast<std::uint32_t>(d.cover_timer));
    for (const CoverState& s : d.cover_states) h.u32(s.code);
    h.u16(d.ray_count);
    h.u64(d.sight_cursor);
    h.u32(d.spotting_count);
    h.u32(d.last_broadcast_frame);
    // Just the number of probes goes in, so a change inside a probe does not show through this
    // line.
    h.count(d.trigger_probes.size());
    for (const AlarmSlot& s : d.alarm_slots) {
        h.u32(s.flags);
        h.u32(s.frame);
    }
    for (const Drone& g : d.guards) {
        h.f32(g.alert);
        h.f32(g.dist_to_player);
        h.f32(g.angle_to_player);
        h.f32(g.sight_value);
        h.f32(g.sound_level);
        h.f32(g.last_heard_loudness);
        h.u32(g.last_heard_frame);
        h.u32(g.seen_ticks);
        h.u32(g.unseen_ticks);
        h.u8(g.seen);
        h.u8(g.lost);
        h.u8(g.crowded);
        h.u8(g.aimed_at);
        h.u8(g.chosen_waiter);
        h.u8(g.sees_armed_partner);
        h.u8(g.partner_found);
        // A guard without a partner hashes as 64 one bits, which keeps it apart from a guard whose
        // partner is guard 0.
        h.u64(g.partner.index.value_or(~std::uint64_t{0}));
        h.u32(g.help_request);
        h.f32(g.near_guard_min);
        h.u32(static_cast<std::uint32_t>(g.near_guard));
    }
    return h.value();
}

TEST(SharedPassesGolden, AThousandBusyTicksOfTwelveGuards) {
    auto level = test::empty_level_refs(0x7000003);
    DroneTypes types = test::plain_property_types();
    test::FakeBrain brain;
    // refs holds plain pointers to these locals, so types, brain, covers and later trace have to
    // live until the last tick.
    level->refs.drone_types = &types;
    level->refs.state_handlers = &brain;
    std::vector<CoverPoint> covers(5);
    for (std::size_t i = 0; i < covers.size(); ++i) {
        covers[i].corner = i % 2 == 0 ? 1 : 0;
        covers[i].sides = 0x1EC;
        covers[i].arc = 0.7853982f;
        covers[i].position = {static_cast<float>(i) * 4.0f - 8.0f, 0.0f, 14.0f};
        covers[i].yaw = static_cast<float>(i) * 1.3f;
    }
    level->refs.cover_points = &covers;

    Drones d;
    d.rng = Rng::for_level(0x7000003);
    d.level_id = 0x7000003;
    for (std::size_t i = 0; i < 12; ++i) {
        // Four columns 2.5 apart and three rows 3 apart: guard 5 stands at x = 1 * 2.5 - 4 = -1.5
        // and z = 4 + 1 * 3 = 7.
        Drone g = test::guard_at(
            {static_cast<float>(i % 4) * 2.5f - 4.0f, 0.0f, 4.0f + static_cast<float>(i / 4) * 3.0f}, i + 1);
        g.id = i;
        g.sight_range = 15.0f + static_cast<float>(i);
        g.view_half_angle = i % 3 == 0 ? 0.0f : 1.2f;
        g.facing = static_cast<float>(i) * 0.5f;
        g.held_weapon = i % 2 == 0 ? 5 : 80;
        // Guards 0, 5 and 10 start in state 13, guards 1, 6 and 11 in state 71 and the rest in
        // state 0.
        g.state = static_cast<std::uint8_t>(i % 5 == 0 ? 13 : (i % 5 == 1 ? 71 : 0));
        g.state_since = static_cast<std::uint32_t>(i * 37);
        g.alert_flag = i == 3 ? 1 : 0;
        g.mission_rules = 1;
        test::set_property(g, 31);
        if (i % 4 == 0) test::set_property(g, 60);
        d.guards.push_back(g);
        d.control_list.push_back(test::guard_entry(i));
    }
    TickTrace trace;
    level->refs.trace = &trace;
    std::uint64_t own_draws = 0;
    // Counting starts at 1 because at t = 0 the modulo tests below would push both noises, the
    // event and the call for help in one tick.
    for (std::uint32_t t = 1; t <= 1000; ++t) {
        // The player walks a circle looking outward.
        const float a = static_cast<float>(t) * 0.01f;
        // A circle of radius 6 round (0, 8); 1000 steps of 0.01 radian make about 1.6 laps.
        level->view.body_pos = {6.0f * console_sin(a), 0.0f, 6.0f * console_cos(a) + 8.0f};
        level->view.eye = {level->view.body_pos.x, 1.6f, level->view.body_pos.z};
        level->view.head = {level->view.body_pos.x, 1.15f, level->view.body_pos.z};
        level->view.look = {console_sin(a), 0.0f, console_cos(a)};
        if (t % 7 == 0) d.noises.push_back({0x100, {static_cast<float>(t % 11) - 5.0f, 0, 6}, 2.0f, 12.0f, 4.0f});
        if (t % 50 == 0) d.noises.push_back({0x248, {0, 0, 5}, 0.0f, 8.0f, 1.0f});
        // 90 % 12 is 6 and 180 % 12 is 0, so the event falls on guards 6 and 0 in turn.
        if (t % 90 == 0) d.guards[t % 12].pending_event = objects::PendingEvent{21, d.guards[t % 12].pos};
        if (t % 200 == 0) d.guards[(t / 200) % 12].help_request = 1;
        // The channel is on in ticks 100 to 199, 300 to 399 and so on.
        d.channels.values[150] = (t / 100) % 2 == 1 ? 1 : 0;
        // Marks left from an earlier tick would be added to own_draws a second time.
        trace.marks.clear();
        d.tick(level->refs, level->view, nullptr);
        // The draws between the opening and closing of the shared passes' scope.
        std::uint64_t opened = 0;
        for (const TickTrace::Mark& m : trace.marks) {
            if (m.scope != "drones: shared passes") continue;
            if (m.open)
                opened = m.draws;
            else
                own_draws += m.draws - opened;
        }
    }
    EXPECT_EQ(own_draws, 0u) << "the shared passes draw nothing of their own";
    // The armed guards stand within sight of each other: their threat distances are measured.
    EXPECT_TRUE(std::ranges::any_of(d.guards, [](const Drone& g) { return g.near_guard_min < 20.0f; }));
    // An exact match of the whole state after the last tick. A mismatch does not tell which field
    // moved, and any change to the setup above needs a new value.
    EXPECT_EQ(hash_shared_state(d), 0xD3D4B388C22770F3u);
}

}  // namespace
}  // namespace gw::ai
