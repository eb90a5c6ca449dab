// The small animated picture some levels carry: a run-length coded stream
// that paints each 128 × 128 frame from the pixels of one of the level's
// textures, and the frame's RGBA form for the renderer's "woman" texture.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace gw::render {

class Woman {
public:
    static constexpr std::size_t FRAME_SIZE = 16384;
    static constexpr std::uint32_t LOOP_FRAMES = 348;
    static constexpr std::uint32_t MAX_RUNS = 100000;

    // Any stream, pixels and palette are safe: bytes read past either end read 0.
    static Woman create(std::vector<std::uint8_t> rle, std::vector<std::uint8_t> pixels,
                        std::vector<std::array<std::uint8_t, 4>> palette);

    // Decodes the next frame on the first call and every second call after it;
    // true when it did.
    bool step();
    // Four bytes per frame byte, in frame order: the palette entry, or zeros
    // for an index past the palette.
    std::vector<std::uint8_t> to_rgba() const;

    std::span<const std::uint8_t> frame() const { return {frames_.data() + front_ * FRAME_STRIDE, FRAME_SIZE}; }
    std::size_t cursor() const { return cursor_; }
    std::uint32_t frame_number() const { return frame_number_; }

    // Runs are written in whole blocks of this many bytes, the last block
    // spilling past the run's end into what the next run writes over.
    static constexpr std::size_t BLOCK = 64;
    // Room past a frame for the spill of a run that starts at its very end
    // (up to 255 bytes in blocks).
    static constexpr std::size_t SPILL = 256;
    static constexpr std::size_t FRAME_STRIDE = FRAME_SIZE + SPILL;

private:
    void decode_into(std::uint8_t* out, const std::uint8_t* shown);

    std::vector<std::uint8_t> rle_;
    // The source pixels, followed by zeros as far as any frame's runs reach,
    // so that a read past the texture needs no test.
    std::vector<std::uint8_t> pixels_;
    std::vector<std::array<std::uint8_t, 4>> palette_;
    // Two frames: each decode writes the one not shown, so a frame that the
    // run limit ends early can take its tail from the frame before it.
    std::vector<std::uint8_t> frames_ = std::vector<std::uint8_t>(2 * FRAME_STRIDE, 0);
    std::size_t front_ = 0;
    std::size_t cursor_ = 0;
    std::uint32_t frame_number_ = 0;
    std::int32_t steps_to_decode_ = 0;
};

}  // namespace gw::render
