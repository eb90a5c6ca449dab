// Which scripts a level can play, in which order the build visits them, and
// how many copies of each script's models may be shown at once: the weights
// that the script objects of the build are made by.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "formats/level/level.hpp"
#include "formats/level/script_ops.hpp"

namespace gw::scene {

// The four scripts every level runs; each weighs 4.
inline constexpr std::array<std::uint32_t, 4> BASE_SCRIPTS{0x06000052, 0x06000027, 0x0600004f, 0x060007c4};
bool is_base_script(std::uint32_t id);

struct ScriptGathering {
    std::vector<std::array<std::uint32_t, 2>> actors;  // the two script ids of each cut-scene actor (0: none)
    std::vector<std::uint32_t> kind49_ids;             // with repeats, in placement order
    std::map<std::uint32_t, std::uint64_t> counts;     // script -> placements of kinds 56 and 57 naming it
    std::vector<std::uint32_t> visit_order;            // an id listed twice is visited twice
    std::map<std::uint32_t, std::uint64_t> weights;    // summed over every visit of every parent
    std::set<std::uint32_t> placement_only;            // reachable only from the counted placements

    // The number of actors naming `id` in either slot, each actor once.
    std::uint64_t actors_naming(std::uint32_t id) const;
};

// Every id reachable from `ids` through the nested-script operations, `ids`
// included (ids the level lacks stay in the set). `ids` is used up.
std::set<std::uint32_t> reachable_scripts(DecodedScripts& scripts, std::vector<std::uint32_t> ids);

// The gathering of the level's primary part; empty without one.
ScriptGathering gather_scripts(const Level& level, DecodedScripts& scripts);

}  // namespace gw::scene
