// The level's environment: the flight paths of its kind-0x2F placements, which
// the helicopters fly, and the weather, a cloud of particles kept in a 30-unit
// cube that follows the viewer and falls (or rises) inside the level's
// precipitation boxes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/console_math.hpp"
#include "core/rng.hpp"
#include "formats/level/level.hpp"
#include "game/objects/key_path.hpp"
#include "game/objects/props.hpp"  // Box

namespace gw::objects {

struct EnvPath {
    std::optional<KeyPath> keys;  // none when the placement has no path
    std::uint64_t placement = 0;
    float speed = 0.0f;           // keys per tick
    std::uint16_t last_key = 0;   // key count - 1, wrapping: the helicopters' "key count"
    std::uint16_t tag1 = 0;       // the helicopters' path group
    std::uint16_t start_key = 0;  // at most last_key
    std::uint16_t tag2 = 0;       // order within the group
    std::uint16_t tag0 = 0;       // type; 2 = exit path

    static constexpr std::uint16_t EXIT_PATH = 2;
};

struct EnvObjects {
    std::vector<EnvPath> paths;

    static EnvObjects build(std::span<const Placement> placements,
                            std::span<const std::vector<std::uint8_t>> key_path_blocks);
};

// Keys per tick of a path with `key_count` keys that takes `rate` frames per
// key-path run. A rate of 0 gives 0 rather than an infinite or undefined speed.
float env_path_speed(std::uint16_t key_count, std::uint32_t rate);

struct ClippedBox {
    Box box;
    std::uint8_t overlaps = 0;  // clipped x and z ranges both non-empty
    bool operator==(const ClippedBox&) const = default;
};

// Every box clipped to the cube of half-size 15 around c. The y range is not
// tested: a box far above c still overlaps when it does in x and z.
std::vector<ClippedBox> clip_boxes_to_cube(std::span<const Box> boxes, Vec3 c);
void clip_boxes_to_cube(std::span<const Box> boxes, Vec3 c, std::vector<ClippedBox>& out);

struct WeatherParticle {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float limit = 0.0f;  // the height at which it ends
    bool operator==(const WeatherParticle&) const = default;
};

enum class WeatherMode : std::uint8_t { Falling = 0, Dust = 1, Rising = 2 };

struct Weather {
    static constexpr std::size_t VELOCITY_SLOTS = 32;
    static constexpr std::size_t RESPAWNS_PER_STEP = 21;
    static constexpr float HALF_SIZE = 15.0f;
    static constexpr float DEAD_HEIGHT = -1024.0f;

    std::vector<WeatherParticle> particles;
    std::vector<std::uint8_t> alive;  // 1: live
    std::vector<Box> boxes;
    std::vector<ClippedBox> near_boxes;  // rebuilt every step
    std::array<Vec3, VELOCITY_SLOTS> velocities{};
    float wind_x = 0.0f, wind_z = 0.0f;
    float lift = 0.0f;
    Vec3 centre;
    std::uint8_t reset = 0;
    std::uint8_t mode = 0;  // 1 dust (wind alone), 2 rising, any other falling
    // The velocities drawn when the weather was made; `velocities` adds the wind.
    std::array<Vec3, VELOCITY_SLOTS> base_velocities{};

    // A fresh weather of `mode` for the level: 32 base velocities drawn from
    // the weather generator and every particle dead at height -1024.
    static Weather create(std::uint8_t mode, std::uint32_t level_id, std::vector<Box> boxes, Rng& rng);
    static std::size_t particle_count(std::uint8_t mode, std::uint32_t level_id);

    void step(Rng& rng, Vec3 viewer, float heading);
};

// The weather a level asks for: `create`'s 96 draws on `rng` (the weather's own
// generator, never the level's), particles parked at (0, 0, -1024), dust
// sinking by 0.5 a tick and a scatter on the first step on the levels that
// start inside their weather.
Weather env_particles_new(std::uint8_t mode, std::vector<Box> boxes, std::uint32_t level_id, Rng& rng);

}  // namespace gw::objects
