// Palette layouts for the skin palette's tests, laid out from a scene the way
// the scene's own layout is: characters (bone count + 1 rows each, root
// first), attachments (one row each), then as many level-object, world-object
// and pick-up rows as asked; colours for characters, attachments, pick-ups,
// level objects and world objects.
#pragma once

#include <gmock/gmock.h>

#include <array>
#include <bit>
#include <cstdint>

#include "scene/scene.hpp"
#include "scene/skin_palette.hpp"

namespace gw::test {

struct PaletteCounts {
    std::uint32_t objects = 0;
    std::uint32_t world_objects = 0;
    std::uint32_t pickups = 0;
};

scene::PaletteLayout layout_for(const scene::Scene& scene, const PaletteCounts& counts = {});

// A row that holds the parked matrix exactly, bit for bit.
MATCHER(IsParkedRow, "is the parked row") {
    return std::bit_cast<std::array<std::uint32_t, 16>>(arg) ==
           std::bit_cast<std::array<std::uint32_t, 16>>(scene::PARKED_ROW);
}

}  // namespace gw::test
