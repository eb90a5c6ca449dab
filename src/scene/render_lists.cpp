#include "scene/render_lists.hpp"

#include "game/sim/create.hpp"
#include "scene/scene.hpp"
#include "scene/scene_codes.hpp"

namespace gw::scene {

bool carried_on_bone(const SceneInstance& instance) {
    return instance.kind == 0 && !instance.particle_slot && !instance.projectile_slot && !instance.pool_slot &&
           instance.script_bound == 0;
}

std::optional<std::uint32_t> draw_node_cel(const DrawRecord& draw, std::size_t draw_index, std::size_t cel_count) {
    if (draw.group != GROUP_STATIC || draw.cel_found == 0 || draw_index > 0xFFFF)
        return std::nullopt;
    const std::uint32_t cel = static_cast<std::uint16_t>(draw.cel_index);
    if (cel >= cel_count)
        return std::nullopt;
    return cel;
}

std::vector<GuardDrawEntry> guard_draw_entries_of(std::span<const DrawRecord> draws, std::size_t cel_count) {
    std::vector<GuardDrawEntry> out;
    out.reserve(draws.size());
    for (std::size_t i = 0; i < draws.size(); ++i) {
        const std::optional<std::uint32_t> cel = draw_node_cel(draws[i], i, cel_count);
        out.push_back({static_cast<std::uint8_t>(cel ? 1 : 0), cel.value_or(0)});
    }
    return out;
}

player::CelRecord Scene::cel_record(std::uint64_t index) const {
    return sim::cel_record_of(cels[checked_index(index, cels.size(), "cel list")]);
}

std::vector<GuardRef> Scene::guard_references() const {
    std::vector<GuardRef> out;
    if (!sim)
        return out;
    const std::vector<std::optional<std::uint64_t>>& guards = sim->character_guards;
    out.reserve(instances.size());
    for (const SceneInstance& instance : instances) {
        GuardRef ref;
        if (carried_on_bone(instance) && instance.owner < guards.size() && guards[instance.owner]) {
            ref.tag = 1;
            ref.key = *guards[instance.owner];
            ref.flags = instance.detached;
        }
        out.push_back(ref);
    }
    return out;
}

std::optional<GuardSlot> Scene::guard_slot(std::uint64_t key) const {
    if (!sim || key >= sim->drones.guards.size())
        return std::nullopt;
    const objects::Drone& guard = sim->drones.guards[key];
    if (!guard.cell || *guard.cell > 0xFFFFFFFFu)
        return std::nullopt;
    return GuardSlot{0, guard.dead, guard.in_play, static_cast<std::uint32_t>(*guard.cell)};
}

}  // namespace gw::scene
