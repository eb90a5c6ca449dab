/*
 * Steps the player's weapon change as a state machine, one tick per call of weapon_switch_step. A
 * differing request makes the idle machine pick a script and a state; the state's handler then
 * waits for the script time to reach its end, and only afterwards does the time move on. The
 * change of hand goes through commit_switch, which writes the working clip and reserve back to the
 * inventory under the old weapon before loading those of the new one. Table scripts of 0 mean that
 * a phase is skipped, so a switch can finish within a single tick.
 */
#include "game/player/weapon_switch.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cstdio>

#include "core/switches.hpp"
#include "formats/exe/weapon.hpp"
#include "game/player/gun_constants.hpp"
#include "game/player/gun_queries.hpp"
#include "game/player/player_state.hpp"
#include "game/player/sound_log.hpp"
#include "game/tick/tick.hpp"

namespace gw::player {

namespace {

// The last frame of a script: its frame count less one, at least 0; a script
// the table does not know counts as 0 frames. The handler and the advance ask
// about the same script on most ticks, so the last answer is kept.
class LastFrames {
public:
    explicit LastFrames(const GunScripts* scripts) : scripts_(scripts) {}
    float of(std::uint32_t script) {
        if (!known_ || script != script_) {
            const std::optional<std::uint16_t> frames = gun_script_frames(scripts_, script);
            script_ = script;
            // A 21-frame script gives 20. An empty or unknown script gives 0, so a handler waiting
            // on it passes its test at once instead of hanging.
            last_ = frames && *frames > 0 ? static_cast<float>(*frames - 1) : 0.0f;
            known_ = true;
        }
        return last_;
    }

private:
    const GunScripts* scripts_;
    std::uint32_t script_ = 0;
    float last_ = 0.0f;
    // Tells an empty cache from a cached answer for script 0, which is also the initial value of
    // script_.
    bool known_ = false;
};

void start_script(PlayerSim& sim, std::uint32_t script, float rate) { sim.player.gun = {script, 0.0f, rate}; }

// Reads the weapon in hand, so during a switch it has to come after commit_switch to pick the new
// weapon's idle script.
void start_idle(PlayerSim& sim) { start_script(sim, sim.weapon_table().idle_script(sim.player.weapon.current), 1.0f); }

void play_draw_sound(PlayerSim& sim) {
    sim.drones.sound_events.play(is_gadget(sim.player.weapon.current) ? SOUND_DRAW_GADGET : SOUND_DRAW);
}

// A new switch starting this tick; true when a state handler is to run.
bool start_switch(PlayerSim& sim) {
    WeaponState& w = sim.player.weapon;
    const WeaponTable& table = sim.weapon_table();
    const std::uint32_t tick = sim.drones.frame_counter;
    w.previous = w.current;
    w.fired = false;
    w.shot_released = false;
    // Copies, because commit_switch overwrites current and the code below still needs both
    // numbers.
    const std::uint8_t from = w.current;
    const std::uint8_t to = w.requested;
    const std::uint16_t base_from = table.id_hi(from);
    const std::uint16_t base_to = table.id_hi(to);

    if (base_from == base_to) {
        // Every request within one base remembers its variant, swap or not.
        if (base_to < w.variant_choice.size()) w.variant_choice[base_to] = static_cast<std::uint8_t>(to - base_to);
        // Variants with different models drop out of this block and are holstered and drawn like
        // two unrelated weapons.
        if (table.model_id(from) == table.model_id(to)) {
            const std::uint32_t swap = table.word_c8(to);
            if (swap != 0) {
                sound_log(
                    "[weapon-switch] tick {}: state 0→8 variant-swap {:08x} (weapon {:#x}→{:#x}, same base {:#x})\n",
                    tick, swap, from, to, base_from);
                start_script(sim, swap, VARIANT_RATE);
                w.switch_state = switch_state::VARIANT_SWAP;
                // The hand changes at the start of the swap, not at its end: the VARIANT_SWAP
                // handler looks up the script through current, which must already be the weapon
                // that swap was read from.
                commit_switch(sim);
                return true;
            }
            sound_log("[weapon-switch] tick {}: instant variant swap (no script) {:#x}→{:#x}\n", tick, from, to);
            commit_switch(sim);
            start_idle(sim);
            return false;
        }
    }

    // Reached only when the old weapon is really put away; both variant swaps above return first
    // and leave its fire sounds playing.
    for (const std::uint32_t id : fire_script_sounds(sim, from)) sim.drones.sound_events.stop(id);
    const std::uint32_t holster = table.word_c4(from);
    if (holster != 0) {
        sound_log("[weapon-switch] tick {}: state 0→1 holster {:08x} (weapon {:#x})\n", tick, holster, from);
        start_script(sim, holster, HOLSTER_RATE);
        w.switch_state = switch_state::HOLSTER;
        sim.drones.sound_events.play(is_gadget(from) ? SOUND_HOLSTER_GADGET : SOUND_HOLSTER);
        return true;
    }
    sound_log("[weapon-switch] tick {}: instant swap (no holster) {:#x}→{:#x}\n", tick, from, to);
    // With nothing to holster the hand changes now, so the draw script, the draw sound and the
    // idle script below are all those of the new weapon.
    commit_switch(sim);
    const std::uint32_t draw = table.word_c0(w.current);
    if (draw != 0) {
        sound_log("[weapon-switch] tick {}: state 0→3 draw {:08x} (weapon {:#x})\n", tick, draw, to);
        start_script(sim, draw, DRAW_RATE);
        w.switch_state = switch_state::DRAW;
        play_draw_sound(sim);
        return true;
    }
    // The state is still IDLE here, and false tells weapon_switch_step that no handler is needed
    // this tick.
    start_idle(sim);
    return false;
}

void run_handler(PlayerSim& sim, LastFrames& last_frame) {
    WeaponState& w = sim.player.weapon;
    GunScriptPlayer& gun = sim.player.gun;
    const WeaponTable& table = sim.weapon_table();
    const std::uint32_t tick = sim.drones.frame_counter;
    switch (w.switch_state) {
        case switch_state::HOLSTER: {
            const std::uint32_t s = table.word_c4(w.current);
            // With a last frame of 20 and a rate of 1.25, the time reaches 20 after 16 advances,
            // the first of them on the starting tick, so the handler passes this test on the 17th
            // tick.
            if (s != 0 && !(gun.time >= last_frame.of(s))) break;
            // Takes whatever is requested at this moment, so a request changed during the holster
            // simply redirects the switch without restarting it.
            commit_switch(sim);
            const std::uint32_t draw = table.word_c0(w.current);
            if (draw != 0) {
                sound_log("[weapon-switch] tick {}: state 1→3 draw {:08x} (weapon {:#x})\n", tick, draw, w.current);
                start_script(sim, draw, DRAW_RATE);
                w.switch_state = switch_state::DRAW;
            } else {
                sound_log("[weapon-switch] tick {}: state 1→0 idle (no draw script) {:#x}\n", tick, w.current);
                start_idle(sim);
                w.switch_state = switch_state::IDLE;
            }
            play_draw_sound(sim);
            break;
        }
        case switch_state::DRAW: {
            const std::uint32_t s = table.word_c0(w.current);
            // The finished draw is tested before the retarget, so a new request arriving on the
            // last frame ends this switch first and starts an ordinary holster on a later tick.
            if (s == 0 || gun.time >= last_frame.of(s)) {
                // The fire machine accepts a pull only at a cooldown of 0 or less, so a remainder
                // from the old weapon would hold up the first shot.
                w.cooldown = 0.0f;
                sound_log("[weapon-switch] tick {}: state 3→0 idle (draw done) {:#x}\n", tick, w.current);
                start_idle(sim);
                w.switch_state = switch_state::IDLE;
            } else if (w.requested != w.current) {
                sound_log("[weapon-switch] tick {}: state 3→2 retarget {:#x}→{:#x} (reverse the draw)\n", tick,
                          w.current, w.requested);
                w.previous = w.current;
                w.switch_state = switch_state::RETARGET;
                // Only the sign changes and the time stays, so the draw runs back from where it
                // was: from 5.0 at 1.25 per tick it reaches 0 after four advances, the first in
                // this same tick.
                gun.rate = -gun.rate;
            }
            break;
        }
        case switch_state::RETARGET: {
            // advance_script clamps the time at 0, so a reversed draw meets this test exactly and
            // cannot run past it.
            if (!(gun.time <= 0.0f)) break;
            commit_switch(sim);
            const std::uint32_t draw = table.word_c0(w.current);
            if (draw != 0) {
                sound_log("[weapon-switch] tick {}: state 2→3 draw {:08x} (weapon {:#x})\n", tick, draw, w.current);
                start_script(sim, draw, DRAW_RATE);
                w.switch_state = switch_state::DRAW;
            } else {
                sound_log("[weapon-switch] tick {}: state 2→0 idle (no draw script) {:#x}\n", tick, w.current);
                start_idle(sim);
                w.switch_state = switch_state::IDLE;
            }
            play_draw_sound(sim);
            break;
        }
        case switch_state::VARIANT_SWAP: {
            const std::uint32_t s = table.word_c8(w.current);
            if (s != 0 && !(gun.time >= last_frame.of(s))) break;
            sound_log("[weapon-switch] tick {}: state 8→0 idle (variant done) {:#x}\n", tick, w.current);
            start_idle(sim);
            w.switch_state = switch_state::IDLE;
            break;
        }
        default:  // the reload's states and anything else wait
            break;
    }
}

// The gun-script player moves on by its rate, held between its first and last frame.
void advance_script(PlayerSim& sim, LastFrames& last_frame) {
    GunScriptPlayer& gun = sim.player.gun;
    // The upper bound keeps a finished script on its last frame, where the handlers' tests stay
    // true; the lower one stops a reversed draw at its start. The length is that of the script now
    // playing, which the handler may have just replaced.
    gun.time = std::max(std::min(gun.time + gun.rate, last_frame.of(gun.script)), 0.0f);
}

}  // namespace

WeaponState WeaponState::start(std::uint8_t weapon, std::uint32_t clip, std::uint32_t reserve) {
    WeaponState w;
    w.current = weapon;
    // Equal to current, or the first step would see a request and start a switch.
    w.requested = weapon;
    w.previous = weapon;
    w.clip = clip;
    w.reserve = reserve;
    return w;
}

std::uint16_t clip_key(const WeaponTable& table, std::uint8_t weapon) {
    const std::uint16_t base = table.id_hi(weapon);
    // Variants that share the base's ammunition share one clip entry, so swapping between them
    // stores and reloads the same count. A variant with its own ammunition kind keeps a separate
    // entry.
    if (table.variant(weapon) != 0 && table.ammo_type(weapon) == table.ammo_type(base)) return base;
    return weapon;
}

void load_snapshot(PlayerSim& sim) {
    WeaponState& w = sim.player.weapon;
    const WeaponTable& table = sim.weapon_table();
    const objects::Inventory& inv = sim.drones.inventory;
    const std::size_t key = clip_key(table, w.current);
    const std::size_t kind = table.ammo_type(w.current);
    if (key >= inv.loaded.size() || kind >= inv.rounds.size()) return;
    w.clip = static_cast<std::uint32_t>(std::max<std::int16_t>(inv.loaded[key], 0));
    w.reserve = static_cast<std::uint32_t>(std::max<std::int16_t>(inv.rounds[kind], 0));
}

void store_snapshot(PlayerSim& sim) {
    const WeaponState& w = sim.player.weapon;
    const WeaponTable& table = sim.weapon_table();
    objects::Inventory& inv = sim.drones.inventory;
    const std::size_t key = clip_key(table, w.current);
    const std::size_t kind = table.ammo_type(w.current);
    if (key < inv.loaded.size()) inv.loaded[key] = static_cast<std::int16_t>(static_cast<std::uint16_t>(w.clip));
    if (kind < inv.rounds.size()) inv.rounds[kind] = static_cast<std::int16_t>(static_cast<std::uint16_t>(w.reserve));
}

void remember_held(WeaponState& w) {
    // Weapons outside both ranges, such as 0, 72 or 73, leave both remembered values as they were.
    if (is_firearm(w.current))
        w.last_firearm = w.current;
    else if (is_gadget(w.current))
        w.last_gadget = w.current == 85 ? 84 : w.current;
}

void commit_switch(PlayerSim& sim) {
    WeaponState& w = sim.player.weapon;
    // This and remember_held work on current, so both must run before it changes; load_snapshot
    // must run after. Loading without storing first would lose the rounds fired since the last
    // store.
    store_snapshot(sim);
    remember_held(w);
    w.current = w.requested;
    w.laser = sim.weapon_table().flag_68_3(w.current);
    load_snapshot(sim);
}

void force_empty_hand(WeaponState& w) {
    if (w.current == EMPTY_HAND) return;
    w.previous = w.current;
    w.current = EMPTY_HAND;
    // The request is cleared along with the hand; a leftover one would make the next
    // weapon_switch_step draw a weapon again.
    w.requested = EMPTY_HAND;
    w.switch_state = switch_state::IDLE;
}

bool weapon_switch_step(PlayerSim& sim) {
    WeaponState& w = sim.player.weapon;
    // A pick-up the player prefers asked for its weapon during the last guard pass.
    ai::WeaponSwitchRequest& asked = sim.drones.weapon_switch_request;
    // Copied even while a reload or a switch runs, then reset so that it is taken once. The
    // request survives in requested until the machine can act on it.
    if (asked.flag != 0) {
        w.requested = static_cast<std::uint8_t>(asked.weapon);
        asked = {};
    }
    if (w.switch_state == switch_state::IDLE) {
        if (w.gun_phase != 0) return false;  // a reload runs: the request waits
        if (w.requested == w.current) return false;
        if (!start_switch(sim)) return false;
    }
    LastFrames last_frame(sim.gun_scripts);
    // The handler judges the time reached on the previous tick, and the advance follows, so a
    // script started by this handler already moves in the same tick.
    run_handler(sim, last_frame);
    advance_script(sim, last_frame);
    return true;
}

void update_shown_weapon(PlayerState& p) {
    const WeaponState& w = p.weapon;
    // A request waiting behind a reload is not shown, since the state is still IDLE. While
    // switching to the empty hand, the old weapon stays shown until the commit.
    p.shown_weapon = w.switch_state != switch_state::IDLE && w.requested != EMPTY_HAND ? w.requested : w.current;
}

}  // namespace gw::player
