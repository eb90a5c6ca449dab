// The local player's weapon before the player tick: whether the aiming pose
// is on, the weapons that refill themselves, the switches that the player or
// the game ask for, and the first-person weapon's sway. Switches are only
// placed here as requests; the player tick's switch machine holsters and draws.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/sim/controller_record.hpp"
#include "game/sim/tick_input.hpp"

namespace gw::sim {

struct Sim;

// Where the controller record carries the weapon controls. The window sets
// the selection controls (cycle, back, direct selection) on the tick of the
// press; the switch control of weapons 84 and 85 acts on its press, the
// second switch control for as long as it is held.
namespace weapon_control {
inline constexpr std::size_t CYCLE = 0;          // bits of the button word
inline constexpr std::size_t BACK = 1;           // to the last weapon of the other bank
inline constexpr std::size_t SWITCH = 2;         // weapons 84 and 85 only
inline constexpr std::size_t SECOND_SWITCH = 3;  // any weapon
// Further bytes: the direct selection (the weapon it names is the record's
// `chosen_weapon`), the aim control of weapons whose flag word has 0x40 and
// the aim control of the others.
inline constexpr std::size_t SELECT = TickInput::WEAPON_REQUEST;
inline constexpr std::size_t AIM = TickInput::AIM;
inline constexpr std::size_t SECOND_AIM = TickInput::AIM + 1;
}  // namespace weapon_control

// In this level the player carries nothing but weapon 1 until trigger
// channel 0x48 is set: cycling asks for weapon 1, or clicks when it is held.
inline constexpr std::uint32_t FIRST_WEAPON_LEVEL = 0x7000007;
inline constexpr std::uint32_t FIRST_WEAPON_CHANNEL = 0x48;
inline constexpr std::uint32_t REFUSED_SOUND = 0x1DB;

// One tick of the weapon's upkeep. While the aiming pose is on, the look
// deltas move the sway first and keep only what its limits cut off.
void weapon_upkeep(Sim& sim, ControllerRecord& controls);

}  // namespace gw::sim
