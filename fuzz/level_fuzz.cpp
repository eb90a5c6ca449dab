// A whole level archive: the parse and every query the scene build makes.
//
// Input: the archive's bytes. A level that parses must answer every query
// with indices inside its own lists and views inside its own blocks.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/level/level.hpp"
#include "formats/level/name_ids.hpp"

namespace {

void check_instance(const gw::Level& level, const gw::PlacedInstance& instance) {
    if (instance.part >= level.parts.size()) __builtin_trap();
    if (instance.entity >= level.parts[instance.part].entities.size()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto level = gw::Level::parse(gw::Bytes(data, size));
    if (!level) return 0;
    for (const auto& [id, ref] : level->entity_index) {
        if (id == -1) __builtin_trap();
        if (ref.part >= level->parts.size() || ref.entity >= level->parts[ref.part].entities.size()) __builtin_trap();
        if (level->resolve(id) != ref) __builtin_trap();
    }
    for (bool world : {false, true}) {
        for (const auto& instance : level->queries(world).instances) check_instance(*level, instance);
        for (const auto& instance : level->scene_instances(world).instances) check_instance(*level, instance);
    }
    for (const auto& t : level->entity_transforms()) check_instance(*level, t);
    for (const auto& a : level->read_instances().attachments) check_instance(*level, a);
    const auto raw = level->primary_raw_blocks();
    if (const auto primary = level->primary_part()) {
        if (*primary >= level->parts.size()) __builtin_trap();
        if (raw.size() != level->parts[*primary].raw_blocks.size()) __builtin_trap();
        for (const auto& placement : level->parts[*primary].placements) (void)gw::kind_228_params(placement);
    } else if (!raw.empty()) {
        __builtin_trap();
    }
    // Scripts are filed under the id their entry's name spells.
    for (const auto& [id, script] : level->cutscene_scripts) {
        if (script.id != id) __builtin_trap();
        for (const auto& stream : script.streams) (void)stream.decode();
    }
    return 0;
}
