// Ground for footstep tests: a level floor made of strips along x, each of
// its own material, and the surface rows that give those materials their
// footstep and landing sounds and their two footprints.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "game/tick/tick.hpp"
#include "game/world/world.hpp"
#include "support/game/world/geometry_kit.hpp"
#include "support/game/world/world_fixture.hpp"

namespace gw::test {

// One strip of floor from x = `from` to x = `to`, 200 deep around z = 0.
struct FloorStrip {
    float from = 0.0f;
    float to = 0.0f;
    std::uint8_t material = material::PLAIN;
};

inline std::unique_ptr<world::World> striped_floor(const std::vector<FloorStrip>& strips, float height = 0.0f) {
    LevelFixture f;
    f.add_part(1, "main");
    Triangles floor;
    for (const FloorStrip& s : strips)
        append(floor, quad({s.from, height, -100}, {s.from, height, 100}, {s.to, height, 100}, {s.to, height, -100},
                           s.material));
    f.add_placed(0, f.add_object(0, MapObject{"FLOOR", 1, 0, floor}), 0x8001, identity_transform());
    auto built = world::World::build(f.level(), f.instances(), std::nullopt);
    if (!built) throw std::runtime_error("the striped floor did not build: " + built.error().message());
    return std::move(*built);
}

// A surface row with a footstep sound, two footprints and a landing sound;
// 0xFFFF leaves a sound out.
inline ai::SurfaceRow ground_row(std::uint16_t step_sound, std::uint32_t first_print, std::uint32_t second_print,
                                 std::uint16_t landing_sound) {
    ai::SurfaceRow r;
    r.impact_sound = step_sound;
    r.effect_a = first_print;
    r.effect_b = second_print;
    r.landing_sound = landing_sound;
    return r;
}

}  // namespace gw::test
