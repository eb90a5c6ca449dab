// The level's channel-switched sound emitters (kind-0xF9 placements): each
// waits for its on-channel, plays once or looping, and leaves by its
// off-channel, by the end of a one-shot sound, or, when shared, when it cannot
// take or keep the one voice the shared emitters take turns on.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/channels.hpp"
#include "core/console_math.hpp"
#include "formats/level/records.hpp"
#include "game/objects/sound_events.hpp"

namespace gw::objects {

struct SoundEmitter {
    Vec3 position;
    std::uint32_t voice = 0;  // handle of its voice (index + 1); 0 while idle
    std::uint16_t on_channel = 0;
    std::uint16_t off_channel = 0;
    std::uint16_t mode = 0;  // 1: leaves when its sound has ended
    std::uint16_t sound = 0;
    std::uint16_t looping = 0;
    std::uint8_t keep_on = 0;  // keeps playing after the on-channel clears
    std::uint8_t shared = 0;
    bool operator==(const SoundEmitter&) const = default;
};

// The level's emitters and the two counters kept with them.
struct KindF9List {
    std::vector<SoundEmitter> records;
    std::uint32_t emitter_slot = 0;    // see `emitter_keep`
    std::uint32_t second_counter = 0;  // 0 at build; nothing steps it yet
};

// The emitters of the placements whose kind word, masked with 0xA0FF, is
// 0xF9, in placement order: parameter 0 is the on-channel, 1 the mode, 2 the
// sound, 3 the looping flag, 4 the off-channel, 5 shared, 7 keep-on (low
// bytes and halves). A placement without an on-channel, or with sound 0 or
// 0xFFFF (the whole parameter word, so 0x0001FFFF stays), makes none; nor
// does one that parameter 6 keeps out of this difficulty (`emitter_in_difficulty`).
KindF9List build_sound_emitters(std::span<const Placement> placements, std::uint32_t difficulty);

// Parameter 6 of an emitter's placement against the level's difficulty: 0
// or any value above 7 always plays; 1 to 4 play at difficulties up to it;
// 5 to 7 play only at difficulty 1 to 3 respectively.
bool emitter_in_difficulty(std::uint32_t param6, std::uint32_t difficulty);

// One tick of one emitter; false: the emitter leaves the list. `emitter_slot`
// is the handle of the shared emitters' voice, 0 when none plays.
bool emitter_keep(const Channels& channels, std::uint32_t& emitter_slot, SoundEvents& sounds, SoundEmitter& emitter);

}  // namespace gw::objects
