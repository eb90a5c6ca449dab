/*
 * Ages the puffs, moves the weapon charge, works the keypads and fills the digit display, with its
 * state in `sim.upkeep`, the player and the level's locks. tick_upkeep runs these in a fixed
 * order, since the display reads the digits the keypads took in the same tick. A key event passes
 * from pending to current and then to keypad_step. The digits are computed from the keypad's id,
 * so the display and the check of a typed key agree. Releasing claims and rebuilding the scripted
 * lights are separate calls, made earlier in the tick.
 */
#include "game/sim/tick_upkeep.hpp"

#include <algorithm>

#include "game/mp/small_routines.hpp"
#include "game/sim/sim.hpp"

namespace gw::sim {
namespace {

constexpr std::uint8_t PUFF_LIFE = 30;
constexpr float PUFF_RISE = 0.01f;
constexpr float PUFF_ALPHA = 0.28235295f;  // 72/255
constexpr std::uint8_t CHARGED_A = 0x4E, CHARGED_B = 0x4F;
constexpr float CHARGE_DRAIN = 0.51666665f, CHARGE_GAIN = 0.25f, CHARGE_FULL = 100.0f;
constexpr std::uint16_t DISPLAY_TICKS = 60;
constexpr std::uint8_t DISPLAY_STAR = 0x2A;
constexpr std::size_t DISPLAY_LENGTH = 4;
constexpr std::array<std::uint32_t, 4> DIGIT_TWEAKS{0, 0x85EBCA6B, 0x0BD794D6, 0x91C35F41};
constexpr std::uint32_t LIGHT_COMMAND_KIND = 4;

std::uint32_t mix(std::uint32_t v) {
    const std::uint32_t m = (v ^ (v >> 15)) * 0x2C1B3C6Du;
    return m ^ (m >> 12);
}

std::uint32_t digit_seed(std::uint16_t id) { return std::uint32_t{id} * 0x9E3779B9u; }

bool pickup_claimed_kind(std::uint16_t kind) { return kind == 0 || kind == 1 || kind == 3; }

void age_puffs(std::vector<FadingPuff>& puffs) {
    for (FadingPuff& p : puffs) {
        ++p.age;
        p.position.y += PUFF_RISE;
        // The divisor matches PUFF_LIFE, so the alpha reaches 0 on the tick that drops the puff;
        // at age 15 it is about 0.141.
        p.alpha = (1.0f - std::min(static_cast<float>(p.age) / 30.0f, 1.0f)) * PUFF_ALPHA;
    }
}

// A full charge lasts 194 ticks of firing, and an empty one fills in 400 without it. With any
// other weapon held the charge stands still.
void step_charge(Sim& sim) {
    const std::uint8_t held = sim.player.weapon.current;
    float& charge = sim.upkeep.charge;
    if (held == CHARGED_A || held == CHARGED_B) {
        if (sim.player.fired_this_tick)
            charge = std::max(charge - CHARGE_DRAIN, 0.0f);
        else
            charge = std::min(charge + CHARGE_GAIN, CHARGE_FULL);
    }
    // Cleared whatever weapon is held, so a shot from another weapon does not drain the charge
    // after a switch.
    sim.player.fired_this_tick = false;
}

// A key event takes effect in the tick after the one that moved it from
// pending to current.
std::vector<std::uint32_t> step_keypads(Sim& sim) {
    TickUpkeep& u = sim.upkeep;
    const KeyEvent event = u.current_key;
    u.current_key = std::exchange(u.pending_key, KeyEvent{});
    std::vector<std::uint32_t> sounds;
    std::vector<objects::Lock>& keypads = sim.drones.locks.locks;
    for (std::size_t i = 0; i < keypads.size(); ++i) {
        objects::Lock& keypad = keypads[i];
        // Only the event's own keypad is pressed; any other active one gets a release step. An
        // event whose index is past the list matches no keypad and is dropped.
        if (!event.none() && event.keypad == i)
            keypad_step(keypad, true, event, sim.drones.channels, sim.drones.frame);
        else if (keypad.active)
            keypad_step(keypad, false, KeyEvent{.keypad = i, .key = 0}, sim.drones.channels, sim.drones.frame);
        if (keypad.unlocked || keypad.opened) keypad.finished = true;
        // A pad whose keypad has opened has nothing left to type: it closes
        // and gives the player the controls back.
        objects::KeypadLock& pad = sim.drones.locks.pad;
        if (keypad.finished && pad.open() && pad.keypad == i) pad.state = objects::KEYPAD_CLOSED;
        sounds.insert(sounds.end(), keypad.sounds.begin(), keypad.sounds.end());
        keypad.sounds.clear();
    }
    return sounds;
}

void step_display(Sim& sim) {
    TickUpkeep& u = sim.upkeep;
    const std::vector<objects::Lock>& keypads = sim.drones.locks.locks;
    const auto held = std::ranges::find_if(keypads, [](const objects::Lock& k) { return k.active; });
    // With no keypad active the last index stays, so a released keypad's digits can still be
    // shown.
    if (held != keypads.end()) u.active_keypad = static_cast<std::uint64_t>(held - keypads.begin());
    const objects::Lock* active =
        u.active_keypad && *u.active_keypad < keypads.size() ? &keypads[*u.active_keypad] : nullptr;
    std::array<std::uint8_t, 4>& shown = sim.player.digit_display;
    if (active != nullptr && active->active) {
        const std::size_t count = active->digits;
        for (std::size_t p = 0; p < DISPLAY_LENGTH; ++p) {
            // With two digits entered and a code set, the display reads two found digits, one code
            // digit and a star.
            if (p < count)
                shown[p] = keypad_found_digit(active->key, p);
            else if (p == count && active->code != 0)
                shown[p] = keypad_code_digit(active->key, active->code, p);
            else
                shown[p] = DISPLAY_STAR;
        }
        u.display_timer = DISPLAY_TICKS;
    } else if (active != nullptr && active->digits >= DISPLAY_LENGTH && u.display_timer != 0) {
        // A keypad released with all four digits in is redrawn until the timer runs out; the last
        // branch then clears the display.
        for (std::size_t p = 0; p < DISPLAY_LENGTH; ++p) shown[p] = keypad_found_digit(active->key, p);
        --u.display_timer;
    } else {
        // Released early, a keypad leaves the text as it was while the timer runs down from 60;
        // the tick that finds it at 1 clears it.
        const std::uint16_t before = u.display_timer;
        u.display_timer = before > 0 ? static_cast<std::uint16_t>(before - 1) : 0;
        if (before <= 1) shown = {};
    }
}

}  // namespace

// The remainder by 9 never gives a 9, so a typed 9 is never right. Id 0 at position 0 gives '0',
// as seed and tweak are both 0.
std::uint8_t keypad_found_digit(std::uint16_t id, std::size_t p) {
    return static_cast<std::uint8_t>('0' + mix(digit_seed(id) ^ DIGIT_TWEAKS[p % 4]) % 9);
}

std::uint8_t keypad_code_digit(std::uint16_t id, std::uint32_t code, std::size_t p) {
    // Setting the low bit keeps the product odd and so never 0; codes 2 and 3 therefore give the
    // same digits.
    const std::uint32_t k = ((code | 1u) * 0xC2B2AE35u) ^ digit_seed(id);
    return static_cast<std::uint8_t>('0' + mix(k ^ DIGIT_TWEAKS[p % 4]) % 10);
}

void keypad_step(objects::Lock& keypad, bool pressed, const KeyEvent& event, Channels& channels, std::uint32_t frame) {
    if (pressed && event.typed) {
        // The length test comes first because positions wrap at four: a fifth digit would
        // otherwise be checked against position 0.
        const bool right = keypad.digits < DISPLAY_LENGTH && event.key == keypad_found_digit(keypad.key, keypad.digits);
        mp::press_sequence_digit(keypad, right, channels, frame);
    } else {
        mp::press_sequence_step(keypad, pressed, pressed ? event.key : 0, channels, frame);
    }
}

void claim_loose_items(Sim& sim) {
    if (!sim.mp) return;
    std::size_t claim = 0;
    for (const ai::Pickup& pickup : sim.drones.pickups) {
        if (!pickup_claimed_kind(pickup.kind)) continue;
        // Counted before the gone test, so a pick-up keeps its entry whether or not those before
        // it are taken; kinds 0, 2, 1 use entry 0, none and entry 1.
        const std::size_t index = claim++;
        if (pickup.gone == 0 || index >= sim.bot_pickups.size()) continue;
        mp::BotPickupEntry& entry = sim.bot_pickups[index];
        if (entry.available != 1) continue;
        entry = {};
        if (sim.mp->live_claims > 0) --sim.mp->live_claims;
    }
}

void scripted_lights(Sim& sim) {
    std::vector<objects::ScriptedLight> lights;
    for (const ScriptLightCommand& c : sim.script_light_commands) {
        if (c.kind != LIGHT_COMMAND_KIND || c.enabled == 0) continue;
        objects::ScriptedLight l;
        l.position = c.position;
        l.value = c.value;
        l.command_word = c.word;
        l.command_byte = c.bytes[0];
        l.flag = c.bytes[1] == 1;
        lights.push_back(l);
    }
    // The whole list is replaced, so without a matching command no scripted light remains.
    sim.drones.dynamic_lights.scripted = std::move(lights);
}

void tick_upkeep(Sim& sim) {
    age_puffs(sim.upkeep.puffs);
    step_charge(sim);
    for (const std::uint32_t id : step_keypads(sim)) sim.drones.sound_events.play(id);
    step_display(sim);
    std::erase_if(sim.upkeep.puffs, [](const FadingPuff& p) { return p.age >= PUFF_LIFE; });
}

}  // namespace gw::sim
