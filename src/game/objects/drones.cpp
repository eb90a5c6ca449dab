#include "game/objects/drones.hpp"

namespace gw::objects {

ScriptTable ScriptTable::clone(const std::map<std::uint32_t, NisScript>& scripts) {
    ScriptTable table;
    for (const auto& [id, script] : scripts) table.entries.emplace(id, std::make_shared<const NisScript>(script));
    return table;
}

void id_set_union(std::set<std::uint64_t>& set, std::span<const std::uint64_t> guards) {
    set.insert(guards.begin(), guards.end());
}

}  // namespace gw::objects
