// A level with one or two placements of every kind the level-object build and
// the part-wide lists read: the fixture of the build's order, counts and hashes.
#pragma once

#include <cstdint>
#include <vector>

#include "support/level/level_archive.hpp"

namespace gw::test {

namespace kitchen {
// Entity ids of the primary part.
inline constexpr std::int32_t CRATE = 10, DOOR = 11, POOL = 12, SIGN = 13, STATUE = 14, ZONE = 15, MOVER = 16,
                              PANEL = 17;
// Of the secondary part.
inline constexpr std::int32_t ROCK = 20;
// Script ids: the script object's model (its stream names STATUE twice, then
// ends its walk, then names DOOR) and the two item models.
inline constexpr std::uint32_t OBJECT_SCRIPT = 0x06000001, ITEM_FIRST = 0x06000002, ITEM_SECOND = 0x06000003,
                               UNKNOWN_MODEL = 0x06000009;
inline constexpr std::size_t PRIMARY = 1, SECONDARY = 0;  // part indices
inline constexpr std::uint32_t GROUP = 7;                 // the guards' control group
// The statue's graphics: two strips, one vertex with a NaN coordinate.
std::vector<std::array<float, 3>> statue_vertices();
}  // namespace kitchen

// Part 0 (kind 0) is the secondary part with the part-wide kinds, part 1 the
// primary map (kind 1) with every kind of the object build.
LevelArchiveBuilder kitchen_sink_level();
// The same chains, both of kind 0 and the main one first: a level without a
// primary part, whose part 0 holds the object kinds.
LevelArchiveBuilder kitchen_sink_level_without_primary();
// Every placement `copies` times, each copy 100 units further along x.
LevelArchiveBuilder kitchen_sink_level_scaled(std::size_t copies);
std::size_t kitchen_sink_placements(std::size_t copies);
// The bytes of `kitchen_sink_level()`.
std::vector<std::uint8_t> kitchen_sink_bytes();

}  // namespace gw::test
