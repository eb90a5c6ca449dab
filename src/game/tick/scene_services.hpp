// Services the guard system gives the scene step.
#pragma once

#include <cstdint>
#include <optional>

#include "formats/exe/weapon.hpp"
#include "game/tick/tick.hpp"

namespace gw::ai {

// Sets off the first quiet player bullet still in flight when its weapon is
// one that explodes on command (byte 0x69 bit 0x40 and a flag of 0x80204 in
// the word at 0x70): the bullet ends and an explosion of the weapon's blast
// radius and strength is queued at its position. Only that first bullet is
// looked at; false when it does not qualify or there is none.
bool detonate_first_quiet(Drones& d, const WeaponTable& weapons);

// The player's hurt sound at a point, with the voice's default range.
void play_hurt_sound(Drones& d, Vec3 point);

// What the renderer fades with: the level left and the step per frame.
struct FadeView {
    float level = 0.0f;
    float step = 0.0f;
    std::uint8_t flag_a = 0;
    std::uint8_t flag_b = 0;
    bool operator==(const FadeView&) const = default;
};

// The running frame fade; none without one or while a script camera is bound.
std::optional<FadeView> screen_fade(const Drones& d);

// Lowers the frame fade by one frame, not below 0, and drops it at 0.
void count_down_fade(Drones& d);

// The first item nobody holds, of kind 7, whose skip byte is not 1.
std::optional<std::uint64_t> first_loose_kind7_item(const Drones& d);

}  // namespace gw::ai
