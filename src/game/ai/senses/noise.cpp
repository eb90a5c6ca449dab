/*
 * Looks up a played sound in the level's table and, unless the row's flag forbids it, records a
 * noise with the row's radii and loudness.
 */
#include "game/ai/senses/noise.hpp"

namespace gw::ai {

SoundRow sound_hearing(std::span<const SoundRow> table, std::uint32_t sound) {
    // The low 20 bits alone choose the row, so 0x100248 reads row 0x248.
    const std::uint32_t index = sound & 0xFFFFFu;
    return index < table.size() ? table[index] : SoundRow{0, 10.0f, 20.0f, 0.0f, 0, 0};
}

std::optional<Noise> noise_of(std::span<const SoundRow> table, std::uint32_t sound, Vec3 position) {
    const SoundRow e = sound_hearing(table, sound);
    if ((e.flags0 & SOUND_NEVER_NOISE) != 0) return std::nullopt;
    return Noise{sound, position, e.inner, e.outer, e.loudness};
}

void play_noise(objects::SoundEvents& sounds, const std::vector<SoundRow>* table, std::vector<Noise>& heard,
                std::uint32_t sound, Vec3 position) {
    sounds.play_at(sound, position);
    if (table == nullptr) return;
    if (std::optional<Noise> n = noise_of(*table, sound, position)) heard.push_back(*n);
}

}  // namespace gw::ai
