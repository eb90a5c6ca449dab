// Triggers in memory: trigger placements with their parameter pairs, a unit
// cube object, key blocks, actor probes and shot traces, and a double-precision
// distance from a segment to a triangle that the volume tests are checked
// against.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "formats/level/level.hpp"
#include "game/script/triggers.hpp"
#include "support/game/objects/door_kit.hpp"
#include "support/game/world/geometry_kit.hpp"

namespace gw::test {

// A trigger placement of `kind` with the (tag, value) pairs in order.
DoorSpec trigger_spec(std::uint32_t kind, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& params,
                      std::uint16_t entity_index = 0);

// The box (0,0,0)-(1,1,1) with its faces toward the outside: 12 triangles.
Triangles unit_cube();
std::vector<world::Triangle> world_triangles(std::span<const KitTriangle> triangles);

// A level whose primary part holds the object entities and the trigger placements.
Level trigger_level(const std::vector<LevelEntity>& objects, const std::vector<DoorSpec>& placements,
                    const std::vector<std::vector<std::uint8_t>>& key_blocks = {});
// An object with the mesh as its collision data and `type_word` as its type word.
LevelEntity trigger_object(const Triangles& mesh, std::uint32_t type_word = 0);

// A trigger of `type` (origin 1, so anonymous probes may hit it) made of `mesh`.
script::Trigger volume_trigger(std::uint8_t type, const Triangles& mesh, std::uint32_t flags = 8);

script::TriggerProbe player_probe(Vec3 at, float radius = 0.4f);
script::TriggerProbe guard_probe(Vec3 at, std::int32_t id);
script::ShotTrace shot(Vec3 from, Vec3 to, std::uint16_t weapon);

// A level archive whose primary map holds a unit cube (type word 0x645), a
// flat pane (bit 6), triggers of every kind among other placements, one riding
// a keyed path, and a volume switched off by 125.
std::vector<std::uint8_t> trigger_archive();

// The distance between the segment and the closed triangle, in double.
double segment_triangle_distance(Vec3 from, Vec3 to, const world::Triangle& triangle);

}  // namespace gw::test
