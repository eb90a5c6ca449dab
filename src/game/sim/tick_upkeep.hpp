// The tick's own bookkeeping: the claims on loose items a match releases,
// the script's light commands as lights, and every tick the fading puffs,
// the charge of the two charged weapons, the keypads with their sounds and
// the four-character keypad display.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/channels.hpp"
#include "core/console_math.hpp"
#include "game/objects/markers.hpp"

namespace gw::sim {

struct Sim;

// A puff that rises and fades over 30 ticks.
struct FadingPuff {
    Vec3 position;
    float alpha = 0.0f;
    std::uint8_t age = 0;  // ticks
    bool operator==(const FadingPuff&) const = default;
};

// A key pressed on a keypad; key 2 is none. A press works the keypad with
// the key as its strength; a typed key is an ASCII digit from the keypad's
// ten-key pad, checked against the keypad's code.
struct KeyEvent {
    static constexpr std::uint8_t NONE = 2;
    std::uint64_t keypad = 0;
    std::uint8_t key = NONE;
    bool typed = false;
    bool none() const { return !typed && key == NONE; }
    bool operator==(const KeyEvent&) const = default;
};

// A light command of the cut-scene player: its position and radius words, a
// 16-bit value and two bytes; only enabled commands of kind 4 make a light.
struct ScriptLightCommand {
    std::uint32_t kind = 0;
    std::uint8_t enabled = 0;
    std::array<std::uint32_t, 3> position{};
    std::uint32_t value = 0;
    std::uint16_t word = 0;
    std::array<std::uint8_t, 2> bytes{};
    bool operator==(const ScriptLightCommand&) const = default;
};

struct TickUpkeep {
    std::vector<FadingPuff> puffs;
    float charge = 0.0f;  // 0 to 100, of the held charged weapon
    KeyEvent pending_key;
    KeyEvent current_key;
    std::optional<std::uint64_t> active_keypad;
    std::uint16_t display_timer = 0;  // ticks the keypad display stays after release
    bool operator==(const TickUpkeep&) const = default;
};

// The digits a keypad shows: the found digit of position p (0 to 3) of the
// keypad with id `id`, "0" to "8"; the code digit, "0" to "9".
std::uint8_t keypad_found_digit(std::uint16_t id, std::size_t p);
std::uint8_t keypad_code_digit(std::uint16_t id, std::uint32_t code, std::size_t p);

// One tick of a keypad (a keypad lock of the level): pressed with a key
// event's key, or released while it is held. A typed digit is checked
// against the keypad's code, the found digit of the position it fills; four
// right in a row open the keypad and set its channel. The sounds it queues
// stay in the keypad's list.
void keypad_step(objects::Lock& keypad, bool pressed, const KeyEvent& event, Channels& channels, std::uint32_t frame);

// A match's claims on pick-ups that were taken are released.
void claim_loose_items(Sim& sim);
// The cut-scene player's enabled light commands replace the scripted lights.
void scripted_lights(Sim& sim);
// Puffs, charge, keypads, their sounds, the active keypad and its display
// (the player's four-character digit display), then the puffs past their
// time dropped.
void tick_upkeep(Sim& sim);

}  // namespace gw::sim
