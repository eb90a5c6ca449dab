#include "render/woman.hpp"

#include <algorithm>
#include <cstring>

namespace gw::render {

Woman Woman::create(std::vector<std::uint8_t> rle, std::vector<std::uint8_t> pixels,
                    std::vector<std::array<std::uint8_t, 4>> palette) {
    Woman woman;
    woman.rle_ = std::move(rle);
    woman.pixels_ = std::move(pixels);
    woman.palette_ = std::move(palette);
    return woman;
}

std::uint8_t Woman::rle_byte() {
    // The cursor keeps counting past the end (a stream of zeros reads on), so
    // only the read is guarded.
    const std::uint8_t byte = cursor_ < rle_.size() ? rle_[cursor_] : std::uint8_t{0};
    ++cursor_;
    return byte;
}

bool Woman::step() {
    if (--steps_to_decode_ > 0) return false;
    steps_to_decode_ = 2;
    std::size_t source = std::size_t{frame_number_ % 64} * 256 - frame_number_ % 128 + 128;
    std::size_t at = 0;
    const auto fill_zero = [&](std::size_t count) {
        const std::size_t n = std::min(count, FRAME_SIZE - at);
        std::memset(frame_.data() + at, 0, n);
        at += n;
        source += n;
    };
    const auto copy = [&](std::size_t count) {
        const std::size_t n = std::min(count, FRAME_SIZE - at);
        // Source bytes past the pixels read 0: copy what exists, zero the rest.
        const std::size_t have = source < pixels_.size() ? std::min(n, pixels_.size() - source) : 0;
        if (have != 0) std::memcpy(frame_.data() + at, pixels_.data() + source, have);
        if (have != n) std::memset(frame_.data() + at + have, 0, n - have);
        at += n;
        source += n;
    };
    // The run limit ends a stream that never fills the frame (all zero counts).
    for (std::uint32_t runs = 0; at < FRAME_SIZE && runs < MAX_RUNS; ++runs) {
        if (runs % 2 == 0) {
            const std::size_t count = std::size_t{rle_byte()} << 8;
            fill_zero(count | rle_byte());
        } else {
            std::size_t group = std::size_t{rle_byte()} << 8;
            group |= rle_byte();
            for (std::size_t i = 0; i < group; ++i) {
                const std::size_t length = rle_byte();
                if (i % 2 == 0) copy(length);
                else fill_zero(length);
            }
        }
    }
    if (++frame_number_ == LOOP_FRAMES) {
        frame_number_ = 0;
        cursor_ = 0;
    }
    return true;
}

std::vector<std::uint8_t> Woman::to_rgba() const {
    std::vector<std::uint8_t> out(FRAME_SIZE * 4, 0);
    for (std::size_t i = 0; i < FRAME_SIZE; ++i)
        if (frame_[i] < palette_.size()) std::memcpy(out.data() + i * 4, palette_[frame_[i]].data(), 4);
    return out;
}

}  // namespace gw::render
