/*
 * Plays a sound and, when the table allows it, records a noise with its hearing radii. Playing
 * never depends on the table; only the record does.
 */
#include "game/ai/noise.hpp"

namespace gw::ai {

SoundHearing sound_hearing(std::span<const SoundHearing> table, std::uint32_t sound) {
    // The low 20 bits pick the entry: 0x300012 reads entry 0x12. An index past the table yields a
    // default entry.
    const std::uint32_t index = sound & 0xFFFFFu;
    return index < table.size() ? table[index] : SoundHearing{};
}

std::optional<Noise> noise_of(std::span<const SoundHearing> table, std::uint32_t sound, Vec3 position) {
    const SoundHearing e = sound_hearing(table, sound);
    if ((e.flags & SOUND_NEVER_NOISE) != 0) return std::nullopt;
    return Noise{sound, position, e.inner_radius, e.outer_radius, e.loudness};
}

void play_noise(objects::SoundEvents& sounds, const std::vector<SoundHearing>* table, std::vector<Noise>& heard,
                std::uint32_t sound, Vec3 position) {
    sounds.play_at(sound, position);
    if (table == nullptr) return;
    if (std::optional<Noise> n = noise_of(*table, sound, position)) heard.push_back(*n);
}

}  // namespace gw::ai
