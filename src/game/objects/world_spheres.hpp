// Lists of five placement kinds over every part of a level, each placement
// finding its entity in its own part: four kinds of world spheres and the
// world blocks with their placed collision triangles. Sim creation turns them
// into the records it keeps; the lists themselves are not kept.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/console_math.hpp"
#include "formats/level/level.hpp"

namespace gw::objects {

// Kind 0x3E.
struct WorldSphereA {
    Vec3 centre;
    Vec3 position;
    float radius = 0.0f;
    float heading = 0.0f;
    float tilt = 0.0f;  // the negated third rotation angle
    std::uint16_t tag1 = 0;
    std::uint16_t tag0 = 0;
    std::int16_t tag2 = 0;
    std::int16_t tag3 = 0;
};

// Kind 0xFA.
struct WorldSphereB {
    Vec3 position;
    Vec3 centre;
    float radius = 0.0f;
    std::int16_t tag1 = 0;
    std::int16_t tag2 = 0;
    std::uint8_t tag0 = 0;
    bool no_tag1 = false;  // the low 16 bits of tag 1 are 0
    std::uint8_t zero = 0;
};

// Kind 0x33.
struct WorldSphereC {
    Vec3 position;
    Vec3 centre;
    float radius = 0.0f;
    std::uint32_t tag0 = 0, tag1 = 0, tag3 = 0, tag4 = 0, tag2 = 0;
};

// Kind 0x3F; made also without an entity.
struct WorldSphereD {
    std::uint32_t entity = 0;  // the placement's entity index
    Vec3 centre;
    float heading = 0.0f;
    float radius = 0.0f;
    std::int16_t tag3 = 0;
};

// Kind 0x22: a block the player cannot pass, with its collision triangles placed.
struct WorldBlock {
    std::vector<std::array<Vec3, 3>> triangles;
    std::optional<std::uint32_t> cell;  // set by sim creation
    float half_x = 0.0f;
    float half_z = 0.0f;
    float bottom = 0.0f;
    float top = 0.0f;
    Vec3 centre;
    float radius = 0.0f;
    float heading = 0.0f;
    std::int16_t tag1 = 0;
};

// A kind-0x22 block is how the level places a wire. Its two end points: the
// centre plus and minus the block's longer horizontal half extent, turned by
// its heading as its triangles are (x along the heading's cosine).
std::array<Vec3, 2> wire_end_points(const WorldBlock& block);

std::vector<WorldSphereA> build_world_spheres_a(const Level& level);
std::vector<WorldSphereB> build_world_spheres_b(const Level& level);
std::vector<WorldSphereC> build_world_spheres_c(const Level& level, std::uint32_t difficulty);
std::vector<WorldSphereD> build_world_spheres_d(const Level& level);
std::vector<WorldBlock> build_world_blocks(const Level& level);
std::optional<WorldBlock> world_block_from_placement(const Placement& placement, const LevelEntity* entity);

// Whether a kind-0x33 placement with difficulty tag `tag` is kept at difficulty `d`.
bool sphere_c_allows(std::uint32_t tag, std::uint32_t d);

}  // namespace gw::objects
