// A sound system laid out for the audio benchmarks: 40 looping items on all
// 48 voices.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "audio/sound_system.hpp"
#include "support/audio/sfx_kit.hpp"

namespace gw::bench {

// Sound 1 loops on a single voice, sound 2 loops on a pair.
inline test::SfxBank looping_bank() {
    test::SfxBank b;
    test::ByteVec data = test::one_shot(8);
    data[1] = 0x04;
    data[7 * 16 + 1] = 0x03;
    b.sample(data, 1);
    b.sound(1, test::sfx_params(0, 0, 10, 2));
    b.sound(2, test::sfx_params(1, 0, 10, 2));
    return b;
}

// 8 pairs and 32 singles: 40 items, 48 voices, on a system with
// `looping_bank`. Admission would steal beyond its voice budget, so the
// items are laid out by hand from one admitted item of each kind. False
// when those two were not admitted.
inline bool lay_out_forty_items(audio::SoundSystem& s) {
    std::vector<audio::MixCommand> batch;
    s.play(batch, 2, Vec3{0, 0, 3}, 1, std::nullopt);
    s.play(batch, 1, Vec3{0, 0, 3}, 1, std::nullopt);
    if (s.items.size() != 2) return false;
    const audio::SoundItem single = s.items[0], pair = s.items[1];
    const audio::VoiceSlot slot = s.voice_slots[0];
    s.items.clear();
    std::uint32_t next = 0;
    for (int i = 0; i < 40; ++i) {
        audio::SoundItem item = i < 8 ? pair : single;
        item.world_position = {i * 1000, 0, 3000};
        item.handle = static_cast<std::uint32_t>(i + 1);
        item.voices[0] = next;
        audio::VoiceSlot& main = s.voice_slots[next] = slot;
        main.voice = next++;
        if (i < 8) {
            main.link = audio::VoiceSlot::PAIR_MAIN;
            main.partner = next;
            s.voice_slots[next] = slot;
            s.voice_slots[next].voice = next;
            ++next;
        }
        s.items.push_back(item);
    }
    return true;
}

}  // namespace gw::bench
