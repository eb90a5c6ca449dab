#include "scene/scene.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

namespace gw::scene {

std::size_t checked_index(std::size_t index, std::size_t size, const char* list) {
    if (index < size) return index;
    fmt::print(stderr, "scene: index {} outside the {} ({} entries)\n", index, list, size);
    std::fflush(stderr);
    std::abort();
}

DecodedTexture decode_texture(std::uint64_t archive, const Texture& texture) {
    const std::vector<Rgba8> palette = expand_palette(texture.palette);
    const std::size_t texels = std::size_t{texture.width} * texture.height;
    const std::size_t count = texture.frames == 0 ? 1 : texture.frames;
    const auto frame = [&](std::size_t k) {
        std::vector<std::uint8_t> out(texels * 4);
        const std::size_t first = k * texels;
        for (std::size_t t = 0; t < texels; ++t) {
            const std::size_t at = first + t;
            if (at >= texture.pixels.size() || texture.pixels[at] >= palette.size()) continue;  // stays (0, 0, 0, 0)
            const Rgba8& c = palette[texture.pixels[at]];
            std::copy(c.begin(), c.end(), out.begin() + static_cast<std::ptrdiff_t>(t * 4));
        }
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
    out.ticks_per_frame = texture.rate >= 1 && texture.rate <= 59 ? 60u / texture.rate : 1u;
    return out;
}

PoseCache& PoseCaches::slot(std::size_t k) const {
    return (*caches_)[checked_index(k, POSE_CACHE_COUNT, "pose caches")];
}

}  // namespace gw::scene
