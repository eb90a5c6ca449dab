// The local player's weapon in hand and the change from one weapon to another:
// the old weapon is holstered, the new one drawn, a draw is played backwards
// when yet another weapon is asked for, and two variants of one weapon that
// share a model swap through their own script. Each phase plays as a gun
// script on the player's one gun-script player. The clip and reserve counts
// are working copies of the inventory's per-weapon and per-ammunition lists.
#pragma once

#include <cstdint>
#include <vector>

namespace gw {
struct WeaponTable;
}

namespace gw::player {

struct PlayerSim;
struct PlayerState;
struct GunTiming;

inline constexpr std::uint8_t EMPTY_HAND = 71;
inline constexpr std::size_t VARIANT_CHOICES = 114;  // one per base weapon number of the game's table

// The switch machine's states.
namespace switch_state {
inline constexpr std::uint8_t IDLE = 0;
inline constexpr std::uint8_t HOLSTER = 1;
inline constexpr std::uint8_t RETARGET = 2;
inline constexpr std::uint8_t DRAW = 3;
inline constexpr std::uint8_t VARIANT_SWAP = 8;
}  // namespace switch_state

// The sounds of a switch: holster and draw, of a gadget and of anything else.
inline constexpr std::uint32_t SOUND_HOLSTER_GADGET = 640;
inline constexpr std::uint32_t SOUND_DRAW_GADGET = 641;
inline constexpr std::uint32_t SOUND_DRAW = 642;
inline constexpr std::uint32_t SOUND_HOLSTER = 643;

// Rates of the switch scripts, in frames per tick.
inline constexpr float HOLSTER_RATE = 1.25f;
inline constexpr float DRAW_RATE = 1.25f;
inline constexpr float VARIANT_RATE = 1.3f;

constexpr bool is_firearm(std::uint8_t w) { return w >= 1 && w <= 71; }
constexpr bool is_gadget(std::uint8_t w) { return w >= 74 && w <= 94; }

struct WeaponState {
    std::vector<std::uint8_t> variant_choice = std::vector<std::uint8_t>(VARIANT_CHOICES);  // per base weapon
    std::uint32_t clip = 0;
    std::uint32_t reserve = 0;
    float cooldown = 0.0f;  // ticks until the next shot
    std::uint32_t queued_shots = 0;
    std::uint32_t reload_timer = 0;
    bool trigger_was_held = false;
    bool reload_round_done = false;
    bool fired = false;  // a shot with a fire script was fired and its script plays
    bool shot_released = false;
    bool laser = false;
    bool manual_reload = false;
    bool fire_blocked = false;
    bool out_of_ammo = false;
    std::uint8_t current = 0;
    std::uint8_t gun_phase = 0;  // 0 idle, 5 reload start, 6 reload, 7 reload end
    std::uint8_t requested = 0;
    std::uint8_t previous = 0;
    std::uint8_t last_firearm = 0;
    std::uint8_t last_gadget = 0;  // 85 is kept as 84
    std::uint8_t switch_state = switch_state::IDLE;
    std::uint8_t alternate_toggle = 0;

    bool operator==(const WeaponState&) const = default;

    // The state a level starts with: `weapon` in hand with its counts.
    static WeaponState start(std::uint8_t weapon, std::uint32_t clip, std::uint32_t reserve);

    // One tick of the fire machine: pulls, bursts, the cooldown and the start
    // of a reload. True when a shot is fired this tick.
    bool update_fire(bool attack, bool reload, bool playing, const GunTiming& timing);
    // One tick of a running reload.
    void update_reload(bool fire, const GunTiming& timing);
};

// The key of a weapon's entry in the clip list: its base weapon when it is a
// variant using the base's ammunition, else the weapon itself.
std::uint16_t clip_key(const WeaponTable& table, std::uint8_t weapon);

// The working counts from the inventory's lists, negatives read as 0; nothing
// changes unless both the clip key and the ammunition kind lie inside their lists.
void load_snapshot(PlayerSim& sim);
// The working counts back into the lists (low 16 bits), each only inside its list.
void store_snapshot(PlayerSim& sim);
// The weapon in hand remembered for its bank (0x55 as 0x54), so the back
// control can return to it.
void remember_held(WeaponState& w);
// The change of weapon itself: counts saved, the old weapon remembered, the
// requested one in hand with its laser flag and counts.
void commit_switch(PlayerSim& sim);
// The empty hand at once, with no script and no sound (death, a fixed gun,
// remote control).
void force_empty_hand(WeaponState& w);
// One tick of the switch machine; true when a state handler ran (the tick then
// chooses no gun script of its own).
bool weapon_switch_step(PlayerSim& sim);
// What the HUD shows: the weapon asked for while a switch runs toward a
// weapon, else the one in hand.
void update_shown_weapon(PlayerState& p);

}  // namespace gw::player
