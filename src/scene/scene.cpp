#include "scene/scene.hpp"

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

PoseCache& PoseCaches::slot(std::size_t k) const {
    return (*caches_)[checked_index(k, POSE_CACHE_COUNT, "pose caches")];
}

}  // namespace gw::scene
