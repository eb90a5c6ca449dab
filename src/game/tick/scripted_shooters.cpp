/*
 * Starts and steps the script markers, then takes each scripted shooter through waiting, aiming,
 * firing and back, until it finishes or is killed. shooter_step makes the decisions: it updates
 * state and timers and queues commands, which carry_out then performs in queue order. What a
 * command changes, such as the script handle or the muzzle point, reaches the next step through
 * the shooter and the context built from it.
 */
#include "game/tick/scripted_shooters.hpp"

#include "game/shots/shots.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "formats/exe/weapon.hpp"
#include "game/tick/tick.hpp"
#include "game/tick/tick_passes.hpp"
#include "game/objects/script_host.hpp"
#include "game/tick/nis_script_host.hpp"
#include "game/tick/script_events_run.hpp"
#include "game/world/world.hpp"

namespace gw::ai {
namespace {

constexpr float TICK = 1.0f / 60.0f;
constexpr float AIM_PAUSE = 10.0f;  // seconds between shots
constexpr float SHOT_REACH = 1000.0f;
constexpr std::int16_t TRACER_TICKS = 5;
// SHOOTER_WEAPON is 107, so a table needs at least 108 rows for that index to exist.
constexpr std::size_t SHOOTER_WEAPON_ROWS = 108;

void sound_off(ScriptedShooter& s, std::vector<ShooterCommand>& out) {
    if (s.sound_on == 0) return;
    out.push_back(ShooterCommand::of(ShooterCommand::AimSoundOff));
    s.sound_on = 0;
}

// The missiles' scripts are looked up and started once, the first tick they are seen.
void space_missiles(Drones& d, const TickArgs& a, objects::ScriptHost& host) {
    for (objects::ScriptMarker& m : d.script_markers) {
        if (m.zero != 0) continue;
        // Set before the lookups, so a script that is not found is not tried again next tick.
        m.zero = 1;
        const std::array<std::uint32_t, 5> ids{m.tag0, m.tags_8_to_11[0], m.tags_8_to_11[1], m.tags_8_to_11[2],
                                               m.tags_8_to_11[3]};
        for (std::size_t k = 0; k < ids.size(); ++k)
            if (ids[k] != 0) m.slots[k] = host.find(ids[k], m.transform, 0);
        if (m.slots[0]) host.run_reporting(*m.slots[0], d.channels, d.frame_counter);
    }
    for (objects::ScriptMarker& m : d.script_markers) m.step(host, d.channels, d.missile_results, d.frame_counter);
    script::ScriptEvents::run(d, a.refs);
}

ShooterContext context_of(Drones& d, const TickArgs& a, const ScriptedShooter& s, objects::ScriptHost& host) {
    ShooterContext cx{&d.channels, d.frame_counter, a.view.body_pos, false, false};
    if (!s.script_found) return cx;
    if (const std::optional<objects::ScriptHost::Progress> p = host.progress(s.script_handle)) {
        // Bit 0x01 must be set, and bit 0x02 rules the script out unless 0x08 is set too: 0x01 and
        // 0x0B count as running, 0x03 does not.
        cx.script_running = (p->state & 0x01) != 0 && ((p->state & 0x08) != 0 || (p->state & 0x02) == 0);
        cx.script_past_half = p->time > static_cast<float>(p->length / 2);
    }
    return cx;
}

void run_script(ScriptedShooter& s, const ShooterCommand& c, Drones& d, objects::ScriptHost& host) {
    s.copy_point = c.copy;
    const std::optional<std::uint64_t> h = host.find(c.script, script::IDENTITY_MATRIX, c.lookup);
    s.script_found = h.has_value();
    s.script_handle = h.value_or(0);
    if (!h) return;
    const std::vector<Vec3> points = host.run_reporting(*h, d.channels, d.frame_counter);
    // The aim scripts are queued with copy 1, so their last point becomes the muzzle; the finish
    // script uses 0 and leaves it alone. With no points the former muzzle stays.
    if (s.copy_point != 0 && !points.empty()) s.start_point = points.back();
}

// The ray result is used as a fraction of the 1000-unit line: 0.25 puts the hit 250 units out, and
// no hit keeps the far end. target_point is overwritten with that end, which the tracer and burst
// queued after this command then use.
void fire(ScriptedShooter& s, Vec3 dir, Drones& d, const TickArgs& a, std::vector<objects::Shot>& shots) {
    Vec3 end{s.start_point.x + SHOT_REACH * dir.x, s.start_point.y + SHOT_REACH * dir.y,
             s.start_point.z + SHOT_REACH * dir.z};
    if (a.refs.world != nullptr)
        if (const std::optional<float> t = a.refs.world->cast_ray(s.start_point, end, true, true, false).nearest)
            end = {s.start_point.x + (end.x - s.start_point.x) * *t, s.start_point.y + (end.y - s.start_point.y) * *t,
                   s.start_point.z + (end.z - s.start_point.z) * *t};
    s.target_point = end;
    if (a.refs.weapons != nullptr && a.refs.weapons->weapons.size() >= SHOOTER_WEAPON_ROWS) {
        // The shot as a level gun's projectile; the guided flight is the projectile code's.
        shots.push_back(level_gun_shot(*a.refs.weapons, s.start_point, dir, SHOOTER_WEAPON));
    }
    d.sound_events.play_at(SHOOTER_SHOT_SOUND, s.start_point);
}

void carry_out(ScriptedShooter& s, const ShooterCommand& c, Drones& d, const TickArgs& a, objects::ScriptHost& host,
               std::vector<objects::Shot>& shots) {
    switch (c.kind) {
        case ShooterCommand::RunScript: run_script(s, c, d, host); break;
        case ShooterCommand::AimSoundOn:
            s.voice = d.sound_events.play(SHOOTER_AIM_SOUND);
            s.sound_on = 1;
            break;
        case ShooterCommand::AimSoundOff:
            // The handle is index plus one, so 3 names voices[2]; a handle out of range or naming
            // an empty slot is passed over.
            if (s.voice != 0 && s.voice <= d.sound_events.voices.size())
                if (std::optional<objects::SoundVoice>& v = d.sound_events.voices[s.voice - 1])
                    v->phase = objects::VoicePhase::Stopping;
            s.voice = 0;
            s.sound_on = 0;
            break;
        case ShooterCommand::Fire: fire(s, c.direction, d, a, shots); break;
        case ShooterCommand::TracerLine:
            d.shooter_tracers.push_back({s.start_point, s.target_point, TRACER_TICKS, c.brightness});
            break;
        case ShooterCommand::Burst: d.world_fx.burst_at(SHOOTER_IMPACT_FX, s.target_point, {0.0f, 1.0f, 0.0f}); break;
    }
}

}  // namespace

void shooter_step(ScriptedShooter& s, const ShooterContext& cx, Rng& rng, std::vector<ShooterCommand>& out) {
    const bool enabled = s.enable_channel == 0 || cx.channels->is_set(s.enable_channel);
    // Runs down in every state while enabled but is read only when waiting, so a shooter whose
    // time ends in mid-aim still takes that shot.
    if (enabled) s.activity_timer -= TICK;
    if (s.state != SHOOTER_DEAD && s.kill_channel != 0 && cx.channels->is_set(s.kill_channel)) s.state = SHOOTER_DEAD;
    switch (s.state) {
        case SHOOTER_WAITING:
            if (!enabled) break;
            sound_off(s, out);
            s.aim_timer -= TICK;
            if (s.activity_timer < 0.0f) {
                out.push_back(ShooterCommand::run(1, 0, s.finish_script));
                s.state = SHOOTER_FINISHING;
            } else if (s.aim_timer < 0.0f) {
                rng.step();
                out.push_back(ShooterCommand::run(0, 1, s.aim_scripts[rng.b & 1]));
                // Fixed as aiming starts, not at the shot, so a player who moves while the aiming
                // script plays is no longer at the target.
                s.target_point = cx.player;
                s.state = SHOOTER_AIMING;
            }
            break;
        case SHOOTER_AIMING:
            if (cx.script_past_half && s.sound_on == 0) {
                out.push_back(ShooterCommand::of(ShooterCommand::AimSoundOn));
                s.sound_on = 1;
            }
            // Also true when the aim script was not found; the shooter then fires on its next step
            // from its former muzzle.
            if (!cx.script_running) {
                s.state = SHOOTER_FIRING;
                s.sound_on = 0;
            }
            break;
        case SHOOTER_FIRING: {
            Vec3 dir{s.target_point.x - s.start_point.x, s.target_point.y - s.start_point.y,
                     s.target_point.z - s.start_point.z};
            const float len2 = (dir.x * dir.x + dir.y * dir.y) + dir.z * dir.z;
            // With target and muzzle at the same point the direction stays zero, which avoids
            // dividing by zero.
            if (len2 > 0.0f) {
                const float len = std::sqrt(len2);
                dir = {dir.x / len, dir.y / len, dir.z / len};
            }
            ShooterCommand shot = ShooterCommand::of(ShooterCommand::Fire);
            shot.direction = dir;
            out.push_back(shot);
            rng.step();
            ShooterCommand line = ShooterCommand::of(ShooterCommand::TracerLine);
            // Seven random bits give 0 to 127, so the brightness lies in 127 to 254 and fits the
            // byte; bits worth 10 give 137.
            line.brightness = static_cast<std::uint8_t>(((rng.b >> 9) & 0x7F) + 127);
            out.push_back(line);
            out.push_back(ShooterCommand::of(ShooterCommand::Burst));
            s.aim_timer = AIM_PAUSE;
            s.state = SHOOTER_WAITING;
            sound_off(s, out);
            break;
        }
        case SHOOTER_FINISHING:
            s.finish_timer -= TICK;
            // Once the timer is below zero the channel is set again on every tick, since this
            // state ends only through the kill channel.
            if (s.finish_timer < 0.0f && s.finish_channel != 0) cx.channels->set(s.finish_channel, 1, cx.frame);
            sound_off(s, out);
            break;
        default:
            sound_off(s, out);
            s.done = 1;
            break;
    }
}

void age_tracers(std::vector<Tracer>& tracers) {
    for (Tracer& t : tracers) t.remaining = static_cast<std::int16_t>(t.remaining - 1);
    std::erase_if(tracers, [](const Tracer& t) { return t.remaining <= 0; });
}

void scripted_objects_pass(Drones& d, const TickArgs& a) {
    // The level's keyed script instances, unless the caller hands its own host.
    script::NisScriptHost own(d, *a.refs.world_access);
    objects::ScriptHost& host = a.refs.script_host != nullptr ? *a.refs.script_host : own;
    if (!d.script_markers.empty()) space_missiles(d, a, host);
    // Aged before the shooters run, so a new tracer starts with its full 5 ticks and leaves on the
    // fifth ageing.
    age_tracers(d.shooter_tracers);
    std::vector<objects::Shot> shots;
    std::vector<ShooterCommand> commands;
    for (ScriptedShooter& s : d.shooters) {
        if (s.done != 0) continue;
        commands.clear();
        shooter_step(s, context_of(d, a, s, host), d.rng, commands);
        // The aiming script is over or was not found at this point; clearing the flag stops
        // context_of from asking about its handle.
        if (s.state == SHOOTER_FIRING) s.script_found = false;
        for (const ShooterCommand& c : commands) carry_out(s, c, d, a, host, shots);
    }
    d.shots.insert(d.shots.end(), shots.begin(), shots.end());
    // Comes after the commands, so a dead shooter's last sound command is still carried out.
    std::erase_if(d.shooters, [](const ScriptedShooter& s) { return s.done != 0; });
    if (!d.shooters.empty()) script::ScriptEvents::run(d, a.refs);
}

}  // namespace gw::ai
