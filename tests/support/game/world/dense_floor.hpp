// A floor of 100k triangles for the benchmarks that probe the ground: a 224
// by 224 grid of quads, 0.25 apart, in four objects (one object's collision
// data holds at most 65535 triangles).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "game/world/world.hpp"
#include "support/game/world/geometry_kit.hpp"
#include "support/game/world/world_fixture.hpp"

namespace gw::test {

inline std::unique_ptr<world::World> dense_floor_world(std::uint8_t floor_material = material::PLAIN) {
    LevelFixture f;
    f.add_part(1, "main");
    constexpr int N = 224;
    constexpr int STRIPS = 4;
    for (int strip = 0; strip < STRIPS; ++strip) {
        Triangles floor;
        for (int i = strip * N / STRIPS; i < (strip + 1) * N / STRIPS; ++i)
            for (int k = 0; k < N; ++k) {
                const float x = static_cast<float>(i) * 0.25f - 28.0f, z = static_cast<float>(k) * 0.25f - 28.0f;
                append(floor, quad({x, 0, z}, {x, 0, z + 0.25f}, {x + 0.25f, 0, z + 0.25f}, {x + 0.25f, 0, z},
                                   floor_material));
            }
        const std::string name = "FLOOR" + std::to_string(strip);
        f.add_placed(0, f.add_object(0, MapObject{name, 1 + strip, 0, floor}), 0x8001, identity_transform());
    }
    auto built = world::World::build(f.level(), f.instances(), std::nullopt);
    if (!built) throw std::runtime_error("the dense level did not build");
    return std::move(*built);
}

}  // namespace gw::test
