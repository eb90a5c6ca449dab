// Writes collision data payloads (version 4 or 5): value pool, nodes,
// triangles and materials. No tool outside this project reads them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace gw::test {

struct BuiltCollision {
    std::vector<std::uint8_t> bytes;
    std::size_t pool_at = 0, nodes_at = 0, triangles_at = 0, materials_at = 0;
};

class CollisionBuilder {
public:
    explicit CollisionBuilder(std::uint32_t version = 4) : version_(version) {}

    // Appends to the pool and returns the index of the first value added.
    std::uint16_t vertex(std::int16_t x, std::int16_t y, std::int16_t z);
    // Three normal values (2^-14 units) then the plane value's two halves.
    std::uint16_t normal(std::int16_t x, std::int16_t y, std::int16_t z, float plane);
    // Pads the pool with zeros up to the next multiple of 32 values.
    CollisionBuilder& next_pool_block();

    CollisionBuilder& leaf(std::uint16_t first, std::uint16_t end, std::uint16_t block = 0, float scale = 1.0f,
                           std::array<float, 3> offset = {}, std::uint16_t a = 0);
    CollisionBuilder& inner(std::uint16_t a, std::uint16_t b);
    CollisionBuilder& triangle(std::uint16_t i0, std::uint16_t i1, std::uint16_t i2, std::uint16_t n,
                               std::uint8_t material = 0);
    BuiltCollision build() const;

private:
    struct Node {
        bool leaf;
        std::uint16_t a, b, first, end, block;
        float scale;
        std::array<float, 3> offset;
    };
    std::uint32_t version_;
    std::vector<std::uint16_t> pool_;
    std::vector<Node> nodes_;
    std::vector<std::array<std::uint16_t, 4>> triangles_;
    std::vector<std::uint8_t> materials_;
};

}  // namespace gw::test
