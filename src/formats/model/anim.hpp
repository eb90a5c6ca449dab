// Animation channels: scalar curves over an animation's frames, made of
// polynomial segments, sampled in the console's arithmetic.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/buf.hpp"

namespace gw {

struct AnimSegment {
    std::array<float, 6> c{};    // c0..c5; an absent coefficient is +0
    std::uint32_t end_frame = 0;  // sum of the lengths of the channel's segments up to this one
};

struct AnimChannelBlock {
    std::vector<std::vector<AnimSegment>> channels;  // every channel has at least one segment
    std::uint32_t id = 0;
    std::uint16_t frame_count = 0;
    std::uint8_t looping = 0;  // only 1 loops
    std::uint8_t skeleton = 0;
};

FormatResult<AnimChannelBlock> parse_anim_channels(Bytes entry);

// The value of `channel` at `frame` (1-based); +0 for a channel the block lacks.
float anim_value(const AnimChannelBlock& block, std::uint64_t channel, std::uint32_t frame);

// Turns an animation time in frames into a 1-based frame number, looping or
// holding the last frame.
float anim_frame_clamp(const AnimChannelBlock& block, float time);

// The same for any animation script, from its frame count (0 counts as 1) and
// loop byte (only 1 loops): the scene's start animations and the match bodies'
// scripts keep the two outside a channel block. A negative or NaN time is
// frame 1.
float anim_frame_clamp(std::uint32_t frame_count, std::uint8_t looping, float time);

}  // namespace gw
