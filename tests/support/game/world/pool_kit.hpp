// Pools for floating bodies: a level archive with liquid volumes (kind words
// 0xC023 and 0xC047), a current (kind 0xDF) and bodies (kind 0xD8) with their
// parameters, and the contacts the combat code queues on bodies.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/console_math.hpp"
#include "formats/level/level.hpp"
#include "game/world/rigid_bodies.hpp"

namespace gw::test {

// The models of the pool level, by their index in the primary part.
namespace pool_model {
inline constexpr std::uint16_t POOL = 0;   // box (0, 0, 0)-(20, 4, 20), radius 14
inline constexpr std::uint16_t DEEP = 1;   // box (30, 0, 0)-(40, 10, 10), radius 8
inline constexpr std::uint16_t CRATE = 2;  // unit cube about its centre, radius 0.87
inline constexpr std::uint16_t FLAT = 3;   // a box of zero size
inline constexpr std::uint16_t POLE = 4;   // 0.4 x 2 x 0.4 about its centre, radius 1.05
}  // namespace pool_model

struct PoolBody {
    std::uint16_t model = pool_model::CRATE;
    std::array<float, 3> position{};
    std::vector<std::pair<std::uint32_t, std::uint32_t>> params{};  // tags 0 mass, 2 shape, 3, 4 impact
    std::array<float, 3> angles{};
};

struct PoolSpec {
    bool with_current = true;          // a current in the pool flowing toward +x
    std::uint32_t current_param = 20;  // tag 3 of the current: strength 2.0
    std::vector<PoolBody> bodies{};
};

// A primary chain with the pool (placement 0), the deep volume (placement 1),
// the current (placement 2, when asked for) and the bodies after them.
std::vector<std::uint8_t> pool_archive(const PoolSpec& spec);
Level pool_level(const PoolSpec& spec);

// Three bodies: a crate floating in the pool (no parameters), a pole of shape
// 2 in the pool and a heavy crate (mass 6, shape 0) sunk in the deep volume.
PoolSpec three_body_pools();

// Contacts as the combat code queues them.
world::BodyContact push_contact(float magnitude, Vec3 direction, Vec3 point);  // type 5
world::BodyContact touch_contact(std::uint8_t type, Vec3 normal, Vec3 point);  // types 3 and 26
world::BodyContact separation_contact(Vec3 point, Vec3 end, std::uint8_t type = 7);

}  // namespace gw::test
