/*
 * Gathers lists for the renderer from the scene: the palette rows of the first-person view, one
 * guard entry per draw, one guard reference per instance, and the guard slots those references
 * name. The per-draw and per-instance lists keep an entry even where there is no cel or guard, so
 * positions match the draws and instances they were made from. carried_on_bone is the shared test
 * for an instance that follows its owner character.
 */
#include "scene/render_lists.hpp"

#include "game/sim/create.hpp"
#include "game/tick/scene_services.hpp"
#include "scene/object_rows.hpp"
#include "scene/scene.hpp"
#include "scene/scene_codes.hpp"
#include "scene/skin_palette.hpp"
#include "scene/visibility.hpp"

namespace gw::scene {

bool carried_on_bone(const SceneInstance& instance) {
    return instance.kind == 0 && !instance.particle_slot && !instance.projectile_slot && !instance.pool_slot &&
           instance.script_bound == 0;
}

namespace {

// The local body's action that keeps the view model away, as sidling right does.
constexpr std::uint16_t GUIDED_ACTION = 2;

}  // namespace

std::vector<std::uint64_t> view_model_rows(const Scene& scene, const PaletteLayout& layout) {
    if (!scene.sim || scene.camera_source != CAMERA_FROM_PLAYER)
        return {};
    const sim::Sim& sim = *scene.sim;
    if (active_monitor_camera(sim) || ai::first_loose_kind7_item(sim.drones) || mounted_gun_eye(sim))
        return {};
    if (sim.local_slot.body &&
        (sim.local_slot.body->substate == SIDLE_RIGHT || sim.local_slot.body->action == GUIDED_ACTION))
        return {};
    const auto held = scene.view_models.find(sim.player.weapon.current);
    if (held == scene.view_models.end())
        return {};
    const std::uint64_t c = held->second;
    // Both lists are indexed by c; a layout made for fewer characters than the scene holds gives
    // no rows.
    if (c >= layout.char_rows.size() || c >= scene.skinned_models.size())
        return {};

    const std::uint64_t first = layout.char_rows[c];
    const std::uint64_t bones = palette_bone_count(scene.skinned_models[c]);
    std::vector<std::uint64_t> out;
    out.reserve(bones + 1);
    // The bound is inclusive because the root has a row besides the bones: first = 10 with 3 bones
    // gives rows 10 to 13.
    for (std::uint64_t r = first; r <= first + bones; ++r)
        out.push_back(r);
    // An attachment's row is attach_row_base plus its instance index.
    for (std::size_t i = 0; i < scene.instances.size(); ++i)
        if (carried_on_bone(scene.instances[i]) && scene.instances[i].owner == c)
            out.push_back(std::uint64_t{layout.attach_row_base} + i);
    return out;
}

std::optional<std::uint32_t> draw_node_cel(const DrawRecord& draw, std::size_t draw_index, std::size_t cel_count) {
    if (draw.group != GROUP_STATIC || draw.cel_found == 0 || draw_index > 0xFFFF)
        return std::nullopt;
    // Only the low 16 bits count, so an index of 0x10002 reads as cel 2.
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
        // Without a cel the entry is {0, 0}; the leading 0 marks it absent, which tells it apart
        // from a draw in cel 0.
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
            // generation stays 0, the value guard_slot gives its slots.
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
    // The slot's value has 32 bits; a guard without a cell, or with a larger one, has no slot.
    if (!guard.cell || *guard.cell > 0xFFFFFFFFu)
        return std::nullopt;
    return GuardSlot{0, guard.dead, guard.in_play, static_cast<std::uint32_t>(*guard.cell)};
}

}  // namespace gw::scene
