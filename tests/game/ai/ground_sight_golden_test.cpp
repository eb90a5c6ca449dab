// Ten seconds of eight guards walking over a floor with a step, a gap, a wall
// and a turning lift, picking targets among themselves and looking for a
// player who circles them: the state they end in, frozen.
#include <gtest/gtest.h>

#include <vector>

#include "core/state_hash.hpp"
#include "game/tick/tick.hpp"
#include "game/ai/body/feet.hpp"
#include "game/ai/guard_targets.hpp"
#include "game/ai/senses/sight.hpp"
#include "support/game/ai/ground_kit.hpp"

namespace gw::ai {
namespace {

using objects::Drone;
using test::GroundFake;

// Builds the ground the guards walk on. The floor function tests the gap first, so the gap also
// cuts through the lift's area, and an empty result there means no floor.
GroundFake fixture() {
    GroundFake w;
    w.floor = [](float x, float z) -> std::optional<float> {
        if (x > -2.015f && x < -1.985f) return std::nullopt;  // a 0.03 gap
        if (x > 4.0f) return 0.3f;                            // a 0.3 step
        if (z > 6.0f && x < 0.0f) return 0.25f;               // the lift's floor
        return 0.0f;
    };
    w.walls = {{9.0f, -1.0f, 3.0f}, {-9.0f, -1.0f, 3.0f}};
    w.line_e_after = {1, 1, {-1.0f, 0.0f, 0.0f}};
    w.lift = GroundMotion{{0.0f, 0.0f, 0.01f}, 0.01f, -3.0f, 9.0f};
    // Has to cover the same area as the 0.25 floor above; otherwise a guard could stand at the
    // lift's height without being carried by it, or be carried while off it.
    w.on_lift = [](Vec3 p) { return p.z > 6.0f && p.x < 0.0f; };
    return w;
}

// Guards start 2 apart along x from -7 to 7, so they begin on both sides of the gap and two of
// them beyond the step at x = 4. Single guards differ in low_step and voice, and every other one
// has view_on, to bring more branches into the one run.
std::vector<Drone> squad() {
    std::vector<Drone> gs;
    const std::uint8_t teams[8] = {1, 1, 1, 2, 2, 2, 3, 1};
    for (int i = 0; i < 8; ++i) {
        Drone g;
        g.in_play = 1;
        g.awake = 1;
        g.health = 10.0f;
        g.team = teams[i];
        g.feet_on = 1;
        g.foot_height = 0.6f;
        g.low_step = i == 4 ? 1 : 0;
        g.voice = i == 5 ? 12 : 0;
        g.pos = {-7.0f + 2.0f * static_cast<float>(i), 0.6f, static_cast<float>(i % 3) * 3.0f};
        g.attack_range = 12.0f;
        g.sight_enabled = 1;
        g.view_on = i % 2 == 0 ? 1 : 0;
        g.sight_range = 8.0f;
        g.view_half_angle = 0.8f;
        g.held_weapon = 10;
        g.state = 0x2A;
        gs.push_back(g);
    }
    return gs;
}

// Reduces the run to one number. The fields and their order belong to the frozen value: adding,
// dropping or moving one means taking the constant again.
std::uint64_t hash_of(const Drones& d) {
    StateHash h;
    h.u16(d.ray_count);
    h.u64(d.sight_cursor);
    for (const Drone& g : d.guards) {
        for (const float v : {g.pos.x, g.pos.y, g.pos.z, g.facing, g.facing_goal, g.velocity.x, g.velocity.y,
                              g.velocity.z, g.blocked_distance, g.push_distance, g.sight_value})
            h.f32(v);
        for (const std::uint8_t b : {g.falling, g.on_ground, g.player_los, g.muzzle_blocked}) h.u8(b);
        h.u16(g.sight_point);
        // 99 stands for no opponent. It lies outside the indexes 0 to 7, so it cannot be mistaken
        // for guard 0.
        h.u64(g.opponent.value_or(99));
        h.u64(g.scan_cursor);
    }
    return h.value();
}

TEST(GroundSightGolden, SixHundredTicksOfEightGuards) {
    const GroundFake w = fixture();
    Drones d;
    d.guards = squad();
    TickRefs refs;
    const std::vector<std::uint64_t> order{0, 1, 2, 3, 4, 5, 6, 7};
    for (int t = 0; t < 600; ++t) {
        // The player moves 0.01 radians a tick on a circle of radius 6 and reaches 5.99 at the
        // last tick, just short of a full turn.
        const float a = 0.01f * static_cast<float>(t);
        PlayerView view;
        view.body_pos = {6.0f * console_cos(a), 0.0f, 6.0f * console_sin(a)};
        view.aim_point = {view.body_pos.x, 1.0f, view.body_pos.z};
        view.eye = {view.body_pos.x, 1.6f, view.body_pos.z};
        view.look = {-view.body_pos.x, 0.0f, -view.body_pos.z};
        std::array<Vec3, 7> points{};
        for (std::size_t k = 0; k < 7; ++k)
            points[k] = {view.body_pos.x + 0.1f * static_cast<float>(k), 0.25f * static_cast<float>(k),
                         view.body_pos.z};
        // The body points come and go every 50 ticks, so the sight code runs both with and without
        // them.
        d.player_points = t % 100 < 50 ? std::optional{points} : std::nullopt;
        for (std::size_t i = 0; i < d.guards.size(); ++i) {
            Drone& g = d.guards[i];
            // Guards turn three times as fast as the player and start one radian apart. A step of
            // 0.08 with 0.03 radians a tick walks a circle of radius about 2.7.
            const float phase = a * 3.0f + static_cast<float>(i);
            move_with_slide(g, {w, nullptr, 0x7000014}, 0.08f * console_cos(phase), 0.08f * console_sin(phase));
            // Follows the move, so the ground is looked up where the guard now stands; distance
            // and angle to the player are then taken from that settled position.
            feet_and_ground(g, w);
            const float dx = view.body_pos.x - g.pos.x, dy = view.body_pos.y - g.pos.y, dz = view.body_pos.z - g.pos.z;
            g.dist_to_player = std::sqrt(dx * dx + dy * dy + dz * dz);
            g.angle_to_player = console_atan2(dx, dz);
            g.facing_goal = g.angle_to_player;
            g.facing = g.angle_to_player + 0.1f;
        }
        // Runs after the loop, so targets are chosen from positions that are all of this tick.
        // Moving it inside would mix moved and unmoved guards and change the hash.
        apply_guard_targets(d.guards, pick_guard_targets(d.guards, d.ray_count, w));
        const SightContext ctx{w, view, refs};
        d.sight_rotation(ctx, order, sight_close_range(d, ctx));
    }
    EXPECT_EQ(hash_of(d), 0x461081DD7627CBC5u);
}

}  // namespace
}  // namespace gw::ai
