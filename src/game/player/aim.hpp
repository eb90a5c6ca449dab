// The player's aim: the first solid thing along the aim line (level,
// scripted actors, wires, doors, guards' bodies) and the aim assist that bends
// the view toward the nearest suitable target in a cone.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "core/console_math.hpp"
#include "game/tick/tick.hpp"
#include "game/world/geometry.hpp"

namespace gw::script {

inline constexpr std::uint64_t AIM_DEVICE_TARGET = 0x100000;

// A contact at t replaces the best one when t > 0.0001, t <= 1 and t < best.
bool accept_contact(float t, float best);

// The slab test of the segment a -> a + dir over t in [0, 1] against an
// axis-aligned box; the entry fraction (0 when it starts inside).
std::optional<float> segment_box_fraction(Vec3 a, Vec3 dir, Vec3 low, Vec3 high);
// The same against an oriented body box (axes need not be unit length).
std::optional<float> segment_body_box_fraction(Vec3 a, Vec3 dir, const ai::BodyBox& box);

// The nearest contact of the segment with the placed triangles: none when
// there is none, or when the nearest triangle's material is 64 or more, or 16
// while the line sees through.
std::optional<float> segment_hits_mesh(const Mat4& m, std::span<const world::Triangle> triangles,
                                       std::optional<std::span<const std::uint8_t>> materials, bool see_through,
                                       Vec3 start, Vec3 end);

float trace_segment(const ai::Drones& d, const ai::TickRefs& refs, Vec3 start, Vec3 end, bool see_through);
Vec3 aim_point(const ai::Drones& d, const ai::TickRefs& refs, Vec3 start, Vec3 end, bool see_through);

// The assisted view direction; keeps the lock and the halved offset in `d`.
Vec3 aim_assist(ai::Drones& d, const ai::TickRefs& refs, Vec3 eye, Vec3 direction, std::uint8_t weapon);

}  // namespace gw::script
