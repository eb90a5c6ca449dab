// Noises: the sounds that guards can hear. A sound played by a level object
// during the control-list pass is queued for the audio side and, unless the
// level's sound table marks it as never heard, recorded with its hearing range.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/console_math.hpp"
#include "game/ai/tick_refs.hpp"
#include "game/objects/sound_events.hpp"

namespace gw::ai {

// A sound that guards may hear, with its hearing range.
struct Noise {
    std::uint32_t sound = 0;
    Vec3 position;
    float inner = 0.0f;
    float outer = 0.0f;
    float level = 0.0f;
};

inline constexpr std::uint8_t SOUND_NEVER_NOISE = 0x01;  // first flag byte of a sound row

// The table's entry for a sound; past the table's end the defaults
// (10.0, 20.0, silent, no flags).
SoundRow sound_hearing(std::span<const SoundRow> table, std::uint32_t sound);

// The noise a sound makes, or nothing when its entry says it is never heard.
std::optional<Noise> noise_of(std::span<const SoundRow> table, std::uint32_t sound, Vec3 position);

// Plays the sound at `position` and, when the level has a sound table
// (`table` non-null), records the noise in `heard`. The voice handle is not kept.
void play_noise(objects::SoundEvents& sounds, const std::vector<SoundRow>* table, std::vector<Noise>& heard,
                std::uint32_t sound, Vec3 position);

}  // namespace gw::ai
