/*
 * Builds the worlds, walk records, tracks and inputs that the body tests share. Shape helpers
 * return plain triangles, which a test may append to one another and pass to world_of for a
 * finished world. Ladders, ledges and guide lines are separate records that go into the walk
 * context, so a test has to keep them in line with the geometry itself.
 */
#include "game/world/body_kit.hpp"

#include <cmath>

#include "formats/model/anim.hpp"
#include "game/world/world_inputs.hpp"
#include "support/game/world/world_fixture.hpp"
#include "support/model/anim_builder.hpp"

namespace gw::test {

std::unique_ptr<world::World> world_of(const Triangles& triangles) {
    LevelFixture f;
    f.add_part(1, "main");
    const EntityRef object = f.add_object(0, {"shape", 1, 0, triangles});
    // The identity transform keeps the triangles' coordinates as world coordinates, so tests can
    // state positions directly.
    f.add_placed(0, object, 0x8001, identity_transform());
    return built_world(f.level(), f.instances());
}

// For example 0.3 * 64 = 19.2 rounds to 19, giving 0.296875.
float stored_length(float metres) { return std::round(metres * 64.0f) / 64.0f; }

Triangles flat_floor() { return floor_grid({-32, 0, -32}, 16, 16, 4); }

// At 40 degrees the rise is 8 * 0.8391 = 6.7128, stored as 1718 / 256 = 6.7109375.
Triangles ramp_at(float angle_degrees) {
    const float length = 8.0f;
    // Collision data holds multiples of a power of two exactly: the rise is
    // rounded to 1/256, which moves the angle by less than 0.01 degrees.
    const float rise = std::round(length * std::tan(angle_degrees * 3.14159265f / 180.0f) * 256.0f) / 256.0f;
    return ramp({-2, 0, 2}, 4, length, rise);
}

KitLadder ladder_at(Vec3 base, float height, std::uint32_t id) {
    KitLadder l;
    l.triangles = ladder(base, height, 0.5f, 0.25f);
    world::Ladder& r = l.record;
    // The record carries its own copy of the triangles, so changing one set later leaves the other
    // as it was.
    for (const KitTriangle& t : l.triangles) r.triangles.push_back({t.corners[0], t.corners[1], t.corners[2]});
    r.id = id;
    r.half_x = 0.3125f;
    r.half_z = 0.0625f;
    r.bottom = base.y;
    r.top = base.y + height;
    r.centre = {base.x, base.y + height * 0.5f, base.z};
    r.half_height = height * 0.5f;
    r.heading = SIN_PI;  // faces -z, toward the climber
    return l;
}

world::Ledge ledge_at(Vec3 centre, float half_length, float yaw, std::uint16_t kind, float tilt) {
    // Filled by position: the record has tilt before kind, while the parameters have it last so
    // that it can default.
    return {centre, half_length, yaw, tilt, kind};
}

HeadingSegment guide_at(Vec3 centre, float heading, float half_length) {
    HeadingSegment g;
    g.centre = centre;
    g.heading = heading;
    g.half_length = half_length;
    return g;
}

world::MotionTrack linear_track(std::uint16_t keys, Vec3 step) {
    AnimBlockSpec layout;
    layout.frame_count = keys;
    // Each axis becomes one channel with a single segment over all keys, in x, y, z order. With 9
    // keys and a y step of 0.0625, channel 1 reaches 0.5 at the last key.
    for (const float s : {step.x, step.y, step.z}) {
        AnimSegmentSpec seg;
        seg.frames = keys;
        seg.coefficients[0] = 0.0f;
        seg.coefficients[1] = s;
        layout.channels.push_back({{seg}, {}});
    }
    const std::vector<std::uint8_t> bytes = anim_entry(layout);
    const auto block = parse_anim_channels(bytes);
    return world::MotionTrack::from_level(*block);
}

world::MoveInput forward_input(float amount) {
    world::MoveInput in;
    in.forward = amount;
    return in;
}

world::MoveInput no_input() { return {}; }

}  // namespace gw::test
