#include "render/woman.hpp"

#include <algorithm>
#include <cstring>

namespace gw::render {
namespace {

// Past the largest source position a frame starts at: (63 · 256) + 128.
constexpr std::size_t SOURCE_START_LIMIT = 64 * 256 + 128;

// A run costs about a branch misprediction whenever its length decides how
// much to write, and runs are short (tens of bytes): so every run writes at
// least one whole block and the length only says where the next run starts.
void copy_blocks(std::uint8_t* to, const std::uint8_t* from, std::size_t n) {
    std::size_t k = 0;
    do {
        std::memcpy(to + k, from + k, Woman::BLOCK);
        k += Woman::BLOCK;
    } while (k < n);
}

void zero_blocks(std::uint8_t* to, std::size_t n) {
    std::size_t k = 0;
    do {
        std::memset(to + k, 0, Woman::BLOCK);
        k += Woman::BLOCK;
    } while (k < n);
}

}  // namespace

Woman Woman::create(std::vector<std::uint8_t> rle, std::vector<std::uint8_t> pixels,
                    std::vector<std::array<std::uint8_t, 4>> palette) {
    Woman woman;
    woman.rle_ = std::move(rle);
    woman.pixels_ = std::move(pixels);
    woman.pixels_.resize(std::max(woman.pixels_.size(), SOURCE_START_LIMIT + FRAME_STRIDE), 0);
    woman.palette_ = std::move(palette);
    return woman;
}

bool Woman::step() {
    if (--steps_to_decode_ > 0) return false;
    steps_to_decode_ = 2;
    const std::size_t back = 1 - front_;
    decode_into(frames_.data() + back * FRAME_STRIDE, frames_.data() + front_ * FRAME_STRIDE);
    front_ = back;
    if (++frame_number_ == LOOP_FRAMES) {
        frame_number_ = 0;
        cursor_ = 0;
    }
    return true;
}

void Woman::decode_into(std::uint8_t* out, const std::uint8_t* shown) {
    // Every byte written also advances the source, so frame position p always
    // takes the source byte under it: `source[p]`.
    const std::uint8_t* source =
        pixels_.data() + std::size_t{frame_number_ % 64} * 256 - frame_number_ % 128 + 128;
    const std::uint8_t* code = rle_.data();
    const std::size_t size = rle_.size();
    // The cursor keeps counting past the end (a stream of zeros reads on), so
    // only the read is guarded.
    std::size_t cursor = cursor_;
    const auto next = [&]() -> std::size_t {
        const std::size_t byte = cursor < size ? code[cursor] : 0;
        ++cursor;
        return byte;
    };
    std::size_t at = 0;
    const auto copy = [&](std::size_t length) {
        copy_blocks(out + at, source + at, length);
        at = std::min(at + length, FRAME_SIZE);
    };
    const auto gap = [&](std::size_t length) {
        zero_blocks(out + at, length);
        at = std::min(at + length, FRAME_SIZE);
    };
    // Runs alternate, a zero run first; the run limit ends a stream that never
    // fills the frame (all zero counts).
    for (std::uint32_t runs = 0; at < FRAME_SIZE && runs < MAX_RUNS; runs += 2) {
        std::size_t count = next() << 8;
        count |= next();
        if (count <= BLOCK) gap(count);
        else {
            std::memset(out + at, 0, std::min(count, FRAME_SIZE - at));
            at = std::min(at + count, FRAME_SIZE);
        }
        if (at == FRAME_SIZE || runs + 1 >= MAX_RUNS) break;

        // A copy group: sub-runs alternate copy and gap, a copy first. Once
        // the frame is full its remaining lengths are only read past.
        std::size_t group = next() << 8;
        group |= next();
        if (cursor <= size && group <= size - cursor) {
            const std::uint8_t* lengths = code + cursor;
            cursor += group;
            std::size_t i = 0;
            for (; i + 1 < group && at < FRAME_SIZE; i += 2) {
                copy(lengths[i]);
                gap(lengths[i + 1]);
            }
            if (i < group && at < FRAME_SIZE) copy(lengths[i]);
        } else {
            for (std::size_t i = 0; i < group; ++i) {
                const std::size_t length = next();
                if (at == FRAME_SIZE) continue;
                if (i % 2 == 0) copy(length);
                else gap(length);
            }
        }
    }
    // A frame the run limit ended early keeps what was shown past its end
    // (the last block may have spilled over it).
    if (at < FRAME_SIZE) std::memcpy(out + at, shown + at, FRAME_SIZE - at);
    cursor_ = cursor;
}

std::vector<std::uint8_t> Woman::to_rgba() const {
    const std::span<const std::uint8_t> pixels = frame();
    std::vector<std::uint8_t> out(FRAME_SIZE * 4, 0);
    for (std::size_t i = 0; i < FRAME_SIZE; ++i)
        if (pixels[i] < palette_.size()) std::memcpy(out.data() + i * 4, palette_[pixels[i]].data(), 4);
    return out;
}

}  // namespace gw::render
