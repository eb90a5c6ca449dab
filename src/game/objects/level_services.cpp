/*
 * Looks up effect nodes by id or serial, maps a prop's part kind to its slot and clamps the
 * difficulty, each function independent of the others.
 */
#include "game/objects/level_services.hpp"

#include <algorithm>

#include "game/objects/drones.hpp"
#include "game/objects/props.hpp"

namespace gw::objects {

const EffectNode* slot_table_find(const Effects& effects, std::uint64_t id) {
    if (id >= MAX_EFFECT_NODES) return nullptr;
    if (effects.ids_handed_out == MAX_EFFECT_NODES) {
        const std::uint16_t k = effects.id_index[id];
        // The entry may name no node or lie past the end of the list; both give null.
        if (k == NO_NODE || k >= effects.nodes.size()) return nullptr;
        return &effects.nodes[k];
    }
    for (const EffectNode& node : effects.nodes)
        if (node.id == id) return &node;
    return nullptr;
}

std::vector<std::uint64_t> slot_table_ids_since(const Effects& effects, std::uint32_t frame) {
    std::vector<std::uint64_t> ids;
    for (const EffectNode& node : effects.nodes)
        if (node.serial >= frame) ids.push_back(node.id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::optional<std::uint8_t> Prop::part_slot() const {
    // Kind 4 shares slot 0, so it must be caught before the range tests, which would put it in
    // slot 4.
    if (part_kind == 0 || part_kind == 4) return 0;
    if (part_kind <= 3) return part_kind;
    if (part_kind <= 6) return 4;
    if (part_kind <= 10) return 5;
    if (part_kind == 11) return 6;
    return std::nullopt;
}

void Drones::set_difficulty(std::uint32_t value) {
    // 0 becomes 1 and 9 becomes 4.
    const std::uint32_t d = value == 0 ? 1 : std::min(value, 4u);
    difficulty = d;
    setup_difficulty = d;
}

}  // namespace gw::objects
