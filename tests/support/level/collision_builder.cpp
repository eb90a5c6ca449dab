/*
 * Gathers a pool of 16-bit values, nodes and triangles with materials, which build() writes in
 * that order behind a header, reporting where each section starts. The header counts the pool in
 * blocks of 32 values, hence the zero padding.
 */
#include "support/level/collision_builder.hpp"

#include <bit>
#include <stdexcept>

#include "support/le_writer.hpp"

namespace gw::test {

// The result counts 16-bit values, not vertices: in an empty pool the first vertex gives 0, the
// second 3.
std::uint16_t CollisionBuilder::vertex(std::int16_t x, std::int16_t y, std::int16_t z) {
    const auto at = static_cast<std::uint16_t>(pool_.size());
    for (std::int16_t v : {x, y, z}) pool_.push_back(static_cast<std::uint16_t>(v));
    return at;
}

// Takes five pool values: x, y, z, then the plane's float bits, low half first so that the bytes
// form a little-endian float.
std::uint16_t CollisionBuilder::normal(std::int16_t x, std::int16_t y, std::int16_t z, float plane) {
    const std::uint16_t at = vertex(x, y, z);
    const auto bits = std::bit_cast<std::uint32_t>(plane);
    pool_.push_back(static_cast<std::uint16_t>(bits));
    pool_.push_back(static_cast<std::uint16_t>(bits >> 16));
    return at;
}

CollisionBuilder& CollisionBuilder::next_pool_block() {
    while (pool_.size() % 32 != 0) pool_.push_back(0);
    return *this;
}

CollisionBuilder& CollisionBuilder::leaf(std::uint16_t first, std::uint16_t end, std::uint16_t block, float scale,
                                         std::array<float, 3> offset, std::uint16_t a) {
    nodes_.push_back(Node{true, a, 0, first, end, block, scale, offset});
    return *this;
}

CollisionBuilder& CollisionBuilder::inner(std::uint16_t a, std::uint16_t b) {
    nodes_.push_back(Node{false, a, b, 0, 0, 0, 0.0f, {}});
    return *this;
}

CollisionBuilder& CollisionBuilder::triangle(std::uint16_t i0, std::uint16_t i1, std::uint16_t i2, std::uint16_t n,
                                             std::uint8_t material) {
    // Both vectors grow together, so entry k of each belongs to the same triangle.
    triangles_.push_back({i0, i1, i2, n});
    materials_.push_back(material);
    return *this;
}

BuiltCollision CollisionBuilder::build() const {
    std::vector<std::uint16_t> pool = pool_;
    while (pool.size() % 32 != 0) pool.push_back(0);
    if (pool.size() / 32 > 0xFFFF || nodes_.size() > 0xFFFF || triangles_.size() > 0xFFFF)
        throw std::invalid_argument("collision counts are 16-bit");
    LeWriter w;
    w.u32(version_)
        .u16(static_cast<std::uint16_t>(nodes_.size()))
        .u16(static_cast<std::uint16_t>(triangles_.size()))
        .u16(static_cast<std::uint16_t>(pool.size() / 32));
    // The fields above take 10 bytes, so the pool starts at 28 in version 5 and at 12 otherwise.
    w.zeros(version_ == 5 ? 18 : 2);
    BuiltCollision out;
    out.pool_at = w.size();
    for (std::uint16_t v : pool) w.u16(v);
    out.nodes_at = w.size();
    // Each node takes 48 bytes. Bit 15 of the first 16-bit field marks a leaf, so a = 3 becomes
    // 0x8003; inner nodes put 0xEEEE in the end and block slots.
    for (const Node& n : nodes_) {
        // Boxes hold recognisable values; nothing reads them but the parse.
        w.f32(-1).f32(-2).f32(-3).u16(static_cast<std::uint16_t>(n.leaf ? (n.a | 0x8000) : n.a)).u16(n.leaf ? n.first : n.b);
        w.f32(1).f32(2).f32(3).u16(n.leaf ? n.end : 0xEEEE).u16(n.leaf ? n.block : 0xEEEE);
        w.f32(n.offset[0]).f32(n.offset[1]).f32(n.offset[2]).f32(n.scale);
    }
    out.triangles_at = w.size();
    for (const auto& t : triangles_)
        for (std::uint16_t v : t) w.u16(v);
    out.materials_at = w.size();
    w.raw(materials_);
    out.bytes = std::move(w.bytes);
    return out;
}

}  // namespace gw::test
