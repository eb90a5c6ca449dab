#include "game/ai/guard_inputs.hpp"

#include <cmath>

#include "core/console_math.hpp"

namespace gw::ai {

namespace {

constexpr std::uint8_t CLUB_CLASS = 7;  // strikes with its club, all round
constexpr float CLUB_REACH = 2.0f;
constexpr float STRIKE_REACH = 1.75f;
constexpr float STRIKE_HALF_ANGLE = 1.0471976f;  // 60 degrees

bool explosive_near(const GuardState& d, Vec3 pos) {
    for (const ThrownWeapon& w : d.thrown_weapons) {
        if (w.state > 1) continue;  // gone off or spent
        const float dx = w.position.x - pos.x, dz = w.position.z - pos.z;
        if (dx * dx + dz * dz < DANGER_REACH * DANGER_REACH) return true;
    }
    return false;
}

}  // namespace

bool melee_reaches(const objects::Drone& g) {
    if (g.guard_class == CLUB_CLASS) return g.dist_to_player <= CLUB_REACH;
    return std::fabs(wrapped_angle_delta(g.facing, g.angle_to_player)) <= STRIKE_HALF_ANGLE &&
           g.dist_to_player <= STRIKE_REACH;
}

void take_turn_inputs(objects::Drone& g, const GuardState& d, const PlayerView& view) {
    g.bearing_offset = wrapped_angle_delta(g.facing, g.angle_to_player);
    // A guard of the other side shoots at the target its view was given (or
    // where it stands without one); every other guard at the player.
    g.aim_point = g.team == 2 ? g.player_eye : view.aim_point;
    g.danger_near = explosive_near(d, g.pos) ? 1 : 0;
    g.melee_ok = melee_reaches(g) ? 1 : 0;
    // The class row's bytes: the first is the aim error that lowers the hit
    // chance, the third picks the burst tier, the last shortens the reaction
    // time. A guard without a row holds zeros there.
    g.skill_penalty = g.class_params[0];
    g.fire_tier = g.class_params[2];
    g.reaction_skill = g.class_params[3];
    g.voice_muted = d.last_report;
    g.release_flag = g.watch_flags[0] | g.watch_flags[1] | g.watch_flags[2];
}

}  // namespace gw::ai
