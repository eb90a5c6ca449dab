/*
 * Advances the weapon in hand by one tick, from the raw fire, trigger and reload inputs to the
 * script that plays and the shot that leaves. gun_update notes the state at the start, works out
 * the timing and the aim, and lets the fire machine in WeaponState accept or refuse the attack.
 * The later steps compare the result with that starting state to start, advance or end a gun
 * script. They share the script, time and rate in sim.player.gun and the weapon state, and later
 * steps read what earlier ones wrote, so their order matters. The shot and the script's events
 * come last, once the script for the tick is settled.
 */
#include "game/player/gun_update.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>

#include "core/console_convert.hpp"
#include "core/host_libm.hpp"
#include "core/switches.hpp"
#include "formats/exe/weapon.hpp"
#include "game/player/aim.hpp"
#include "game/player/gadgets.hpp"
#include "game/player/gun_constants.hpp"
#include "game/player/gun_queries.hpp"
#include "game/player/look_target.hpp"
#include "game/player/player_tick.hpp"
#include "game/player/shot_effects.hpp"
#include "game/player/sim_refs.hpp"
#include "game/player/sound_log.hpp"
#include "game/player/weapon_rules.hpp"
#include "game/tick/tick.hpp"

namespace gw::player {

namespace {

// Bits of the flags at 0x68.
constexpr std::uint32_t FIRES_WITHOUT_WEAPONS = 0x2;
constexpr std::uint32_t FOLLOW_UP = 0x400;
constexpr std::uint32_t EMPTY_ALTERNATIVE = 0x1000;
// The same bit as TWO_MUZZLES in gun_constants.hpp, so the weapons that alternate their two fire
// scripts are the ones with a second muzzle.
constexpr std::uint32_t ALTERNATING = 0x40000;
constexpr std::uint32_t RANDOM_ALTERNATIVE = 0x80000;
// Contains FOLLOW_UP (0x400) as well as 0x100000, so a follow-up weapon that is already firing
// does not restart its script on a further fire event.
constexpr std::uint32_t KEEP_PLAYING = 0x100400;
// Of the flags at 0x6C: the alternative script is a redraw.
constexpr std::uint32_t REDRAW = 0x400;

constexpr float RELOAD_SKIP = 5.0f;  // opening frames a reload the gun starts itself skips
constexpr float REDRAW_RATE = 1.5f;
constexpr float WIND_RATE = 1.25f;
constexpr float WIND_BACK_RATE = -1.25f;
// The idle count stops here instead of wrapping to 0, which would make the fidget wait its 1200
// ticks again.
constexpr std::uint16_t IDLE_LIMIT = 0xFFFF;
constexpr std::uint16_t BUSY_TICKS = 1200;
constexpr std::uint16_t FIDGET_AFTER = 1200;
// Compared with a random word masked by 0xFFF0, so it moves in steps of 16: 0x8290 is the lowest
// value that passes, which leaves 2007 of the 4096 possible values, about 49 percent.
constexpr std::uint32_t RANDOM_THRESHOLD = 0x828F;
constexpr std::uint32_t RAPID_ROUNDS_PER_PULL = 0x7FFFFFFF;

// The current weapon's record as this tick reads it.
struct GunRecord {
    // Held by reference, so the record must not outlive the table; it is built afresh in each
    // gun_update.
    const WeaponTable& table;
    std::size_t weapon = 0;
    std::uint32_t flags = 0;
    std::uint32_t behaviour = 0;
    std::uint32_t fire = 0;
    std::uint32_t alt = 0;
    // The weapon's group. A test on base covers the variants of a group too, while a test on the
    // current weapon means that one weapon alone.
    std::uint16_t base = 0;

    GunRecord(const WeaponTable& t, std::size_t w)
        : table(t),
          weapon(w),
          flags(t.word_68(w)),
          behaviour(t.behaviour_word(w)),
          fire(t.word_b0(w)),
          alt(t.word_at(w, ALT_FIRE_WORD)),
          base(t.id_hi(w)) {}
    std::uint32_t word(std::size_t k) const { return table.word_at(weapon, k); }
    bool redraws() const { return (behaviour & REDRAW) != 0 && alt != 0; }
};

// What the tick found before the gun update changed anything.
struct TickStart {
    // Compared with the phase after update_fire and update_reload, so that a phase's script starts
    // on the change and is merely advanced on the ticks after it.
    std::uint8_t phase = 0;
    bool fired = false;
    std::uint8_t latch = 0;
};

// The frame count of a script, when the table knows it.
std::optional<float> frames_of(const PlayerSim& sim, std::uint32_t script) {
    const std::optional<std::uint16_t> f = gun_script_frames(sim.gun_scripts, script);
    if (!f) return std::nullopt;
    return static_cast<float>(*f);
}
// The last frame, frame count less one; -1 for a script the table lacks.
float last_frame(const PlayerSim& sim, std::uint32_t script) { return frames_of(sim, script).value_or(0.0f) - 1.0f; }

// Time counts from 0 while the frames in script records count from 1, so code that compares the
// two adds 1: time 0 is frame 1.
void start(PlayerSim& sim, std::uint32_t script, float time, float rate) { sim.player.gun = {script, time, rate}; }
void start_idle_script(PlayerSim& sim) {
    start(sim, sim.weapon_table().idle_script(sim.player.weapon.current), 0.0f, 1.0f);
}

// The ammunition's bookkeeping when the weapon ran dry: another weapon may be asked for.
void ask_for_another_weapon(PlayerSim& sim) {
    const WeaponChoice choice = out_of_ammo_choice(sim);
    // Only a request is made; the current weapon stays as it is for the steps that follow, and a
    // choice that was not found leaves an earlier request standing.
    if (choice.found) sim.player.weapon.requested = choice.weapon;
}

// The timing of the weapon in hand, unlimited under rapid fire.
GunTiming parameters(PlayerSim& sim, const GunRecord& rec) {
    PlayerState& p = sim.player;
    WeaponState& w = p.weapon;
    const std::vector<std::uint8_t>& selectors = sim.drones.inventory.weapon_marks;
    const std::uint8_t selector = w.current < selectors.size() ? selectors[w.current] : 0;
    GunTiming t = GunTiming::from_record(rec.table, rec.weapon, selector, sim.gun_scripts);
    // These overrides change a local copy and last one tick. Zero charge frames make shot_happens
    // release the shot on the fire event itself. Weapons without an ammunition kind keep their
    // normal timing.
    if (p.rapid_fire && t.ammo_kind != 0) {
        t.rounds_per_pull = RAPID_ROUNDS_PER_PULL;
        t.fire_interval = 1;
        t.charge_frames = 0;
        if (t.capacity != 0) {
            // Unlike the timing, the refill outlasts the tick, and it only ever raises a count:
            // with a capacity of 30, a clip of 12 becomes 30 and one of 45 stays 45.
            std::vector<std::int16_t>& loaded = sim.drones.inventory.loaded;
            const std::size_t key = clip_key(sim.weapon_table(), w.current);
            if (key < loaded.size() && loaded[key] < static_cast<int>(t.capacity))
                loaded[key] = static_cast<std::int16_t>(t.capacity);
            w.clip = std::max<std::uint32_t>(w.clip, t.capacity);
        }
    }
    return t;
}

// The direction of this tick's shots.
void aim_step(PlayerSim& sim, const PlayerContext& ctx, const PlayerInputs& in, Vec3& aim) {
    // The aim is written in the first two cases only; in the third the caller's direction stands.
    PlayerState& p = sim.player;
    if (in.trigger == 0 && p.shot_allowed == 0 && p.aim_assist) {
        ai::TickRefs scratch;
        aim = script::aim_assist(sim.drones, tick_refs(sim, scratch), ctx.eye, in.view, p.weapon.current);
        return;
    }
    if (p.shot_allowed != 0) {
        // The recoil eases halfway toward the kick each tick.
        std::array<float, 2>& o = p.aim_offset;
        // With a yaw kick of 0.1 the target is -0.076966, so an offset of 0 goes to about -0.0385
        // and then to -0.0577. The yaw kick is negated, the pitch kick is not.
        o[0] = o[0] + (p.recoil_kick[0] * -0.76966f - o[0]) * 0.5f;
        o[1] = o[1] + (p.recoil_kick[1] * 0.57724f - o[1]) * 0.5f;
        const float yaw = gw::atan2(in.view.x, in.view.z) + o[0];
        // The clamp matters because rounding can push a unit vector's y just past 1, where the
        // arcsine gives NaN and would spoil the whole direction.
        const float pitch = host_asinf(std::clamp(in.view.y, -1.0f, 1.0f)) + o[1];
        const float cp = host_cosf(pitch);
        aim = {host_sinf(yaw) * cp, host_sinf(pitch), host_cosf(yaw) * cp};
        return;
    }
    // Here the assist does not apply and no shot is allowed: the lock is dropped and the leftover
    // recoil halves each tick, 0.08 to 0.04 to 0.02.
    sim.drones.aim_locked = 0;
    p.aim_offset = {p.aim_offset[0] * 0.5f, p.aim_offset[1] * 0.5f};
}

// Whether a fire animation still plays, as the fire machine asks.
bool fire_animation_playing(const PlayerSim& sim, const GunRecord& rec, bool switching) {
    const PlayerState& p = sim.player;
    if (p.phase_active != 0 || switching || p.follow_target) return true;
    if (p.gun.script != rec.fire && p.gun.script != rec.alt) return false;
    // A 20-frame script plays until its time reaches 19. A script the table lacks has -1 as its
    // last frame and so counts as finished at once.
    return p.gun.time < last_frame(sim, p.gun.script);
}

// The charging weapon drains its clip toward the shot and glows.
void charge_step(PlayerSim& sim, const GunRecord& rec, const GunTiming& t, Vec3 eye) {
    PlayerState& p = sim.player;
    WeaponState& w = p.weapon;
    constexpr std::uint8_t CHARGING = 51;
    // Read from the record rather than from the timing, whose charge frames rapid fire sets to 0.
    const std::uint32_t charge = rec.word(CHARGE_FRAMES_WORD) & 0xFFFFu;
    if (rec.base != CHARGING || charge == 0 || !w.fired || p.gun.script != rec.fire) return;
    const float c = static_cast<float>(charge);
    const float frame = p.gun.time + 1.0f;
    if (!(frame < c)) return;
    const float cap = static_cast<float>(t.capacity);
    // With a capacity of 100 and 20 charge frames, frame 5 leaves 100 - 5 * 100 / 20 = 75. The
    // clamp keeps the value within the 16-bit inventory entry.
    const std::int32_t v = std::clamp(saturate_i32(cap - frame * cap / c), -32768, 32767);
    std::vector<std::int16_t>& loaded = sim.drones.inventory.loaded;
    if (CHARGING < loaded.size()) loaded[CHARGING] = static_cast<std::int16_t>(v);
    if (w.current == 50 || w.current == CHARGING) w.clip = static_cast<std::uint32_t>(std::max(v, 0));
    sim.drones.dynamic_lights.add(5.0f, frame * 1.5f / c, eye, 0xFFFF00u, 0, 0, 1, 0, sim.drones.rng);
}

// Whether the attack is vetoed by the slot or the gadget in hand.
bool vetoed(const PlayerSim& sim, const GunRecord& rec) {
    const PlayerState& p = sim.player;
    const std::uint8_t w = p.weapon.current;
    if (sim.slot.no_weapons != 0 && (rec.flags & FIRES_WITHOUT_WEAPONS) == 0) return true;
    if ((w == 80 || w == 81) && p.attach_permitted == 0) return true;
    // This test uses the group, so it also holds for variants that the check on the current weapon
    // above passes over.
    if (rec.base == 80 || rec.base == 81) {
        const SlotPoints s = local_slot_points(sim.slot);
        if (s.posture == 2 && sim.slot.mount != 0 && sim.slot.mount_kind == 1) return true;
    }
    return rec.base == 84 && p.trigger_latch == 0;
}

// The fire machine with the attack that passed the gadgets and vetoes.
// Returns the fire event; `attack` is left as the machine saw it.
bool fire_acceptance(PlayerSim& sim, const PlayerContext& ctx, const PlayerInputs& in, const GunRecord& rec,
                     const GunTiming& t, bool switching, bool playing, bool& attack) {
    PlayerState& p = sim.player;
    WeaponState& w = p.weapon;
    // The empty hand attacks only when its record names a fire script or an alternative.
    attack = in.fire != 0 && (rec.fire != 0 || rec.alt != 0 || w.current != EMPTY_HAND);
    // The tagging gadgets keep the attack only when they pick a decoration
    // (and forget an earlier pick without one); a spent gun case at rest
    // gives way to its remote control.
    if (w.current == 86 || w.current == 87 || w.current == 82) attack = gadget_accepts(sim, ctx, ctx.eye, attack);
    // Every sixth tick the look target the gadgets aim with is refreshed.
    if (sim.drones.frame_counter % LOOK_PERIOD == 0) refresh_look_target(sim, ctx);
    bool veto = false;
    if (attack && (rec.base != 84 || in.trigger != 0)) {
        // The look-target gadget drops the attack out of range; the fire update still runs.
        if (w.current == 88 && !gadget_accepts(sim, ctx, ctx.eye, attack))
            attack = false;
        else
            veto = vetoed(sim, rec);
    }
    // For a one-shot weapon w.fired still stands from the earlier shot, so it stays blocked until
    // end_of_fire_script clears the flag.
    w.fire_blocked = switching || p.phase_active != 0 || (w.fired && (rec.flags & ONE_SHOT_PER_SCRIPT) != 0);
    // Cleared before the early return and before update_fire, so that a dry pull from an earlier
    // tick cannot ask for another weapon again.
    w.out_of_ammo = false;
    if (veto) {
        // A veto skips update_fire altogether, so the trigger is marked as held here.
        w.trigger_was_held = true;
        return false;
    }
    // An automatic weapon ignores the reload input while its latch is set, that is, while it may
    // fire.
    const bool reload = in.reload != 0 && !(p.trigger_latch != 0 && (rec.flags & AUTOMATIC) != 0);
    const bool event = w.update_fire(attack, reload, playing, t);
    if (w.out_of_ammo && p.scripted_hold == 0 && !p.follow_target && p.player_dead == 0) ask_for_another_weapon(sim);
    return event;
}

// The idle count that the fidget waits for.
void idle_counters(PlayerState& p, const PlayerInputs& in) {
    const WeaponState& w = p.weapon;
    if (w.gun_phase == 0 && w.switch_state == 0 && !w.fired && p.phase_active == 0) {
        // The addition is done in int, so 65535 + 1 is capped at 65535 before it is narrowed.
        // Player activity resets this count but leaves the busy timer running down.
        p.idle_ticks = in.activity != 0 ? 0 : static_cast<std::uint16_t>(std::min<int>(p.idle_ticks + 1, IDLE_LIMIT));
        p.busy_timer = p.busy_timer > 0 ? static_cast<std::uint16_t>(p.busy_timer - 1) : 0;
    } else {
        p.idle_ticks = 0;
        p.busy_timer = BUSY_TICKS;
    }
}

// Without a fire event: the reload phases' scripts and the idle script's advance.
void choose_without_fire(PlayerSim& sim, const GunRecord& rec, const TickStart& at) {
    PlayerState& p = sim.player;
    const WeaponState& w = p.weapon;
    // The gun has just left phase 0. Phase 5 opens with its own script; any other phase goes
    // straight to the reload script.
    if (at.phase == 0 && w.gun_phase != 0) {
        if (w.gun_phase == 5) {
            start(sim, rec.word(RELOAD_START_WORD), 0.0f, 1.0f);
        } else {
            // Time 5 is frame 6. The skipped frames are not shown, but as the script is new,
            // script_events still plays their events on this tick.
            const bool skip = (rec.flags & EMPTY_ALTERNATIVE) != 0 && !w.manual_reload;
            start(sim, rec.word(RELOAD_WORD), skip ? RELOAD_SKIP : 0.0f, RELOAD_RATE);
        }
        return;
    }
    if (w.reload_round_done) {
        start(sim, rec.word(RELOAD_WORD), 0.0f, 1.0f);
        return;
    }
    if (w.gun_phase == at.phase) {
        if (p.gun.script == 0) {
            start_idle_script(sim);
            return;
        }
        // A wind-up or wind-down was already stepped by step_firing_phase before the tick;
        // advancing it here as well would play it at double speed.
        if (w.switch_state != 0 || p.phase_active != 0) return;
        const float last = last_frame(sim, p.gun.script);
        // A script holds on its last frame, except the idle script, which loops: with 30 frames,
        // time 28 steps to 29 and is set to 0 in the same tick. For an unknown script the limit is
        // 0, so the time never turns negative.
        p.gun.time = std::min(p.gun.time + p.gun.rate, std::max(last, 0.0f));
        if (p.gun.script == sim.weapon_table().idle_script(w.current) && p.gun.time >= last) p.gun.time = 0.0f;
        return;
    }
    // The phase changed without starting from 0, for example from 5 to 6 once the opening script
    // is over.
    switch (w.gun_phase) {
        case 0: start_idle_script(sim); break;
        case 5: start(sim, rec.word(RELOAD_START_WORD), 0.0f, 1.0f); break;
        case 6: start(sim, rec.word(RELOAD_WORD), 0.0f, 1.0f); break;
        case 7: start(sim, rec.word(RELOAD_END_WORD), 0.0f, 1.0f); break;
        default: break;
    }
}

// On a fire event: which fire script plays. True when it restarted.
bool choose_on_fire(PlayerSim& sim, const GunRecord& rec, const GunTiming& t, const TickStart& at) {
    PlayerState& p = sim.player;
    WeaponState& w = p.weapon;
    const std::uint32_t e = w.clip == 0 ? rec.alt : 0;
    std::uint32_t s = rec.base == 17 || (rec.flags & EMPTY_ALTERNATIVE) != 0 ? e : 0;
    if ((rec.flags & RANDOM_ALTERNATIVE) != 0) {
        // The generator is shared with the rest of the simulation, so it is stepped only for
        // weapons with the flag; an extra step would shift the later draws.
        sim.drones.rng.step();
        if ((sim.drones.rng.b & 0xFFF0u) > RANDOM_THRESHOLD) s = rec.alt;
    }
    if (s == 0) s = rec.fire;
    if ((rec.flags & ALTERNATING) != 0) {
        // The byte flips between 1 and 0. From 1 the toggle is 0, the fire script plays and 0 is
        // stored; from 0 it wraps to 255, the alternative plays and -255 is stored, which is 1 in
        // a byte. This overrides the choices made above.
        const std::uint8_t toggle = static_cast<std::uint8_t>(w.alternate_toggle - 1);
        s = toggle == 0 ? rec.fire : rec.alt;
        w.alternate_toggle = static_cast<std::uint8_t>(-toggle);
    }
    if (s == 0) return false;
    // The running script goes on instead of restarting. Its time is advanced here because
    // choose_without_fire, which otherwise does so, is not called on a fire event.
    if (at.fired && (rec.flags & KEEP_PLAYING) != 0) {
        if (t.charge_frames == 0)
            p.gun.time = std::min(p.gun.time + p.gun.rate, std::max(last_frame(sim, p.gun.script), 0.0f));
        return false;
    }
    start(sim, s, 0.0f, (rec.behaviour & REDRAW) != 0 && rec.alt != 0 ? REDRAW_RATE : 1.0f);
    return true;
}

// What follows a fire script that has run to its end.
void end_of_fire_script(PlayerSim& sim, const GunRecord& rec, const GunTiming& t, bool attack) {
    PlayerState& p = sim.player;
    WeaponState& w = p.weapon;
    const std::uint32_t script = p.gun.script;
    // While the attack lasts, a follow-up weapon stays in its fire script and moves on to the
    // alternative only when both clip and reserve are empty.
    if (attack && rec.alt != 0 && (rec.flags & FOLLOW_UP) != 0 && script == rec.fire) {
        const bool dry = t.ammo_kind != 0 && w.clip == 0 && w.reserve == 0 && w.fired;
        if (!dry) return;
    }
    if (!w.fired) return;
    if (script != rec.fire && (rec.alt == 0 || script != rec.alt)) return;
    // A script the table lacks ends at time -1, so it counts as finished at once and cannot leave
    // the weapon stuck as fired.
    if (!(p.gun.time >= frames_of(sim, script).value_or(0.0f) - 1.0f)) return;
    // w.fired stays set here, so this function runs through again when the alternative script ends
    // and clears it then.
    if (script == rec.fire && rec.alt != 0 && ((rec.flags & FOLLOW_UP) != 0 || (rec.behaviour & REDRAW) != 0)) {
        start(sim, rec.alt, 0.0f, 1.0f);
        return;
    }
    if (script == rec.alt && rec.redraws()) {
        // Reload by redraw: one round goes in, then the weapon is drawn again.
        w.fired = false;
        w.shot_released = false;
        const std::vector<std::uint8_t>& selectors = sim.drones.inventory.weapon_marks;
        const std::uint8_t selector = w.current < selectors.size() ? selectors[w.current] : 0;
        const GunTiming fresh = GunTiming::from_record(rec.table, rec.weapon, selector, sim.gun_scripts);
        // With a capacity of 5, a clip of 2 and a reserve of 10 become 3 and 9. Otherwise the clip
        // is full or the reserve empty, and another weapon is asked for only if the clip cannot
        // feed one shot; a record with 0 rounds per shot counts as 1.
        if (w.reserve > 0 && w.clip < fresh.capacity) {
            w.clip += 1;
            w.reserve -= 1;
        } else if (w.clip < std::max<std::uint32_t>(fresh.rounds_per_shot, 1)) {
            ask_for_another_weapon(sim);
        }
        const std::uint32_t draw = sim.weapon_table().word_c0(w.current);
        if (draw != 0) {
            start(sim, draw, 0.0f, DRAW_RATE);
            // trigger_blocked refuses the trigger in this state, so the weapon cannot fire until
            // the switch state is idle again.
            w.switch_state = switch_state::DRAW;
            sim.drones.sound_events.play(is_gadget(w.current) ? SOUND_DRAW_GADGET : SOUND_DRAW);
        } else {
            start_idle_script(sim);
        }
        return;
    }
    // Weapons with this flag stay on the last frame of the fire script instead of returning to
    // idle.
    if ((rec.flags & EMPTY_ALTERNATIVE) == 0) start_idle_script(sim);
    // Both flags go together: the first unblocks a one-shot weapon, the second lets the next
    // charged shot leave.
    w.fired = false;
    w.shot_released = false;
}

// The idle fidget after 1200 quiet ticks.
void fidget_step(PlayerSim& sim, const GunRecord& rec) {
    PlayerState& p = sim.player;
    const WeaponState& w = p.weapon;
    const std::uint32_t fidget = rec.word(FIDGET_WORD);
    if (fidget == 0) return;
    // Another script, such as a fire or reload script, cut the fidget short, so the quiet time is
    // counted from the beginning.
    if (p.fidget_playing && p.gun.script != fidget) {
        p.fidget_playing = false;
        p.idle_ticks = 0;
    }
    if (p.gun.script == fidget && p.gun.time >= last_frame(sim, fidget)) {
        start_idle_script(sim);
        p.fidget_playing = false;
        p.idle_ticks = 0;
    }
    if (p.gun.script == sim.weapon_table().idle_script(w.current) && w.switch_state == 0 && w.gun_phase == 0 &&
        !w.fired && p.idle_ticks >= FIDGET_AFTER) {
        start(sim, fidget, 0.0f, 1.0f);
        p.fidget_playing = true;
    }
}

// The wind-up on a fresh pull and the wind-down on a release.
void wind_step(PlayerSim& sim, const GunRecord& rec, const PlayerInputs& in, const TickStart& at) {
    PlayerState& p = sim.player;
    const WeaponState& w = p.weapon;
    const std::uint32_t wind_up = rec.table.word_b8(rec.weapon);
    // Winding begins only from the idle script with nothing else going on, so it never cuts off a
    // reload, a switch or a shot.
    if (wind_up != 0 && w.gun_phase == 0 && !w.fired && w.switch_state == 0 && p.phase_active == 0 &&
        p.gun.script == sim.weapon_table().idle_script(w.current)) {
        if (in.trigger != 0 && at.latch == 0) {
            start(sim, wind_up, 0.0f, WIND_RATE);
            p.phase_active = 1;
            p.phase_script = wind_up;
            p.phase_winding_up = true;
        } else if (in.trigger == 0 && p.trigger_held_before != 0 && p.pull_fired_at_start == 0) {
            const std::uint32_t wind_down = rec.word(WIND_DOWN_WORD);
            p.phase_active = 1;
            p.phase_winding_up = false;
            if (wind_down != 0) {
                start(sim, wind_down, 0.0f, WIND_RATE);
                p.phase_script = wind_down;
            } else {
                // No wind-down of its own: the wind-up plays backwards from its end.
                p.phase_script = wind_up;
                // A 25-frame wind-up starts at time 24 and loses 1.25 a tick, so step_firing_phase
                // brings it to 0 and ends it on the twentieth step.
                start(sim, wind_up, std::max(last_frame(sim, wind_up), 0.0f), WIND_BACK_RATE);
            }
        }
    }
    // Another script has taken over. If the phase stayed active, step_firing_phase would go on
    // stepping that script by the wind script's length.
    if (p.phase_active != 0 && p.gun.script != p.phase_script) p.phase_active = 0;
}

// Whether the shot leaves this tick: on the fire event, or once the fire
// script reaches the weapon's charge frames.
bool shot_happens(PlayerSim& sim, const GunRecord& rec, const GunTiming& t, bool fire_event) {
    PlayerState& p = sim.player;
    WeaponState& w = p.weapon;
    if (t.charge_frames == 0) return fire_event;
    if (rec.redraws() && p.gun.script != rec.alt) return false;
    // With 12 charge frames the shot leaves once the time reaches 11. The script stays past that
    // frame for further ticks, so shot_released keeps it to one shot until end_of_fire_script
    // clears the flag.
    if (!w.fired || w.shot_released || !(p.gun.time + 1.0f >= static_cast<float>(t.charge_frames))) return false;
    w.shot_released = true;
    return true;
}

// Plays one sound of a script. The id is remapped for the weapon first, and the loop test, the
// playback and the noise all use the remapped id.
void sound_event(PlayerSim& sim, Vec3 eye, std::uint32_t script, std::uint16_t frame, std::uint16_t event_id) {
    const std::uint8_t weapon = sim.player.weapon.current;
    const std::uint32_t id = remap_gun_sound(event_id, weapon);
    const bool looped = gun_sound_looped(sim.sounds, id);
    if (looped)
        sim.drones.sound_events.play_at_once(id, eye);
    else
        sim.drones.sound_events.play_at(id, eye);
    if (sim.sounds != nullptr) sim.drones.push_noise(eye, *sim.sounds, id);
    sound_log("tick {}: gun script {:08x} frame {}: sound {:#x} (remapped from {:#x} for weapon {:#x}, looped {})\n",
              sim.drones.frame_counter, script, frame, id, event_id, weapon, looped);
}

// The events of the playing script after the last tick's frame up to this one's.
void script_events(PlayerSim& sim, Vec3 eye, bool restarted) {
    const PlayerState& p = sim.player;
    const std::uint32_t script = p.gun.script;
    if (script == 0 || sim.gun_scripts == nullptr) return;
    const auto found = sim.gun_scripts->find(script);
    if (found == sim.gun_scripts->end()) return;
    const float t1 = p.gun.time + 1.0f;
    // When the same script starts over, its old time lies past the new one and the window would be
    // empty; the restarted flag opens it from the beginning instead.
    const bool same = !restarted && script == p.gun_at_start.script;
    const float t0 = same ? p.gun_at_start.time + 1.0f : -std::numeric_limits<float>::infinity();
    for (const SequenceRecord& ev : found->second.records) {
        if (ev.kind == 1 && ev.values.size() >= 2) {
            const float f = static_cast<float>(ev.values[0]);
            // The window leaves out its start and includes its end, so an event plays once: going
            // from frame 5 to 6.35 plays frame 6 now, and the next tick's window begins past it.
            if (t0 < f && f <= t1) sound_event(sim, eye, script, ev.values[0], ev.values[1]);
        } else if (ev.kind == 4 && ev.values.size() >= 3 && ev.values[1] == 3) {
            const float f = static_cast<float>(ev.values[0]);
            if (!(t0 < f && f <= t1)) continue;
            sim.drones.sound_events.stop(ev.values[2]);
            sound_log("tick {}: gun script {:08x} frame {}: stop sound {:#x}\n", sim.drones.frame_counter, script,
                      ev.values[0], ev.values[2]);
        }
    }
}

}  // namespace

void gun_update(PlayerSim& sim, const PlayerContext& ctx, const PlayerInputs& in, bool switching, Vec3& aim) {
    PlayerState& p = sim.player;
    WeaponState& w = p.weapon;
    const GunRecord rec(sim.weapon_table(), w.current);
    // Must be taken before fire_acceptance and update_reload, which change these values.
    const TickStart at{w.gun_phase, w.fired, p.trigger_latch};

    const GunTiming timing = parameters(sim, rec);
    aim_step(sim, ctx, in, aim);
    const bool playing = fire_animation_playing(sim, rec, switching);
    // Runs before the fire machine, which therefore sees the clip as already drained for this
    // tick.
    charge_step(sim, rec, timing, ctx.eye);
    bool attack = false;
    const bool fire_event = fire_acceptance(sim, ctx, in, rec, timing, switching, playing, attack);
    idle_counters(p, in);
    // Gets the raw fire input, not the attack that the gadgets may have dropped.
    w.update_reload(in.fire != 0, timing);

    bool restarted = false;
    if (fire_event)
        restarted = choose_on_fire(sim, rec, timing, at);
    else
        choose_without_fire(sim, rec, at);
    end_of_fire_script(sim, rec, timing, attack);
    fidget_step(sim, rec);
    wind_step(sim, rec, in, at);
    const bool shot = shot_happens(sim, rec, timing, fire_event);
    // Comes after the steps that can replace the script, so only the script left playing is heard.
    script_events(sim, ctx.eye, restarted);

    // The shot step runs the gadgets' own shots before what every weapon shares.
    if (shot) shot_step(sim, ctx, timing, ctx.eye, aim);
}

}  // namespace gw::player
