// Builder of animation blocks: a 64-byte header and channels of polynomial
// segments, with the pair words laid out as the game stores them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace gw::test {

struct AnimSegmentSpec {
    std::uint16_t frames = 0;                        // the segment's length in frames (0..1023)
    std::array<std::optional<float>, 6> coefficients;  // present ones are written
};

struct AnimChannelSpec {
    std::vector<AnimSegmentSpec> segments;
    std::optional<std::uint16_t> byte_length;  // a header length other than the true one
};

struct AnimBlockSpec {
    std::uint32_t id = 0x04000001;
    std::uint8_t looping = 0;
    std::uint16_t frame_count = 1;
    std::uint8_t skeleton = 0;
    std::vector<AnimChannelSpec> channels;
    std::optional<std::uint16_t> channel_count;
};

std::vector<std::uint8_t> anim_entry(const AnimBlockSpec& spec);

// A channel of one segment with the constant c0.
AnimChannelSpec constant_channel(float c0, std::uint16_t frames = 0);

}  // namespace gw::test
