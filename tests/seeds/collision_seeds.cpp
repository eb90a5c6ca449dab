/*
 * Builds one collision seed for each of versions 4 and 5; the second places a vertex after a pool
 * block change.
 */
#include "seeds/seeds.hpp"
#include "support/level/collision_builder.hpp"

GW_SEEDS(collision) {
    using gw::test::CollisionBuilder;
    CollisionBuilder four(4);
    const std::uint16_t p0 = four.vertex(0, 0, 0), p1 = four.vertex(1, 0, 0), p2 = four.vertex(0, 1, 0);
    const std::uint16_t up = four.normal(0, 0, 16384, 2.0f);
    const std::uint16_t down = four.normal(0, 0, -16384, 2.0f);
    four.inner(1, 2).leaf(0, 2, 0, 0.5f, {10, 0, 0}).leaf(1, 3, 0, 1.0f);
    // The second triangle reverses the winding of the first and takes the opposite normal. The
    // third uses indices 200 and 30, though only three vertices and two normals are added.
    four.triangle(p0, p1, p2, up, 3).triangle(p0, p2, p1, down, 4).triangle(p0, p1, 200, 30, 5);

    CollisionBuilder five(5);
    five.vertex(100, 100, 100);
    five.next_pool_block();
    const std::uint16_t v = five.vertex(1, 2, 3);
    five.leaf(0, 1, 1, 1.0f, {}, 3).triangle(static_cast<std::uint16_t>(v - 32), 0, 0, 0, 9);
    return {{"version4", four.build().bytes}, {"version5", five.build().bytes}};
}
