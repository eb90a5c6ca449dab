/*
 * Runs the pass that turns channels, sounds and the player's position into what the guards work
 * from this tick. It settles the sound alert, the calm flag and the alarm level, updates the
 * player's parts, re-rates cover and then copies the player's view into the guards. Everything is
 * kept in the shared guard state, so the counters, the cover timer and the cover cursor carry over
 * from one pass to the next.
 */
#include "game/ai/senses/alarm_view.hpp"

#include <cmath>
#include <limits>
#include <optional>

#include "game/ai/guard_targets.hpp"
#include "game/ai/guard_world.hpp"
#include "game/ai/shared_services.hpp"
#include "game/ai/senses/view.hpp"

namespace gw::ai {

namespace {

constexpr std::uint32_t LEVEL_HIGH_ALARM = 0x7000005;
constexpr std::uint32_t LEVEL_B = 0x7000006;
constexpr float CALM_RANGE = 30.0f;
constexpr float FAR = 100000.0f;

float distance(Vec3 a, Vec3 b) {
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// With flag bit 0 set, the alert survives when the count exceeds the threshold: at threshold 3, a
// count of 3 clears it and 4 keeps it. With the bit clear, any nonzero count keeps it. The count
// then restarts, so each pass judges what was gathered since the last one.
void reset_sound_detection(SoundDetection& s) {
    const bool enabled = (s.flags & 1) != 0;
    if ((enabled && s.count <= s.threshold) || (!enabled && s.count == 0)) s.alert = 0;
    s.count = 0;
    s.word = 0;
}

void update_calm(GuardState& d) {
    bool not_calm = false;
    for (const Drone& g : d.guards) {
        if (g.in_play == 0 || g.dead != 0 || !(g.health > 0.0f)) continue;
        // An alert guard near the player leaves the flag as it is.
        if (g.awake != 0 && g.team != 2 && g.dist_to_player < CALM_RANGE && g.alert >= 1.0f) return;
        // A living team 1 guard that is not awake withholds the flag. This function can set calm
        // but does not clear it.
        if (g.awake == 0 && g.team == 1) not_calm = true;
    }
    if (!not_calm) d.calm = 1;
}

// The first counter that raises the alarm ends the function, so the counters after it do not
// advance on that tick. A limit of 59 gives 58 raising steps: the first moves 0 to 2, then the
// values 2 to 58 each raise once more.
void update_alarm_counters(GuardState& d) {
    const std::uint32_t level = d.level_id;
    if (level == LEVEL_HIGH_ALARM && alarm_counter_step(d.high_alarm_counter, d.channels.is_set(164), 59)) {
        d.alert_level = 3;
        return;
    }
    if ((level == LEVEL_HIGH_ALARM || level == LEVEL_B) &&
        alarm_counter_step(d.alarm_counter_55, d.channels.is_set(55), 599)) {
        d.alert_level = 1;
        return;
    }
    if (alarm_counter_step(d.alarm_counter_97, d.channels.is_set(97), 599)) d.alert_level = 1;
}

void rate_cover_points(GuardState& d, const TickArgs& a) {
    const std::size_t count = a.refs.cover_points != nullptr ? a.refs.cover_points->size() : 0;
    if (count != d.cover_states.size()) d.cover_states.assign(count, CoverState{});
    // The test uses the value from before the subtraction. After a rating the timer runs 10, 8, 6,
    // 4, 2, and the pass that finds 2 rates again, which makes every fifth pass a rating pass.
    const std::int32_t before = d.cover_timer;
    d.cover_timer -= 2;
    if (count == 0 || before >= 3) return;
    d.cover_timer = 10;
    if (a.refs.world == nullptr) return;
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t i = static_cast<std::size_t>(d.cover_cursor % count);
        // The cursor moves on before the rating, so an early return still makes the next turn
        // begin at the following point. The loop makes at most one full round.
        d.cover_cursor = (i + 1) % count;
        if ((*a.refs.cover_points)[i].rate(d.cover_states[i], *a.refs.world, d.channels, d.level_id, a.view.body_pos,
                                           a.view.eye))
            return;
    }
}

void update_guard_views(GuardState& d, const TickArgs& a) {
    const bool fresh = view_is_fresh(d);
    const Vec3 player = a.view.body_pos;
    const float light = a.refs.player->visibility_at(player, d.player_concealed != 0);
    const std::uint8_t armed = is_firearm(d.player_weapon) ? 1 : 0;
    const std::uint8_t rules = (d.missions.mission_events_off != 0 || d.stats_mode < 2) ? 1 : 0;
    const float player_facing = console_atan2(a.view.look.x, a.view.look.z);
    std::optional<CollisionGuardWorld> collision;
    if (a.refs.world != nullptr) collision.emplace(*a.refs.world);
    // The reference may point into `collision`, which therefore has to live until the function
    // ends.
    const GuardWorld& world = collision ? static_cast<const GuardWorld&>(*collision) : GuardWorld::neutral();
    const GuardTargets targets = pick_guard_targets(d.guards, d.ray_count, world);
    for (std::size_t i = 0; i < d.guards.size(); ++i) {
        Drone& g = d.guards[i];
        if (g.in_play == 0) continue;
        if (g.awake != 0) {
            g.dist_to_player = distance(g.pos, player);
            g.angle_to_player = console_atan2(player.x - g.pos.x, player.z - g.pos.z);
            g.player_eye = a.view.head;
            g.player_facing_delta =
                wrapped_angle_delta(player_facing, console_atan2(g.pos.x - player.x, g.pos.z - player.z));
        } else {
            // A guard that is not awake keeps its old distance and angles to the player.
            g.player_eye = a.view.head;
        }
        g.light_factor = light;
        g.player_pos = player;
        // Cleared on every fresh tick; `react` in the awareness pass sets it again once the guard
        // has reached its reaction time.
        if (fresh) g.reaction_done = 0;
        g.player_armed = armed;
        g.mission_rules = rules;
        // A guard of the other side looks at its own target; without one it
        // looks from where it stands.
        if (g.team == 2) {
            const TargetChoice* t = i < targets.choices.size() ? &targets.choices[i] : nullptr;
            if (t != nullptr && t->chosen == 1) {
                g.player_eye = t->target_pos;
                g.dist_to_player = t->distance;
                g.angle_to_player = t->heading;
            } else {
                g.player_eye = g.pos;
            }
        }
        // Measured to the player even for a team 2 guard, whose `dist_to_player` may by now hold
        // the distance to its own target.
        g.player_distance2 = distance(g.pos, player);
        g.far_vector = {FAR, FAR, FAR};
    }
    apply_guard_targets(d.guards, targets);
}

}  // namespace

bool view_is_fresh(const GuardState& d) {
    if (d.frame_counter < VIEW_DELAY) return false;
    // Without the saturation a late start frame would wrap and look fresh at once: 0xFFFFFFF8 + 15
    // would become 7.
    const std::uint32_t start = d.view_start_frame > std::numeric_limits<std::uint32_t>::max() - VIEW_DELAY
                                    ? std::numeric_limits<std::uint32_t>::max()
                                    : d.view_start_frame + VIEW_DELAY;
    return d.frame_counter >= start;
}

bool alarm_counter_step(std::uint16_t& counter, bool channel_set, std::uint16_t limit) {
    if (!channel_set || counter == 0xFFFF) return false;
    if (counter == 0) {
        counter = 2;
        return true;
    }
    const std::uint16_t before = counter;
    // The increment cannot wrap, because 0xFFFF was turned away above. A channel that stays set
    // long enough brings the counter to that value, where it stops.
    counter = static_cast<std::uint16_t>(before + 1);
    return before < limit;
}

void alarm_view_pass(GuardState& d, const TickArgs& a) {
    reset_sound_detection(d.sound_detection);
    // Calm needs `ai_active` to be exactly 1, while cover and views accept any nonzero value. The
    // sound reset and the alarm counters run even at 0.
    if (d.ai_active == 1) update_calm(d);
    update_alarm_counters(d);
    a.refs.player->update_parts(d, a.refs, a.view.body_pos, d.frame_counter);
    if (d.ai_active != 0) rate_cover_points(d, a);
    if (d.frame_counter >= VIEW_DELAY && d.ai_active != 0) update_guard_views(d, a);
    d.bullets_frame = d.frame_counter;
}

void alarm_and_guard_views(GuardState& d, const TickArgs& a) { alarm_view_pass(d, a); }

}  // namespace gw::ai
