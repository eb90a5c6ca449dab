// The animated picture's decoder over any coded stream: the input is the
// stream, and its first bytes also choose how many source pixels there are
// and how many steps run (a few dozen reach every decode path; a thousand
// would leave the fuzzer a handful of inputs a run).
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/woman.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> rle(data, data + size);
    const std::size_t pixel_count = size >= 2 ? (std::size_t{data[0]} << 8 | data[1]) : 0;
    std::vector<std::uint8_t> pixels(pixel_count);
    for (std::size_t i = 0; i < pixel_count; ++i) pixels[i] = static_cast<std::uint8_t>(i);
    std::vector<std::array<std::uint8_t, 4>> palette(size % 300);
    gw::render::Woman woman = gw::render::Woman::create(std::move(rle), std::move(pixels), std::move(palette));
    const int steps = size >= 3 ? 1 + data[2] % 48 : 1;
    for (int i = 0; i < steps; ++i) woman.step();
    if (woman.to_rgba().size() != 65536) __builtin_trap();
    return 0;
}
