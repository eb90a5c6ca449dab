// The walking body's test kit: worlds made of the geometry kit's shapes, walk
// contexts with ladders, ledges, guide lines, water and other characters,
// root-motion tracks from animation blocks, and input scripts as tables.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "game/world/body.hpp"
#include "game/world/world.hpp"
#include "support/game/world/geometry_kit.hpp"

namespace gw::test {

// A world of one static object holding `triangles` (no cell graph).
std::unique_ptr<world::World> world_of(const Triangles& triangles);

// The nearest multiple of 1/64: collision data stores such lengths exactly
// (0.2 becomes 0.203125).
float stored_length(float metres);

// A 64 x 64 floor at height 0 around the origin, made of 4 m cells.
Triangles flat_floor();

// A ramp `angle_degrees` steep climbing toward +z from z = 2, 4 wide around x = 0.
Triangles ramp_at(float angle_degrees);

// Ladder geometry standing on `base` in the plane z = base.z (climbed from -z)
// and its walk record facing the climber.
struct KitLadder {
    Triangles triangles;
    world::Ladder record;
};
KitLadder ladder_at(Vec3 base, float height, std::uint32_t id = 1);

world::Ledge ledge_at(Vec3 centre, float half_length, float yaw, std::uint16_t kind, float tilt = 0);
HeadingSegment guide_at(Vec3 centre, float heading, float half_length);

// A track of n keys whose channels 0, 1 and 2 run linearly from 0 by the
// given step per key.
world::MotionTrack linear_track(std::uint16_t keys, Vec3 step_per_key);

// `ticks` ticks of one input.
struct ScriptRow {
    int ticks = 0;
    world::MoveInput input;
};
// Runs the rows in order; `each` (when given) sees the body after every tick.
template <class Each>
void run_script(world::Body& body, world::World& w, const world::WalkContext& context, std::span<const ScriptRow> rows,
                Each&& each) {
    for (const ScriptRow& row : rows)
        for (int t = 0; t < row.ticks; ++t) {
            body.walk(w, context, row.input);
            each(body);
        }
}

// Inputs by name.
world::MoveInput forward_input(float amount = 1.0f);
world::MoveInput no_input();

}  // namespace gw::test
