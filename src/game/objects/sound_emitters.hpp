// The level's channel-switched sound emitters (kind-0xF9 placements): each
// waits for its on-channel, plays once or looping, and leaves by its
// off-channel, by the end of a one-shot sound, or, when shared, when it cannot
// take or keep the one voice the shared emitters take turns on.
#pragma once

#include <cstdint>

#include "core/channels.hpp"
#include "core/console_math.hpp"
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

// One tick of one emitter; false: the emitter leaves the list. `emitter_slot`
// is the handle of the shared emitters' voice, 0 when none plays.
bool emitter_keep(const Channels& channels, std::uint32_t& emitter_slot, SoundEvents& sounds, SoundEmitter& emitter);

}  // namespace gw::objects
