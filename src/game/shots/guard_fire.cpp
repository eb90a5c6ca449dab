/*
 * Runs one guard's firing for a tick, keeping its state in the guard's own record. Target motion
 * is followed first, even when the guard is not aiming, because the hit chance depends on how long
 * ago the target started or stopped moving. An aiming guard then has its burst refilled if empty
 * and must pass the sight limit and the gate before a single shot is made. The new bullets are
 * gathered in a local list and appended to the shared shots at the end. The shared random
 * generator is drawn from along the way, so reordering the steps changes later results.
 */
#include "game/shots/guard_fire.hpp"

#include <cmath>
#include <limits>

#include "formats/exe/exe_tables.hpp"
#include "formats/exe/weapon.hpp"
#include "game/ai/body/anim_events.hpp"
#include "game/ai/body/anim_request.hpp"
#include "game/ai/behaviour.hpp"
#include "game/ai/states/dispatch.hpp"
#include "game/objects/guard_scans.hpp"
#include "game/shots/shot_state.hpp"

namespace gw::ai {

namespace {

constexpr std::size_t SOUND_WORD = 12;  // the word at 0x60 of the table's words from 48
constexpr std::uint16_t NO_SOUND = 1519;
constexpr std::uint16_t FIRE_ANIM = 92;
constexpr std::uint32_t UNSEEN_LIMIT = 16;
constexpr std::uint32_t FIRES_UNSEEN = 23;  // guard-type property: fires at a target out of sight
// In radians: 20 degrees to either side, and 30 for the wide limit below.
constexpr float AIM_LIMIT = 0.34906587f;
constexpr float AIM_LIMIT_WIDE = 0.52359879f;  // guard type 13
constexpr float POINT_BLANK = 2.0f;
constexpr float MISS_SWING_FROM = 3.0f;
constexpr std::int32_t SLOW_WEAPON_INTERVAL = 60;

bool slow_weapon(std::uint32_t w) { return w == 6 || w == 10 || w == 14 || w == 15 || w == 16; }

// Seconds of a tuning value as whole ticks, toward zero; negative reads 0.
std::uint64_t ticks_of(float seconds) {
    // The fraction is cut off: 0.5 seconds gives 30 ticks, while 0.01 gives 0.6 and so 0.
    const float v = seconds * 60.0f;
    if (!(v > 0.0f)) return 0;
    if (v >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint64_t>(v);
}

// Keeps one running timer, moving or stopped, and clears the other. A guard that knows of the
// target without seeing it keeps the last moving flag, and one that does neither leaves all these
// fields as they were.
void follow_target(objects::Drone& g, const ShotState& d, const TuningTable& tuning, const PlayerView& view,
                   std::uint32_t t) {
    if (g.target_in_view == 0 && g.knows_target == 0) return;
    if (g.target_in_view != 0) {
        const std::array<float, 2> m = d.player_motion_override ? *d.player_motion_override : view.planar_motion;
        g.target_moving = m[0] != 0.0f || m[1] != 0.0f ? 1 : 0;
    }
    if (g.target_moving != 0) {
        g.stopped_since.set = 0;
        if (g.moving_since.set == 0) g.moving_since = {1, t};
        // The window includes its last tick: with 0.5 seconds and a start at tick 100, the flag
        // holds through 130 and clears at 131. The sum is 64 bits wide, so it cannot wrap.
        g.target_moved_recently =
            t <= g.moving_since.tick + ticks_of(tuning.DroneFiring_TargetFirstMoved_TimeToHit) ? 1 : 0;
        g.target_stopped_recently = 0;
    } else {
        g.moving_since.set = 0;
        if (g.stopped_since.set == 0) g.stopped_since = {1, t};
        g.target_moved_recently = 0;
        g.target_stopped_recently =
            t <= g.stopped_since.tick + ticks_of(tuning.DroneFiring_TargetFirstStopped_TimeToHit) ? 1 : 0;
    }
}

// A shot is due once its tick is reached. Body kind 4 then needs only a ready animation; kind 2
// also needs no pushed blend and, from a distance of 2 up, an aim within the angle limit. Other
// kinds never fire here.
bool gate_open(const objects::Drone& g, std::uint32_t t) {
    const bool ready = g.fire_anim != 1 || (g.fire_anim_ready == 1 && !g.anim_request && g.blend_pushed == 0);
    if (g.next_shot_tick > t) return false;
    if (g.body_kind == 4) return ready;
    if (g.body_kind != 2 || g.blend_pushed != 0) return false;
    if (g.dist_to_player < POINT_BLANK) return ready;
    const float limit = g.drone_type == 13 ? AIM_LIMIT_WIDE : AIM_LIMIT;
    return ready && std::fabs(wrapped_angle_delta(g.facing + g.twist, g.angle_to_player)) < limit;
}

float hit_chance(const objects::Drone& g, const TickRefs& refs, const TuningTable& tuning) {
    const bool close = g.dist_to_player < tuning.DroneFiring_TooClose_Distance;
    // The chance is in percent, 5 points off per penalty step: a penalty of 4 starts at 80. It is
    // not clamped, and the caller compares it with a roll scaled to 100.
    float c = 100.0f - 5.0f * static_cast<float>(g.skill_penalty);
    if (close) c *= tuning.DroneFiring_TooClose_Accuracy;
    if (g.target_moved_recently != 0) c *= tuning.DroneFiring_TargetFirstMoved_Accuracy;
    if (g.target_stopped_recently != 0 && (refs.level_id == 0x700000C || refs.level_id == 0x700000D) &&
        g.guard_class == 19)
        c *= tuning.DroneFiring_TargetFirstStopped_Accuracy;
    if (g.target_moving != 0) c *= tuning.DroneFiring_TargetMoving_Accuracy;
    switch (refs.difficulty) {
        case 1: c *= tuning.DroneFiring_Accuracy_Easy; break;
        case 3:
        case 4: c *= tuning.DroneFiring_Accuracy_Hard; break;
        default: c *= tuning.DroneFiring_Accuracy_Normal; break;
    }
    // The close-range factor is applied a second time.
    if (close) c *= tuning.DroneFiring_TooClose_Accuracy;
    return c;
}

// Swings smoothly around the target with the tick, so misses wander rather than jump.
Vec3 miss_offset(const objects::Drone& g, std::uint32_t t) {
    const float s = static_cast<float>(g.miss_phase + t);
    // a swings sideways by up to 0.5 and b vertically by up to 1.5, a quarter turn apart, so they
    // are never both near zero and the offset stays clear of the aim point. c2 runs along the line
    // to the target at twice the rate.
    const float a = console_sin(0.01f * s) * 0.5f;
    const float b = console_sin(0.01f * s + 1.5708f) * 1.5f;
    const float c2 = console_sin(0.02f * s) * 1.5f;
    const float sb = console_sin(g.angle_to_player), cb = console_cos(g.angle_to_player);
    return {c2 * sb + a * cb, b, c2 * cb - a * sb};
}

void fire_one(ShotState& d, const TickRefs& refs, const TuningTable& tuning, std::uint64_t guard,
              std::vector<objects::Shot>& made) {
    // This reference is held through the whole shot, so nothing called from here may resize the
    // guard list.
    objects::Drone& g = d.guards[guard];
    const std::uint32_t t = d.frame;
    if (g.fire_anim != 0) {
        // The gate lets a firing animation through only without a pending request.
        request_anim_blend(g, refs, FIRE_ANIM, 0);
        g.anim_restart = 1;
    }
    const std::uint32_t w = g.held_weapon;
    // The held weapon's table, or none when the weapon lies outside it.
    const WeaponTable* weapons = refs.weapons != nullptr && w < refs.weapons->weapons.size() ? refs.weapons : nullptr;

    const float c = hit_chance(g, refs, tuning);
    const float roll = d.rng.below(100.0f);
    bool hit = c > roll;
    const bool close = g.dist_to_player < tuning.DroneFiring_TooClose_Distance;
    // Outside close range, a sighting that is too new or was broken turns a winning roll into a
    // miss. The break is cleared after every shot, so it spoils just one.
    if (!close && (g.seen_ticks < ticks_of(tuning.DroneFiring_NewSighting_TimeToHit) || g.sight_broken != 0))
        hit = false;
    g.sight_broken = 0;
    g.shot_results.push_back(hit ? 1 : 0);
    keep_newest(g.shot_results);

    // A miss from nearer than 3 gets no offset and is aimed at the aim point itself.
    const Vec3 offset = !hit && g.dist_to_player >= MISS_SWING_FROM ? miss_offset(g, t) : Vec3{};
    const Vec3 muzzle = guard_muzzle_point(g, refs);
    const std::uint32_t colour = weapons ? (std::uint32_t{weapons->byte_54(w)} << 16 |
                                            std::uint32_t{weapons->byte_55(w)} << 8 | weapons->byte_56(w))
                                         : 0u;
    d.dynamic_lights.add(7.0f, 1.0f, muzzle, colour, 0, 0, 1, 0, d.rng);

    objects::FlashRecord flash;
    flash.tick = t;
    flash.rotation = d.rng.below(6.2831855f);
    flash.offsets[0] = d.rng.centered(0.2f);
    flash.offsets[1] = d.rng.centered(0.2f);
    g.flash_records.push_back(flash);
    keep_newest(g.flash_records);

    // Marks where this shot's bullets begin. Without a weapon table none are added, yet the flash,
    // the light and the spent round still happen.
    const std::size_t first = made.size();
    if (weapons) {
        const Vec3 aim{g.aim_point.x + offset.x, g.aim_point.y + offset.y, g.aim_point.z + offset.z};
        // Bullets 0 to pellets - 1; the pellet count is the byte at 24, the low byte of its word.
        const objects::GuardShot shot{{aim.x - muzzle.x, aim.y - muzzle.y, aim.z - muzzle.z},
                                      muzzle,
                                      w,
                                      objects::guard_shot_spread(*weapons, w, g.spread_factor),
                                      guard,
                                      0,
                                      static_cast<std::uint8_t>(weapons->pellet_count(w))};
        objects::build_shot_bullets(shot, *weapons, d.rng, made);
        const std::uint16_t sound = static_cast<std::uint16_t>(weapons->word_at(w, SOUND_WORD));
        if (sound != 0 && sound != NO_SOUND) g.sound_requests.push_back(sound);
    }
    g.shot_ticks.push_back(t);
    keep_newest(g.shot_ticks);
    g.tracers.push_back({t, made.size() > first ? made[first].pos : muzzle, g.aim_point});
    keep_newest(g.tracers);

    g.last_shot_tick = t;
    g.clip -= 1;
    g.burst_rounds -= 1;
    // The last round leaves the next shot tick alone; the refill on a later aiming tick starts the
    // new burst.
    if (g.burst_rounds <= 0) {
        g.burst_done = 1;
    } else {
        std::uint32_t interval = 0;
        if (weapons) {
            const std::int32_t pause = weapons->burst_pause(w);
            // Weapon 6 with a pause of 20 waits 60 ticks, another weapon 20. The lower bound of 0
            // keeps a negative pause from becoming a huge unsigned interval.
            interval = static_cast<std::uint32_t>(std::max<std::int32_t>(pause, slow_weapon(w) ? SLOW_WEAPON_INTERVAL : 0));
        }
        const std::uint64_t next = std::uint64_t{t} + interval;
        // A sum past 32 bits falls back to the current tick instead of wrapping.
        g.next_shot_tick = next > std::numeric_limits<std::uint32_t>::max() ? t : static_cast<std::uint32_t>(next);
    }
    // Bullets exist only if the weapon table does, so the size test must come before the table is
    // read.
    if (made.size() > first && refs.casing_models != nullptr && made[first].weapon < refs.weapons->weapons.size())
        d.casings.attach(*refs.casing_models, *refs.weapons, made[first].weapon, guard);
}

}  // namespace

void guard_fire_step(ShotState& d, const TickRefs& refs, const PlayerView& view, std::uint64_t guard) {
    if (guard >= d.guards.size()) return;
    objects::Drone& g = d.guards[guard];
    if (g.awake == 0) return;
    static const TuningTable NO_TUNING{};
    const TuningTable& tuning = refs.tuning != nullptr ? *refs.tuning : NO_TUNING;
    const std::uint32_t t = d.frame;
    follow_target(g, d, tuning, view, t);
    // The guard fires while its state code aims.
    if (g.aim_ready != 1) return;
    g.burst_done = 0;
    if (g.burst_rounds == 0) start_burst(g, refs.weapons, d.rng, t);
    // A target unseen for 16 ticks ends the burst without spending its rounds, unless the guard
    // type may fire unseen.
    if (g.unseen_ticks >= UNSEEN_LIMIT && !has_bits(g, refs, FIRES_UNSEEN)) {
        g.burst_done = 1;
        return;
    }
    if (!gate_open(g, t)) return;
    std::vector<objects::Shot> made;
    fire_one(d, refs, tuning, guard, made);
    for (objects::Shot& s : made) d.shots.push_back(s);
}

// The door steps run even when the fire step returns early, for instance for a guard that is not
// awake.
void guard_firing(ShotState& d, const TickArgs& a, std::uint64_t guard) {
    guard_fire_step(d, a.refs, a.view, guard);
    guard_door_approach(d, guard);
    guard_door_step(d, guard);
}

}  // namespace gw::ai
