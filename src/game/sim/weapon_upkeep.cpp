#include "game/sim/weapon_upkeep.hpp"


#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "formats/exe/weapon.hpp"
#include "game/mp/weapon_select.hpp"
#include "game/player/gun_constants.hpp"
#include "game/player/gun_queries.hpp"
#include "game/player/sound_log.hpp"
#include "game/sim/sim.hpp"

namespace gw::sim {
namespace {

// The weapons that refill themselves, one unit on every tick whose frame
// counter the period divides.
struct Refill {
    std::uint8_t weapon;
    std::uint32_t period;
};
constexpr std::array<Refill, 6> REFILLS{{{0x4A, 4}, {0x4E, 4}, {0x33, 4}, {0x4C, 2}, {0x4F, 2}, {0x45, 6}}};

// Weapons without zoom aim take the first aim control.
constexpr std::uint32_t NO_ZOOM_AIM = 0x40;

// The scope gadget and its variant, switched by their own control.
constexpr std::uint8_t SCOPE = 0x54, SCOPE_VARIANT = 0x55;
constexpr std::uint8_t FIRST_WEAPON = 1;

// The sway in screen units against the view's turn: a screen half-width of
// sway is a turn of 0.76966, a half-height a pitch of 0.57724 × π/2.
constexpr float TURN_PER_SWAY = 0.76966f;
constexpr float PITCH_PER_SWAY = 0.57724f;
constexpr float HALF_PI = 1.5707964f;
constexpr float SWAY_X_LIMIT = 0.296f, SWAY_Y_LIMIT = 0.4f;

// The record byte that counts a weapon's states for its switch control
// (a switch without a variant steps its state byte round to it).
constexpr std::size_t STATE_COUNT_BYTE = 7;

// The packed answer of the variant test.
constexpr std::uint32_t SWITCH_FOUND = 1;
constexpr std::uint32_t STATE_ANSWERED = 0x10000;

std::uint8_t record_byte(const WeaponTable& table, std::size_t weapon, std::size_t at) {
    return weapon < table.weapons.size() ? table.weapons[weapon][at] : 0;
}

// The input is not to be trusted: a look delta that is no number moves nothing.
float delta(float v) { return std::isnan(v) ? 0.0f : v; }

bool switch_idle(const player::WeaponState& w) { return w.switch_state == player::switch_state::IDLE; }

// While the held weapon's fire animation plays (the first as long as it is
// the current one, the second until its last frame) nothing refills.
bool fire_animation_plays(const Sim& sim, const WeaponTable& table) {
    const player::PlayerState& p = sim.player;
    const std::uint8_t held = p.weapon.current;
    if (p.weapon_view_on == 0 || held >= table.weapons.size()) return false;
    if (p.gun.script == table.word_b0(held)) return true;
    const std::uint32_t second = table.word_at(held, player::ALT_FIRE_WORD);
    if (second == 0 || p.gun.script != second) return false;
    const std::optional<std::uint16_t> frames = player::gun_script_frames(&sim.gun_scripts, second);
    return p.gun.time < static_cast<float>(frames.value_or(0)) - 1.0f;
}

void refill(Sim& sim, const WeaponTable& table) {
    if (sim.player.player_dead != 0 || fire_animation_plays(sim, table)) return;
    std::vector<std::int16_t>& loaded = sim.drones.inventory.loaded;
    const std::uint32_t frame = sim.drones.frame_counter;
    for (const Refill& r : REFILLS) {
        if (frame % r.period != 0 || r.weapon >= loaded.size()) continue;
        const auto most = static_cast<std::int16_t>(table.word_92(r.weapon));
        std::int16_t& count = loaded[r.weapon];
        if (count >= most) continue;
        ++count;
        if (r.weapon == sim.player.weapon.current)
            sim.player.shown_ammo = static_cast<std::uint32_t>(std::max<int>(count, 0));
    }
}

void request(Sim& sim, std::uint8_t weapon) {
    player::WeaponState& w = sim.player.weapon;
    w.requested = weapon;
    player::sound_log("[weapon-switch] tick {}: requesting switch from {:#x} to {:#x}\n", sim.drones.frame_counter,
                      w.current, weapon);
}

void accept(Sim& sim, std::uint8_t weapon) {
    player::remember_held(sim.player.weapon);
    request(sim, weapon);
}

// What the player carries, as the choice routines ask it.
struct Carried {
    std::vector<std::int16_t> clips;
    std::vector<std::uint16_t> free_groups;
    mp::UsableContext context;

    Carried(const Sim& sim, const WeaponTable& table)
        : clips(player::effective_clips(table, sim.drones.inventory.loaded)),
          free_groups(player::collect_free_gun_slots(sim.drones.shots, table)),
          context{sim.drones.inventory.rounds, clips, table, free_groups} {}
    Carried(const Carried&) = delete;
    Carried& operator=(const Carried&) = delete;
};

void automatic_switch(Sim& sim, const WeaponTable& table, const ControllerRecord& controls) {
    player::PlayerState& p = sim.player;
    player::WeaponState& w = p.weapon;
    const std::uint8_t control = controls.button_bits[weapon_control::SWITCH];
    const bool pressed = control != 0 && p.switch_control_before == 0;
    p.switch_control_before = control;
    const bool scope = w.current == SCOPE || w.current == SCOPE_VARIANT;
    if (!((scope && pressed) || controls.button_bits[weapon_control::SECOND_SWITCH] != 0) || !switch_idle(w)) return;

    const Carried carried(sim, table);
    std::vector<std::uint8_t>& states = sim.drones.inventory.weapon_marks;
    const std::uint8_t held = w.current;
    const std::uint8_t state = held < states.size() ? states[held] : 0;
    const mp::VariantAnswer answer = mp::variant_usable(
        held, table.variant(held), record_byte(table, held, STATE_COUNT_BYTE), state, carried.context);
    if ((answer.packed & 0xFF) == SWITCH_FOUND) {
        accept(sim, static_cast<std::uint8_t>(answer.packed >> 8));
        p.zoom = 1.0f;
        p.held_view.zoom = 1.0f;
        p.zoom_active = 0;
    }
    if ((answer.packed & STATE_ANSWERED) != 0 && held < states.size())
        states[held] = static_cast<std::uint8_t>(answer.packed >> 24);
}

void game_request(Sim& sim) {
    ai::WeaponSwitchRequest& asked = sim.drones.weapon_switch_request;
    if (asked.flag != 1) return;
    if (asked.weapon != sim.player.weapon.current) request(sim, static_cast<std::uint8_t>(asked.weapon));
    asked.flag = 0;
}

bool owns(const Sim& sim, const WeaponTable& table, std::uint8_t weapon) {
    const std::vector<std::uint8_t>& held = sim.drones.inventory.held;
    const std::uint16_t group = table.id_hi(weapon);
    return group < held.size() && held[group] == 1;
}

void player_selection(Sim& sim, const WeaponTable& table, const ControllerRecord& controls) {
    player::PlayerState& p = sim.player;
    player::WeaponState& w = p.weapon;
    if (!switch_idle(w) || p.zoom > 1.0f) return;
    const std::vector<std::uint8_t>& owned = sim.drones.inventory.held;

    if (controls.further[weapon_control::SELECT] != 0) {
        const std::uint8_t chosen = controls.chosen_weapon;
        if (owns(sim, table, chosen) && table.model_id(chosen) != 0) accept(sim, chosen);
        return;
    }
    if (controls.button_bits[weapon_control::CYCLE] != 0) {
        if (sim.drones.level_id == FIRST_WEAPON_LEVEL && !sim.drones.channels.is_set(FIRST_WEAPON_CHANNEL)) {
            if (w.current == FIRST_WEAPON)
                sim.drones.sound_events.play(REFUSED_SOUND);
            else
                accept(sim, FIRST_WEAPON);
            return;
        }
        const Carried carried(sim, table);
        const bool gadgets = player::is_gadget(w.current);
        player::WeaponChoice next = mp::cycle_weapon(w, 1, gadgets, owned, carried.context);
        if (!next.found && !gadgets) next = mp::cycle_weapon(w, 1, true, owned, carried.context);
        if (next.found) accept(sim, next.weapon);
        return;
    }
    if (controls.button_bits[weapon_control::BACK] != 0) {
        const Carried carried(sim, table);
        const player::WeaponChoice back =
            mp::remembered_group_weapon(w, player::is_firearm(w.current), owned, carried.context);
        if (back.found) accept(sim, back.weapon);
    }
}

// Aiming, the look deltas push the sway within its box; the overflow turns
// the view instead.
void sway(player::PlayerState& p, ControllerRecord& controls) {
    std::array<float, 2>& held = p.recoil_kick;
    std::array<float, 2>& eased = p.sway_eased;
    if (p.aim_pose == 0) {
        held = {held[0] * 0.5f, held[1] * 0.5f};
        eased = {eased[0] * 0.5f, eased[1] * 0.5f};
        return;
    }
    const float x = held[0] - delta(controls.look[0]) * 1.0f / TURN_PER_SWAY;
    const float y = held[1] + delta(controls.look[1]) * HALF_PI / PITCH_PER_SWAY;
    held = {std::clamp(x, -SWAY_X_LIMIT, SWAY_X_LIMIT), std::clamp(y, -SWAY_Y_LIMIT, SWAY_Y_LIMIT)};
    controls.look = {(x - held[0]) * -TURN_PER_SWAY, (y - held[1]) * PITCH_PER_SWAY / HALF_PI};
    eased = {eased[0] + (held[0] - eased[0]) * 0.5f, eased[1] + (held[1] - eased[1]) * 0.5f};
}

}  // namespace

void weapon_upkeep(Sim& sim, ControllerRecord& controls) {
    static const WeaponTable no_weapons{};
    const WeaponTable& table = sim.weapons ? *sim.weapons : no_weapons;
    player::PlayerState& p = sim.player;

    // No skin of the player's is known to refuse the aiming pose: the aim control alone decides.
    const bool aim = (table.word_68(p.weapon.current) & NO_ZOOM_AIM) != 0
                         ? controls.further[weapon_control::AIM] != 0
                         : controls.further[weapon_control::SECOND_AIM] != 0;
    p.aim_pose = aim ? 1 : 0;
    if (aim) {
        std::array<float, 2>& o = p.aim_offset;
        o[0] = o[0] + (p.recoil_kick[0] * -TURN_PER_SWAY - o[0]) * 0.5f;
        o[1] = o[1] + (p.recoil_kick[1] * PITCH_PER_SWAY - o[1]) * 0.5f;
    }

    refill(sim, table);
    automatic_switch(sim, table, controls);
    game_request(sim);
    player_selection(sim, table, controls);
    sway(p, controls);
}

}  // namespace gw::sim
