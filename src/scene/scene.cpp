/*
 * Expands paletted texture frames to RGBA, and ends the process when a scene table, such as the
 * pose caches, is asked for an index outside it.
 */
#include "scene/scene.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fmt/core.h>

namespace gw::scene {

std::size_t checked_index(std::size_t index, std::size_t size, const char* list) {
    if (index < size) return index;
    fmt::print(stderr, "scene: index {} outside the {} ({} entries)\n", index, list, size);
    // abort need not flush open streams, so the message is pushed out first.
    std::fflush(stderr);
    std::abort();
}

DecodedTexture decode_texture(std::uint64_t archive, const Texture& texture) {
    // One 32-bit colour per possible index: an index past the palette reads
    // as (0, 0, 0, 0), as do the texels past the data (the list starts zeroed).
    std::array<std::uint32_t, 256> colours{};
    const std::vector<Rgba8> palette = expand_palette(texture.palette);
    for (std::size_t i = 0; i < std::min(palette.size(), colours.size()); ++i)
        colours[i] = std::bit_cast<std::uint32_t>(palette[i]);
    const std::size_t texels = std::size_t{texture.width} * texture.height;
    // A frame count of 0 decodes as one frame, which also keeps count - 1 below from wrapping.
    const std::size_t count = texture.frames == 0 ? 1 : texture.frames;
    const auto frame = [&](std::size_t k) {
        std::vector<std::uint8_t> out(texels * 4);
        const std::size_t first = k * texels;
        // Testing first before subtracting keeps the unsigned difference from wrapping. With 4
        // texels per frame and 10 bytes of data, frame 2 starts at 8 and copies 2 texels; frame 3
        // copies none.
        const std::size_t present = first < texture.pixels.size() ? std::min(texels, texture.pixels.size() - first) : 0;
        const std::uint8_t* in = texture.pixels.data() + (present != 0 ? first : 0);
        std::uint8_t* to = out.data();
        for (std::size_t t = 0; t < present; ++t) std::memcpy(to + t * 4, &colours[in[t]], 4);
        return out;
    };
    DecodedTexture out;
    out.pixels = frame(0);
    out.frames.reserve(count - 1);
    for (std::size_t k = 1; k < count; ++k) out.frames.push_back(frame(k));
    out.archive = archive;
    out.index = static_cast<std::uint32_t>(texture.index);
    out.width = texture.width;
    out.height = texture.height;
    // Whole division: rate 25 gives 2 ticks, 59 gives 1. Rate 0 never reaches the division.
    out.ticks_per_frame = texture.rate >= 1 && texture.rate <= 59 ? 60u / texture.rate : 1u;
    return out;
}

// Const covers only the pointer, so callers get a mutable cache. A moved-from object holds no
// caches and must not be asked.
PoseCache& PoseCaches::slot(std::size_t k) const {
    return (*caches_)[checked_index(k, POSE_CACHE_COUNT, "pose caches")];
}

Scene::Scene() = default;
Scene::Scene(Scene&&) noexcept = default;
Scene& Scene::operator=(Scene&&) noexcept = default;
Scene::~Scene() = default;

}  // namespace gw::scene
