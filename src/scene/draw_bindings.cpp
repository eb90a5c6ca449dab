#include "scene/draw_bindings.hpp"

#include <algorithm>
#include <bit>
#include <optional>

#include "formats/level/records.hpp"
#include "formats/model/character.hpp"
#include "game/sim/sim.hpp"
#include "scene/object_rows.hpp"
#include "scene/palette_items.hpp"
#include "scene/scene.hpp"

namespace gw::scene {
namespace {

constexpr std::uint8_t DRAW_EFFECT_ANCHOR_KIND = 2;
constexpr float DRAW_BYTE_SCALE = 255.0f;

constexpr std::uint32_t ONE_BITS = std::bit_cast<std::uint32_t>(1.0f);

BindingRecord rigid_binding(std::uint32_t row, std::uint32_t colour) {
    return {row, row, ONE_BITS, colour, NO_MORPH_BASE, 0, 0, 0};
}

std::uint32_t as_word(std::uint64_t v) { return static_cast<std::uint32_t>(v); }

}  // namespace

BindingRecord bind_draw_record(const PaletteLayout& layout, const Scene& scene, const VertexExtra& record) {
    if (record.object_a_present == 1)
        return rigid_binding(layout.object_row_base + record.object_a, layout.object_col_base + record.object_a);
    if (record.object_c_present == 1)
        return rigid_binding(layout.pickup_row_base + record.object_c, layout.pickup_col_base + record.object_c);
    if (record.object_b_present == 1)
        return rigid_binding(layout.world_row_base + record.object_b, layout.world_col_base + record.object_b);
    if (record.instance_present == 1)
        return rigid_binding(layout.attach_row_base + record.instance, layout.attach_col_base + record.instance);

    const std::uint32_t d = record.owner;
    const SkinnedModel& character = scene.skinned_models[checked_index(d, scene.skinned_models.size(), "characters")];
    const std::uint32_t r = layout.char_rows[checked_index(d, layout.char_rows.size(), "layout's character rows")];
    const std::uint32_t target_base =
        layout.morph_target_bases[checked_index(d, layout.morph_target_bases.size(), "layout's morph target bases")];
    const std::uint32_t bones = palette_bone_count(character);
    const auto bone_row = [&](std::uint16_t bone) -> std::optional<std::uint32_t> {
        if (bone >= character.bone_slots.size() || character.bone_slots[bone] >= bones) return std::nullopt;
        return r + character.bone_slots[bone] + 1;
    };
    BindingRecord out{r, r, std::bit_cast<std::uint32_t>(1.0f), d, NO_MORPH_BASE, as_word(std::uint64_t{layout.morph_stride} * d),
                      0, target_base};
    if (const std::optional<std::uint32_t> a = bone_row(record.indices[0])) {
        const std::optional<std::uint32_t> b = bone_row(record.indices[1]);
        out[BIND_ROW_A] = *a;
        out[BIND_ROW_B] = b ? *b : *a;
        if (b) out[BIND_WEIGHT] = std::bit_cast<std::uint32_t>(record.weight);
    }
    if (character.morph_targets && !character.morph_targets->empty()) {
        out[BIND_MORPH_END] = as_word(target_base + character.morph_targets->size());
        if (character.morph_channels != 0 && record.tag >= 0) {
            out[BIND_MORPH_BASE] = as_word(target_base + 3u * static_cast<std::uint32_t>(record.tag));
            out[BIND_MORPH_COUNT] = character.morph_channels;
        }
    }
    return out;
}

std::vector<BindingRecord> collect_bindings(const PaletteLayout& layout, const Scene& scene,
                                            std::span<const VertexExtra> records) {
    std::vector<BindingRecord> out;
    collect_bindings(layout, scene, records, out);
    return out;
}

void collect_bindings(const PaletteLayout& layout, const Scene& scene, std::span<const VertexExtra> records,
                      std::vector<BindingRecord>& out) {
    // What a character's records share, worked out once per character rather
    // than once per record; the same words `bind_draw_record` gives.
    struct CharacterBinding {
        std::span<const std::uint8_t> slots;
        std::uint32_t root = 0, bones = 0, target_base = 0, weight_base = 0, target_end = 0, channels = 0;
        bool targets = false;
    };
    const std::size_t characters = std::min({scene.skinned_models.size(), layout.char_rows.size(),
                                             layout.morph_target_bases.size()});
    std::vector<CharacterBinding> bound(characters);
    for (std::size_t d = 0; d < characters; ++d) {
        const SkinnedModel& c = scene.skinned_models[d];
        CharacterBinding& b = bound[d];
        b.slots = c.bone_slots;
        b.root = layout.char_rows[d];
        b.bones = palette_bone_count(c);
        b.target_base = layout.morph_target_bases[d];
        b.weight_base = as_word(std::uint64_t{layout.morph_stride} * d);
        b.targets = c.morph_targets && !c.morph_targets->empty();
        b.target_end = b.targets ? as_word(b.target_base + c.morph_targets->size()) : b.target_base;
        b.channels = c.morph_channels;
    }
    out.resize(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const VertexExtra& record = records[i];
        const bool object = record.object_a_present == 1 || record.object_b_present == 1 ||
                            record.object_c_present == 1 || record.instance_present == 1;
        if (object || record.owner >= characters) {
            out[i] = bind_draw_record(layout, scene, record);
            continue;
        }
        const CharacterBinding& b = bound[record.owner];
        const auto bone_slot = [&](std::uint16_t bone) -> std::uint32_t {
            return bone < b.slots.size() && b.slots[bone] < b.bones ? b.slots[bone] : NO_MORPH_BASE;
        };
        BindingRecord& w = out[i];
        w = {b.root, b.root, ONE_BITS, record.owner, NO_MORPH_BASE, b.weight_base, 0, b.target_end};
        if (const std::uint32_t a = bone_slot(record.indices[0]); a != NO_MORPH_BASE) {
            const std::uint32_t s = bone_slot(record.indices[1]);
            w[BIND_ROW_A] = b.root + a + 1;
            w[BIND_ROW_B] = b.root + (s != NO_MORPH_BASE ? s : a) + 1;
            if (s != NO_MORPH_BASE) w[BIND_WEIGHT] = std::bit_cast<std::uint32_t>(record.weight);
        }
        if (b.targets && b.channels != 0 && record.tag >= 0) {
            w[BIND_MORPH_BASE] = b.target_base + 3u * static_cast<std::uint32_t>(record.tag);
            w[BIND_MORPH_COUNT] = b.channels;
        }
    }
}

float draw_alpha(const Scene& scene, const std::vector<EffectDrawEntry>* effects, std::uint64_t i) {
    const SceneInstance& a = scene.instances[checked_index(i, scene.instances.size(), "attachments")];
    if (!scene.sim) return 1.0f;
    const sim::Sim& sim = *scene.sim;
    if (effects != nullptr && a.pool_slot && a.pool_slot->pool_kind == DRAW_EFFECT_ANCHOR_KIND &&
        a.pool_slot->slot < effects->size() && (*effects)[a.pool_slot->slot].present == 1) {
        const EffectDrawEntry& entry = (*effects)[a.pool_slot->slot];
        const auto node = [&](const auto& pool) {
            if (entry.record >= pool.size() || pool[entry.record].model != a.pool_slot->model_id) return 1.0f;
            return static_cast<float>(pool[entry.record].alpha) / DRAW_BYTE_SCALE;
        };
        if (entry.pool_kind == 0) return node(sim.drones.effects.debris);
        if (entry.pool_kind == 1) return node(sim.drones.breakables.debris);
        return node(sim.drones.explosion_pieces);
    }
    if (a.script_bound != 0 && scene.keyed_alpha_models.contains(a.script_model)) {
        const std::optional<std::uint8_t> alpha = script_object_alpha(sim, a.script_id, a.stream, a.script_model, a.copy);
        return alpha ? static_cast<float>(*alpha) / DRAW_BYTE_SCALE : 1.0f;
    }
    return 1.0f;
}

std::vector<float> collect_draw_alphas(const Scene& scene, const std::vector<EffectDrawEntry>* effects) {
    std::vector<float> out;
    out.reserve(scene.instances.size());
    for (std::uint64_t i = 0; i < scene.instances.size(); ++i) out.push_back(draw_alpha(scene, effects, i));
    return out;
}

std::vector<std::uint32_t> Scene::hide_unseen_guard_attachments(std::span<Mat4> pal, std::span<const GuardRow> pairs,
                                                               std::span<const std::uint8_t> visible) const {
    std::vector<std::uint32_t> out;
    if (pairs.empty()) return out;
    std::optional<std::uint32_t> largest;
    for (const GuardDrawEntry& e : guard_draw_entries)
        if (e.present != 0) largest = std::max(largest.value_or(0), e.key);
    if (!largest) return out;
    std::vector<std::uint8_t> present(std::size_t{*largest} + 1), shown(std::size_t{*largest} + 1);
    for (std::size_t j = 0; j < guard_draw_entries.size(); ++j) {
        const GuardDrawEntry& e = guard_draw_entries[j];
        if (e.present == 0) continue;
        present[e.key] = 1;
        if (j >= visible.size() || visible[j] == 1) shown[e.key] = 1;
    }
    for (const GuardRow& pair : pairs) {
        if (pair.key >= present.size() || present[pair.key] == 0 || shown[pair.key] != 0) continue;
        if (pair.row >= pal.size()) continue;
        pal[pair.row] = PARKED_ROW;
        out.push_back(pair.row);
    }
    return out;
}

Vec3 anchored_point(const Scene& scene, const ViewRecord& view, float time, const FrameState& state,
                    std::span<const std::optional<std::vector<float>>> morph_weights, const VertexExtra& anchor) {
    const Vec3 p = anchor.model_position;
    const Vec3 parked = transform_point(PARKED_ROW, p);
    if (anchor.object_a_present == 1) {
        const std::uint64_t index = anchor.object_a;
        if (!scene.fc_positions.empty() && index >= scene.fixture_row_base) {
            const std::optional<Mat4> m = billboard_matrix(scene, index - scene.fixture_row_base, time, view);
            return m ? transform_point(*m, p) : parked;
        }
        return scene.sim ? transform_point(level_object_row(scene, index, view), p) : parked;
    }
    if (anchor.object_b_present == 1) {
        if (!scene.sim) return parked;
        return transform_point(world_object_row(scene, anchor.object_b).row, p);
    }
    if (anchor.object_c_present == 1) {
        if (!scene.sim) return parked;
        const auto& pickups = scene.sim->drones.pickups;
        if (anchor.object_c >= pickups.size()) return parked;
        const ai::Pickup& pickup = pickups[anchor.object_c];
        return pickup.gone != 0 || pickup.hidden != 0 ? parked : transform_point(pickup.matrix, p);
    }
    if (anchor.instance_present == 1)
        return transform_point(state.palette[checked_index(anchor.instance, state.palette.size(), "attachment transforms")], p);

    const std::uint32_t d = anchor.owner;
    const SkinnedModel& character = scene.skinned_models[checked_index(d, scene.skinned_models.size(), "characters")];
    if (state.hidden_flags[checked_index(d, state.hidden_flags.size(), "frame state hidden flags")] != 0)
        return {character.transform[3][0], character.transform[3][1], character.transform[3][2]};
    Vec3 q = p;
    if (d < morph_weights.size() && morph_weights[d] && anchor.tag >= 0 && character.morph_targets)
        q = morph_offset(q, anchor.tag, *morph_weights[d], *character.morph_targets);
    const CharPose& pose = state.characters[checked_index(d, state.characters.size(), "frame state characters")];
    if (!pose.posed()) return transform_point(character.transform, q);
    const std::uint32_t pair = std::uint32_t{anchor.indices[0]} | std::uint32_t{anchor.indices[1]} << 16;
    return transform_point(pose.root, skin_point(q, anchor.weight, pair, character.bone_slots, *pose.skin));
}

Vec3 morph_offset(Vec3 point, std::int64_t morph, std::span<const float> weights, std::span<const float> targets) {
    if (morph < 0) return point;
    for (std::size_t j = 0; j < weights.size(); ++j) {
        const std::uint64_t at = 3 * (static_cast<std::uint64_t>(morph) + j);
        if (at + 3 > targets.size()) continue;
        point.x += weights[j] * targets[at];
        point.y += weights[j] * targets[at + 1];
        point.z += weights[j] * targets[at + 2];
    }
    return point;
}

}  // namespace gw::scene
