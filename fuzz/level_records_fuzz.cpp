// The record readers of a level's map blocks and the skeleton entries of its
// archive. Every reader sees the same input, so one corpus serves them all.
#include <cstddef>
#include <cstdint>

#include "formats/level/level.hpp"
#include "formats/model/skeleton.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const gw::Bytes bytes(data, size);
    if (auto placements = gw::read_placements(bytes)) {
        // Each record takes 76 bytes and 8 per parameter.
        std::uint64_t used = 0;
        for (const gw::Placement& p : *placements) {
            if (p.params.size() > 1024) __builtin_trap();
            used += 76 + 8 * p.params.size();
        }
        if (used != size) __builtin_trap();
    }
    if (auto sounds = gw::read_map_sounds(bytes))
        if (sounds->size() > gw::MAX_MAP_SOUNDS || 4 + 32 * sounds->size() > size) __builtin_trap();
    if (auto lights = gw::read_lights(bytes))
        if (4 + 32 * lights->size() > size) __builtin_trap();
    if (auto refs = gw::read_entity_refs(bytes))
        if (refs->size() != size / 8) __builtin_trap();
    if (auto portals = gw::read_portals(bytes))
        // The last two bytes of a portal record are never read.
        if (!portals->empty() && 2 + 56 * portals->size() > size) __builtin_trap();
    if (auto sets = gw::read_point_sets(bytes)) {
        std::uint64_t used = 4;
        for (const gw::PointSet& s : *sets) used += 64 + 20 * s.points.size();
        if (used > size) __builtin_trap();
    }
    if (auto skeleton = gw::Skeleton::parse(bytes))
        if (skeleton->points.size() != skeleton->bone_count || 16 + 12 * skeleton->points.size() > size)
            __builtin_trap();
    return 0;
}
