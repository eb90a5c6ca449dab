/*
 * Builds a small level in memory from a PoolSpec and fills in contacts by hand. pool_archive
 * writes a fixed set of models and then the placements, as bytes; pool_level runs those bytes
 * through the level reader, so tests work on a parsed level. Models and placements are addressed
 * by position, which makes the order of the calls part of the contract with the header's
 * constants.
 */
#include "support/game/world/pool_kit.hpp"

#include <cstdlib>

#include "support/level/level_archive.hpp"

namespace gw::test {

namespace {

// The centre is the midpoint of the box, (35, 5, 5) for the deep volume. The radius is stored as
// given and not derived from the box.
EntitySpec box_model(std::array<float, 3> min, std::array<float, 3> max, float radius, const char* name) {
    EntitySpec e;
    e.box_min = min;
    e.box_max = max;
    e.bounds_centre = {(min[0] + max[0]) * 0.5f, (min[1] + max[1]) * 0.5f, (min[2] + max[2]) * 0.5f};
    e.bounds_radius = radius;
    e.name = name;
    return e;
}

}  // namespace

std::vector<std::uint8_t> pool_archive(const PoolSpec& spec) {
    LevelChainBuilder chain;
    // The order of these calls must match the indexes in pool_model; a new model belongs at the
    // end.
    chain.model(box_model({0, 0, 0}, {20, 4, 20}, 14.0f, "pool"), visual_only());
    chain.model(box_model({30, 0, 0}, {40, 10, 10}, 8.0f, "deep"), visual_only());
    chain.model(box_model({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 0.87f, "crate"), visual_only());
    chain.model(box_model({0, 0, 0}, {0, 0, 0}, 0.0f, "flat"), visual_only());
    chain.model(box_model({-0.2f, -1.0f, -0.2f}, {0.2f, 1.0f, 0.2f}, 1.05f, "pole"), visual_only());
    std::vector<PlacementSpec> placements;
    // The two volumes come first, so they keep placements 0 and 1 whatever the spec asks for.
    placements.push_back(place_index(0xC023, pool_model::POOL));
    placements.push_back(place_index(0xC047, pool_model::DEEP));
    if (spec.with_current) {
        // Angle b = 1.5 about y points the flow mostly along +x.
        PlacementSpec current = place_index(0xDF, pool_model::POOL, {10, 2, 10}, {{3, spec.current_param}});
        current.angles = {0.0f, 1.5f, 0.0f};
        placements.push_back(current);
    }
    // Bodies follow in spec order: body k becomes placement 3 + k with the current and 2 + k
    // without it.
    for (const PoolBody& body : spec.bodies) {
        PlacementSpec p = place_index(0xD8, body.model, body.position, body.params);
        p.angles = body.angles;
        placements.push_back(p);
    }
    chain.placements(placements);
    return LevelArchiveBuilder{}.chain("pools", 1, chain).build().bytes;
}

Level pool_level(const PoolSpec& spec) {
    auto level = Level::parse(pool_archive(spec));
    if (!level) std::abort();  // the builder writes only what the reader accepts
    return std::move(*level);
}

// with_current keeps its default, so the three bodies are placements 3, 4 and 5.
PoolSpec three_body_pools() {
    PoolSpec spec;
    spec.bodies.push_back({pool_model::CRATE, {4, 3.5f, 6}, {}, {}});
    spec.bodies.push_back({pool_model::POLE, {12, 2, 9}, {{2, 2}, {4, 77}}, {0.2f, 0, 0.1f}});
    spec.bodies.push_back({pool_model::CRATE, {35, 3, 5}, {{0, 6}, {3, 0x1FF}}, {}});
    return spec;
}

// The normal is the push direction reversed, and `end` equals `point`, so the contact has no
// extent. The direction is copied without being normalised.
world::BodyContact push_contact(float magnitude, Vec3 direction, Vec3 point) {
    world::BodyContact c;
    c.magnitude = magnitude;
    c.normal = {-direction.x, -direction.y, -direction.z};
    c.direction = direction;
    c.point = point;
    c.end = point;
    c.type = world::CONTACT_PUSH;
    return c;
}

// Magnitude and direction keep BodyContact's defaults.
world::BodyContact touch_contact(std::uint8_t type, Vec3 normal, Vec3 point) {
    world::BodyContact c;
    c.normal = normal;
    c.point = point;
    c.end = point;
    c.type = type;
    return c;
}

// Here `point` and `end` may differ, and the normal is fixed straight up.
world::BodyContact separation_contact(Vec3 point, Vec3 end, std::uint8_t type) {
    world::BodyContact c;
    c.normal = {0, 1, 0};
    c.point = point;
    c.end = end;
    c.type = type;
    return c;
}

}  // namespace gw::test
