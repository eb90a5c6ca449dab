/*
 * Carries out the requests that have gathered on a guard: throws, blows, weapon changes, cues,
 * sounds, effects, signals and footsteps. Requests are flags, counts and lists on the Drone, and
 * taking one also clears it, so it acts once even when a later check drops it. The results go into
 * GuardState, whose queues, cue memory and foot toggle are shared by the guards. Throw, melee and
 * weapon change run in that order, so a blow or throw is worked out before the held weapon
 * changes.
 */
#include "game/ai/body/guard_events.hpp"

#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

#include "core/buf.hpp"
#include "formats/exe/weapon.hpp"
#include "game/ai/states/dispatch.hpp"
#include "game/ai/body/anim_events.hpp"
#include "game/ai/body/footsteps.hpp"
#include "game/objects/guard_scans.hpp"
#include "game/ai/guard_inputs.hpp"
#include "game/ai/senses/noise.hpp"
#include "game/ai/guard_state.hpp"
#include "game/objects/particles.hpp"

namespace gw::ai {

namespace {

constexpr std::uint32_t CUE_START_TICK = 30;
constexpr std::uint64_t CUE_DEFAULT = 39, CUE_AT_OBJECT = 40;
constexpr std::uint8_t MSG_CUE_DONE = 32;
constexpr std::uint32_t LONG_FUSE = 0x10000;  // word at 0x70
constexpr float HIGH_THROW = 10.0f, LOW_THROW = 18.0f, THROW_PITCH = 0.785398f;
constexpr std::uint32_t LEVEL_FX_FIRST = 0x200004F, LEVEL_FX_NEXT = 0x2000050;

Vec3 unit(Vec3 v) {
    const float n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero vector has no direction and comes back unchanged instead of being divided by 0.
    return n > 0.0f ? Vec3{v.x / n, v.y / n, v.z / n} : v;
}

void throw_grenade(GuardState& d, const TickRefs& refs, std::uint64_t guard) {
    objects::Drone& g = d.guards[guard];
    if (std::exchange(g.throw_request, 0) == 0) return;
    // The count stops at 0, and an empty count does not prevent the throw.
    if (g.grenades >= 1) --g.grenades;
    std::uint16_t weapon = g.grenade_weapon;
    if (g.drone_type == 13) {
        d.rng.step();
        // 21846 of the 65536 values pass, one in three. Only drone type 13 steps the shared
        // generator here; stepping it for others would shift the random numbers that follow.
        if ((d.rng.b & 0xFFFFu) < 21846) weapon = 54;
    }
    if (weapon == 0 || refs.weapons == nullptr || weapon >= refs.weapons->weapons.size()) return;
    const WeaponTable& weapons = *refs.weapons;
    const Vec3 start = guard_muzzle_point(g, refs);
    const Vec3 to{g.aim_point.x - start.x, g.aim_point.y - start.y, g.aim_point.z - start.z};
    const float h = std::sqrt(to.x * to.x + to.z * to.z);
    const float r = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
    const float pitch = r < HIGH_THROW ? THROW_PITCH : r > LOW_THROW ? -THROW_PITCH : 0.0f;
    const float cp = console_cos(pitch);
    // With h at 0 the aim point is straight above or below and cannot be divided by h. A level
    // pitch then leaves a zero vector, which unit returns as it is.
    const Vec3 dir =
        unit(h != 0.0f ? Vec3{to.x / h * cp, console_sin(pitch), to.z / h * cp} : Vec3{to.x, console_sin(pitch), to.z});
    // The thrown-object pass flies it from the next tail on.
    ThrownWeapon t;
    t.owner = static_cast<std::int64_t>(guard);
    t.position = start;
    // The speed is the value that damage() gives for this weapon, and it scales the direction into
    // the velocity.
    t.speed = weapons.damage(weapon);
    t.velocity = {dir.x * t.speed, dir.y * t.speed, dir.z * t.speed};
    // Weapons 55 and 105 are tested before the fuse bit, so the bit makes no difference to them.
    t.life = weapon == 55                                 ? 420.0f
             : weapon == 105                              ? 5.0f
             : (weapons.word_70(weapon) & LONG_FUSE) != 0 ? 300.0f
                                                          : 210.0f;
    t.value_08 = weapons.double_08(weapon);
    t.word_5c = weapons.word_5c(weapon);
    t.weapon = weapon;
    t.second = weapon == 59 ? 100 : 0;
    // Only the low eight bits of the frame are kept: frame 300 gives 44.
    t.tick_byte = static_cast<std::uint8_t>(d.frame);
    if (weapon == 58 || weapon == 59) t.linked_forward = dir;
    d.thrown_weapons.push_back(std::move(t));
}

void melee(GuardState& d, const TickRefs& refs, std::uint64_t guard) {
    objects::Drone& g = d.guards[guard];
    // The exchange stands first in the test, so a blow out of reach is also used up and not tried
    // again next tick.
    if (std::exchange(g.melee_request, 0) == 0 || !melee_reaches(g)) return;
    // Class 7 is tested first, so its weapon does not depend on melee_kind.
    const std::uint16_t weapon = g.guard_class == 7 ? 99 : g.melee_kind == 1 ? 101 : g.melee_kind == 2 ? 102 : 100;
    if (refs.weapons == nullptr || weapon >= refs.weapons->weapons.size()) return;
    d.shots.push_back(objects::melee_shot(*refs.weapons, g.pos, {console_sin(g.facing), 0.0f, console_cos(g.facing)}, weapon,
                                 static_cast<std::int64_t>(guard)));
}

void change_weapon(objects::Drone& g) {
    if (std::exchange(g.weapon_change, 0) == 0) return;
    // Sets class, weapon and clip together so that they agree; the clip starts full.
    const auto set = [&](std::uint8_t cls, std::int32_t rounds) {
        g.guard_class = cls;
        g.held_weapon = g.new_weapon;
        g.clip = rounds;
        g.clip_size = static_cast<std::uint32_t>(rounds);
    };
    switch (g.new_weapon) {
        case 1:
        case 54: set(12, 0); break;
        case 6: set(4, 16); break;
        case 18: set(6, 32); break;
        case 24:
        case 25: set(5, 32); break;
        // Other weapon numbers leave class, held weapon and clip as they were, though the request
        // is spent.
        default: break;
    }
}

// The guard's ground ray: from just below its position to 1.6 below it.
constexpr float FOOT_RAY_TOP = 0.1f, FOOT_RAY_DEPTH = 1.5f;

std::optional<FootGround> ground_below(const TickRefs& refs, Vec3 pos) {
    if (refs.world == nullptr) return std::nullopt;
    return foot_ground(*refs.world, {pos.x, pos.y - FOOT_RAY_TOP, pos.z}, FOOT_RAY_DEPTH);
}

const SurfaceRow* surface_row(const TickRefs& refs, std::uint8_t code) {
    // The mask keeps the index within 0 to 63.
    return refs.surfaces != nullptr ? &(*refs.surfaces)[code & 0x3F] : nullptr;
}

// This tick's foot events move the toggle; any of them makes a step, which
// needs the ground (and no scripted camera running) to be seen and heard.
void footsteps(GuardState& d, const TickRefs& refs, std::uint64_t guard) {
    objects::Drone& g = d.guards[guard];
    const std::vector<std::uint8_t> events = std::exchange(g.foot_events, {});
    // Event 4 selects the first foot, other non-zero events the second, and 0 swaps feet. Events 4
    // then 0 end on the second foot, whose print comes from part 51.
    for (const std::uint8_t b : events) {
        if (b != 0)
            d.foot_toggle = b == 4 ? 0 : 1;
        else
            d.foot_toggle = d.foot_toggle != 0 ? 0 : 1;
    }
    // The return comes after the loop, so the toggle keeps pace with the feet even while a
    // scripted camera hides the steps.
    if (events.empty() || d.script_scene.camera_runs()) return;
    const std::optional<FootGround> ground = ground_below(refs, g.pos);
    if (!ground) return;
    const Vec3 at{g.pos.x, ground->height, g.pos.z};
    // The splash needs only the surface code, so it comes before the row lookup and works without
    // a surface table.
    objects::footstep_splash(d.particles, d.rng, ground->code, at);
    const SurfaceRow* row = surface_row(refs, ground->code);
    if (row == nullptr) return;
    if (row->impact_sound != 0xFFFF) d.sound_events.play_at(row->impact_sound, at);
    const FootPrint print = foot_print(*row, d.foot_toggle != 0);
    if (print.effect == 0) return;
    // The parts are resolved only once a print is due. The position of the foot is row 3 of its
    // matrix.
    const auto parts = refs.setup->resolve_parts(g, refs);
    if (!parts || print.part >= parts->size()) return;
    const Mat4& foot = (*parts)[print.part];
    place_footprint(d.effects, *ground, {foot[3][0], foot[3][1], foot[3][2]}, print.effect);
}

// Each landing casts the ground ray again; the guards hear a landing at half
// its usual level.
void landing_sounds(GuardState& d, const TickRefs& refs, std::uint64_t guard) {
    objects::Drone& g = d.guards[guard];
    const std::uint8_t count = std::exchange(g.ground_sounds, 0);
    for (std::uint8_t i = 0; i < count; ++i) {
        const std::optional<FootGround> ground = ground_below(refs, g.pos);
        const SurfaceRow* row = ground ? surface_row(refs, ground->code) : nullptr;
        if (row == nullptr || row->landing_sound == 0xFFFF) continue;
        const Vec3 at{g.pos.x, ground->height, g.pos.z};
        d.sound_events.play_at(row->landing_sound, at);
        // Without the sound table the landing still plays, but no noise is queued for the guards.
        if (refs.sounds == nullptr) continue;
        if (std::optional<Noise> n = noise_of(*refs.sounds, row->landing_sound, at)) {
            n->level = n->level * 0.5f;
            d.noises.push_back(*n);
        }
    }
}

}  // namespace

void play_cue(GuardState& d, const TickRefs& refs, std::uint64_t guard, std::uint64_t cue) {
    const std::uint32_t t = d.frame;
    // A cue is a line of the level's speech line table, with the same memory.
    if (t < CUE_START_TICK || refs.speech_lines == nullptr || cue >= refs.speech_lines->size()) return;
    const SpeechLine& row = (*refs.speech_lines)[cue];
    if (row.sound == 0) return;
    if (d.cue_last_played.size() < refs.speech_lines->size()) d.cue_last_played.resize(refs.speech_lines->size());
    // The memory is kept per cue and not per guard, so a cue spoken by one guard also silences it
    // for the others until the cooldown has passed.
    CuePlayed& p = d.cue_last_played[cue];
    // The sum is made in 64 bits so that it cannot wrap at 32. Played at tick 100 with a cooldown
    // of 50, the cue is refused up to tick 149.
    if (p.played != 0 && std::uint64_t{t} < std::uint64_t{p.tick} + row.cooldown) return;
    p = {1, t};
    play_noise(d.sound_events, refs.sounds, d.noises, row.sound, d.guards[guard].pos);
}

void guard_anim_events_step(GuardState& d, const TickRefs& refs, std::uint64_t guard) {
    if (guard >= d.guards.size()) return;
    // Kept for the sound requests near the end, which play where the guard stood when the step
    // began, even if something in between moves it.
    const Vec3 start_pos = d.guards[guard].pos;
    throw_grenade(d, refs, guard);
    melee(d, refs, guard);
    objects::Drone& g = d.guards[guard];
    change_weapon(g);

    if (std::exchange(g.say_cue, 0) != 0) {
        play_cue(d, refs, guard, g.state == 0x82 ? CUE_AT_OBJECT : CUE_DEFAULT);
        // The message is sent even when play_cue stayed silent, for example during a cooldown, so
        // whatever waits for it is still told.
        dispatch_message(g, refs, d.rng, d.frame, static_cast<DroneMsg>(MSG_CUE_DONE));
    }
    // The list is moved out before the loop, so the guard's own list is already empty while the
    // entries are handled.
    for (const std::uint64_t cue : std::exchange(g.cue_requests, {})) play_cue(d, refs, guard, cue);
    for (const objects::PlacedSound& s : std::exchange(g.placed_sounds, {}))
        d.sound_events.play_at(s.sound, s.position);
    for (const std::uint8_t f : std::exchange(g.event_flag_requests, {}))
        if (f < d.event_flags.size()) d.event_flags[f] = 1;
    if (g.pending_channel) {
        d.channels.set(*g.pending_channel, 1, d.frame);
        g.pending_channel.reset();
    }
    // The request is cleared on every level but acts on these two only. The first one overall gets
    // LEVEL_FX_FIRST; later ones get LEVEL_FX_NEXT while the counter is not 0.
    if (std::exchange(g.level_fx_request, 0) != 0 && (refs.level_id == 0x7000002 || refs.level_id == 0x7000003)) {
        WorldFxRequest r;
        r.effect = d.fx_counter == 0 ? LEVEL_FX_FIRST : LEVEL_FX_NEXT;
        r.params[0] = 180.0f;
        r.target = static_cast<std::uint32_t>(guard);
        ++d.fx_counter;
        d.world_fx_requests.push_back(r);
    }
    // 2 means there is nothing to report, so last_report keeps its value until a guard brings
    // another one.
    if (g.report_byte != 2) d.last_report = g.report_byte;
    g.report_byte = 2;
    if (g.pending_mission_event) {
        // Copied out before the reset, which destroys the stored signal. Its event and channel are
        // independent, and 0 means none for either.
        const objects::MissionSignal m = *g.pending_mission_event;
        g.pending_mission_event.reset();
        if (m.event != 0) {
            d.mission_value = m.event;
            script::MissionEvent e;
            e.kind = 1;
            e.id = m.event;
            d.missions.mission_events.push_back(e);
        }
        if (m.channel != 0) d.channels.set(m.channel, 1, d.frame);
    }
    footsteps(d, refs, guard);
    landing_sounds(d, refs, guard);
    // Stops go first, so they cannot cut off a voice that the sound requests below start in this
    // same step.
    for (const std::uint32_t v : std::exchange(g.stop_voices, {})) d.sound_events.stop(v);
    for (const std::uint32_t s : std::exchange(g.sound_requests, {}))
        play_noise(d.sound_events, refs.sounds, d.noises, s, start_pos);
    for (const objects::GuardWorldFx& fx : std::exchange(g.world_fx_requests, {})) {
        WorldFxRequest r;
        r.effect = fx.kind;
        r.position = fx.position;
        r.params = {fx.direction.x, fx.direction.y, fx.direction.z, 0.0f};
        r.target = static_cast<std::uint32_t>(guard);
        d.world_fx_requests.push_back(r);
    }
}

void guard_anim_events(GuardState& d, const TickArgs& a, std::uint64_t guard) { guard_anim_events_step(d, a.refs, guard); }

}  // namespace gw::ai
