// Phases b5c to b5e: the projectile pools, the switched geometry with the
// particle and impact pools, and the occluder, scan and digit pools. A pool
// model is cut once and copied for its other slots; the few small pools of
// b5e are cut slot by slot.
#include "scene/build_pools.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "scene/character_parts.hpp"
#include "scene/placement_mesh.hpp"
#include "scene/scene_builder.hpp"
#include "scene/scene_codes.hpp"

namespace gw::scene {

namespace {

// Both ends are inclusive, so the loop in `projectile_models` runs with `<=` and weapon number 0
// is never read.
constexpr std::size_t FIRST_WEAPON = 1, LAST_WEAPON = 114;
// Slot numbers restart for every model. The first family uses 0 to 575, which must stay below
// `SECOND_FAMILY_SLOT` (0x8000) for the two ranges to remain apart.
constexpr std::uint64_t FIRST_FAMILY_SLOTS = 576, SECOND_FAMILY_SLOTS = 128;
constexpr std::array<std::uint32_t, 2> SECOND_FAMILY_MODELS{0x02000918, 0x02000481};
constexpr std::uint8_t POOL_GROUP = 4;

// The channel mask is a 32-bit word, so this is also the shift limit: shifting `1u` by 32 or more
// is undefined, and every shift by a record's `param` is guarded by a comparison with it.
constexpr std::uint32_t CHANNELS = 32;

// The models of the impact table's fixed entries (23 entries; 0 = none).
constexpr std::array<std::uint32_t, 23> FIXED_IMPACT_MODELS{
    0,          0,          0,          0x0200012B, 0x0200012B, 0x020001FF, 0x020001FF, 0x0200012A,
    0,          0x02000200, 0x0200012C, 0x020001FE, 0x02000220, 0x02000220, 0x02000220, 0x0200012D,
    0x0200012D, 0x0200012C, 0x0200012C, 0x0200012A, 0,          0,          0,
};
// The repeated 0x02000664 does no harm, since the list passes through `sort_unique` before any
// pool is built.
constexpr std::array<std::uint32_t, 8> EXTRA_DEBRIS_MODELS{0x02000414, 0x02000415, 0x02000416, 0x0200041B,
                                                           0x02000664, 0x02000665, 0x02000666, 0x02000664};
constexpr std::array<std::uint32_t, 5> EXTRA_PARTICLE_MODELS{0x02000039, 0x0200001F, 0x020008BC, 0x0200026E,
                                                             0x0200021D};
constexpr std::uint64_t PARTICLE_SLOTS = 64;
// Indexed by the same kind number as `EffectPoolIds::kinds`; the two arrays must keep equal
// lengths and order.
constexpr std::array<std::uint64_t, 3> KIND_SLOTS{200, 128, 128};

// The pools of b5e that are cut slot by slot, in build order.
struct SmallPool {
    // Kinds 0 to 2 belong to the effect pools, so the pools of this phase use 3 to 9.
    std::uint8_t kind;
    std::uint32_t model;
    std::uint64_t slots;
};
constexpr std::array<SmallPool, 2> OCCLUDER_POOLS{{{3, 0x02000273, 4}, {6, 0x02000832, 16}}};
constexpr SmallPool SCAN_POOL{7, 0x02000290, 128};
constexpr SmallPool SCAN_LEVEL_POOL{8, 0x02000039, 128};
constexpr std::array<std::uint32_t, 3> SCAN_LEVELS{0x07000009, 0x0700000A, 0x0700000B};
constexpr std::uint8_t MARKER_KIND = 9;
constexpr std::uint32_t MARKER_MODEL = 0x020002CA;
constexpr std::uint8_t MARKER_PLACEMENT = 0x2B;
// This is both the pool size of one marker and the stride between the slot ranges of successive
// markers.
constexpr std::uint64_t MARKER_SLOTS = 32;
// The ten digit models are taken as consecutive ids, 0x02000791 to 0x0200079A.
constexpr std::uint32_t FIRST_DIGIT_MODEL = 0x02000791;
constexpr std::uint8_t DIGIT_KIND = 4, DIGIT_SECOND_KIND = 5;

constexpr std::uint8_t SCAN_PLACEMENT = 0xDF;

// Sorting has to come before `unique`, which only drops neighbouring repeats. For example {5, 0,
// 3, 5} loses its zero, becomes {3, 5, 5} and ends as {3, 5}.
void sort_unique(std::vector<std::uint32_t>& ids) {
    std::erase(ids, 0u);
    std::ranges::sort(ids);
    ids.erase(std::ranges::unique(ids).begin(), ids.end());
}

// The unit quaternion and zero offset give the identity, so pool geometry is cut in the model's
// own space.
Mat4 pool_transform() { return quat_to_matrix(Quat{0.0f, 0.0f, 0.0f, 1.0f}, Vec3{0.0f, 0.0f, 0.0f}); }

}  // namespace

SceneInstance projectile_slot(std::uint16_t slot, std::uint32_t model) {
    SceneInstance s;
    s.projectile_slot = ModelSlot{slot, model};
    return s;
}

SceneInstance particle_slot(std::uint16_t slot, std::uint32_t model) {
    SceneInstance s;
    s.particle_slot = ModelSlot{slot, model};
    return s;
}

SceneInstance pool_slot(std::uint64_t slot, std::uint8_t pool_kind, std::uint32_t model) {
    SceneInstance s;
    s.pool_slot = PoolSlot{slot, pool_kind, model};
    return s;
}

// The result keeps the order of weapon numbers rather than of ids. The linear search is what
// removes repeats when several weapons share one model.
std::vector<std::uint32_t> projectile_models(const WeaponTable* weapons, const Level& level) {
    std::vector<std::uint32_t> out;
    if (!weapons) return out;
    for (std::size_t n = FIRST_WEAPON; n <= LAST_WEAPON; ++n) {
        const std::uint32_t id = weapons->word_5c(n);
        if (id == 0 || std::ranges::find(out, id) != out.end() || !indexed_model(level, id)) continue;
        out.push_back(id);
    }
    return out;
}

// Zeros and repeats may be collected freely here because every list is cleaned at the end. The
// fixed lists go in regardless of the effects: with no effects and no ids, `particle` still holds
// 5 models and `kinds[2]` 15.
EffectPoolIds effect_pool_ids(std::span<const EffectInfo> effects, std::span<const std::uint32_t> model_ids) {
    EffectPoolIds out;
    for (const EffectInfo& e : effects) {
        for (const EffectEmitter& emitter : e.emitters) out.particle.push_back(emitter.sprite);
        out.kinds[0].push_back(e.effect_kind);
        out.kinds[2].push_back(e.debris_model);
    }
    out.particle.insert(out.particle.end(), EXTRA_PARTICLE_MODELS.begin(), EXTRA_PARTICLE_MODELS.end());
    out.kinds[1].assign(model_ids.begin(), model_ids.end());
    out.kinds[2].insert(out.kinds[2].end(), FIXED_IMPACT_MODELS.begin(), FIXED_IMPACT_MODELS.end());
    out.kinds[2].insert(out.kinds[2].end(), EXTRA_DEBRIS_MODELS.begin(), EXTRA_DEBRIS_MODELS.end());
    sort_unique(out.particle);
    for (std::vector<std::uint32_t>& ids : out.kinds) sort_unique(ids);
    return out;
}

// One switched-on record is enough to set its channel. Records with (param, on) of (3, yes), (3,
// no), (5, no) and (40, yes) give 0x8: channel 5 has no record that is on, and 40 is out of range.
std::uint32_t switch_channel_mask(std::span<const EntityTransform> records) {
    std::uint32_t mask = 0;
    for (const EntityTransform& r : records)
        if (r.param < CHANNELS && r.switch_on) mask |= 1u << r.param;
    return mask;
}

bool has_scan_placement(const Level& level) {
    for (const LevelPart& part : level.parts)
        for (const Placement& p : part.placements) {
            if (p.kind() != SCAN_PLACEMENT) continue;
            // Only the low byte counts, so a tag value of 0x0101 matches and 0x0102 does not. A
            // placement without the tag is passed over and the search goes on.
            const std::optional<std::uint32_t> tag = p.find_param(0);
            if (tag && (*tag & 0xFF) == 1) return true;
        }
    return false;
}

// A missing weapon table only empties the first family; the second family's fixed models are still
// pooled as long as there are tables.
void SceneBuilder::projectile_pools() {
    if (!tables_) return;
    const std::vector<std::uint32_t> models =
        projectile_models(tables_->weapons ? &*tables_->weapons : nullptr, level_);
    const MeshInstance tmpl = template_instance(level_);
    // A model absent from the level's mesh index is skipped silently. The cast to 16 bits loses
    // nothing, as the highest number is 0x8000 + 127.
    const auto pool = [&](std::uint32_t id, std::uint64_t slots, std::uint16_t first_slot) {
        const std::optional<EntityRef> ref = indexed_model(level_, id);
        if (!ref) return;
        build_pool(
            level_.parts, MeshRef{tmpl.tags, ref->part, ref->entity, pool_transform()}, slots,
            [&](std::uint64_t k) { return projectile_slot(static_cast<std::uint16_t>(first_slot + k), id); },
            scene_.cels, batches_, scene_.instances);
    };
    for (const std::uint32_t id : models) pool(id, FIRST_FAMILY_SLOTS, 0);
    for (const std::uint32_t id : SECOND_FAMILY_MODELS) pool(id, SECOND_FAMILY_SLOTS, SECOND_FAMILY_SLOT);
}

void SceneBuilder::impact_pools() {
    // The level's switched geometry, with or without tables: a record is tied
    // to its channel only when some record of that channel starts switched on.
    const std::uint32_t mask = switch_channel_mask(entity_transforms_);
    for (const EntityTransform& record : entity_transforms_) {
        const MeshInstance instance =
            instance_of_placement(record, EntityRef{record.part, record.entity}, record.transform);
        AddMeshOptions options;
        options.zones = scene_.cels;
        options.zone_index = &zone_index_;
        // The override holds the channel, the record's own starting state and the switch tag. With
        // a mask of 0x8, a record on channel 3 that starts off gets {3, 0, SWITCH_TAG}, while one
        // on channel 5 is added as plain geometry.
        if (record.param < CHANNELS && (mask & (1u << record.param)) != 0)
            options.anchor_override =
                std::array<std::uint32_t, 3>{record.param, record.switch_on ? 1u : 0u, SWITCH_TAG};
        batches_.add_mesh(level_.parts, instance.mesh_ref(), record.entity_bit1 ? 0 : 1, options);
    }

    // From here on the effect table is required; the level geometry above has already been added
    // by then.
    if (!tables_ || !tables_->effects) return;
    const EffectPoolIds ids = effect_pool_ids(*tables_->effects, tables_->effect_model_ids);
    const MeshInstance tmpl = template_instance(level_);
    const auto pool = [&](std::uint32_t id, std::uint64_t slots, const auto& slot_of) {
        const std::optional<EntityRef> ref = indexed_model(level_, id);
        if (!ref) return;
        build_pool(
            level_.parts, MeshRef{tmpl.tags, ref->part, ref->entity, pool_transform()}, slots,
            [&](std::uint64_t k) { return slot_of(k, id); }, scene_.cels, batches_, scene_.instances);
    };
    for (const std::uint32_t id : ids.particle)
        pool(id, PARTICLE_SLOTS,
             [](std::uint64_t k, std::uint32_t model) { return particle_slot(static_cast<std::uint16_t>(k), model); });
    // A model listed under two kinds gets a pool in each, told apart by the kind in the slot
    // record. The lambda takes `kind` by value.
    for (std::uint8_t kind = 0; kind < ids.kinds.size(); ++kind)
        for (const std::uint32_t id : ids.kinds[kind])
            pool(id, KIND_SLOTS[kind],
                 [kind](std::uint64_t k, std::uint32_t model) { return pool_slot(k, kind, model); });
}

void SceneBuilder::occluder_pools() {
    if (!tables_) return;
    const MeshInstance tmpl = template_instance(level_);
    const Mat4 identity = pool_transform();
    // One batch-builder call per slot, each bound to the record pushed after it.
    const auto slot_by_slot = [&](std::uint8_t kind, std::uint32_t id, std::uint64_t first_slot, std::uint64_t slots) {
        const std::optional<EntityRef> ref = indexed_model(level_, id);
        if (!ref) return;
        for (std::uint64_t k = 0; k < slots; ++k) {
            // The index is read before the record exists: with 500 instances present, the geometry
            // is bound to 500 and the push below fills that place. Nothing may be appended to
            // `scene_.instances` in between, or the mesh would belong to the wrong instance.
            const auto at = static_cast<std::uint32_t>(scene_.instances.size());
            add_model(tmpl, *ref, identity, POOL_GROUP, SkinOwner{0, at}, nullptr);
            SceneInstance slot = pool_slot(first_slot + k, kind, id);
            slot.transform = identity;
            scene_.instances.push_back(std::move(slot));
        }
    };
    const auto small_pool = [&](const SmallPool& p) { slot_by_slot(p.kind, p.model, 0, p.slots); };

    // An empty mesh index holds neither model, so it needs no test of its own.
    for (const SmallPool& p : OCCLUDER_POOLS) small_pool(p);

    // The level-specific pool is nested on purpose: a listed level without a scan placement gets
    // neither pool.
    if (has_scan_placement(level_)) {
        small_pool(SCAN_POOL);
        if (std::ranges::find(SCAN_LEVELS, tables_->level_id) != SCAN_LEVELS.end()) small_pool(SCAN_LEVEL_POOL);
    }

    const std::optional<std::size_t> primary = level_.primary_part();
    const std::optional<EntityRef> marker = indexed_model(level_, MARKER_MODEL);
    // The range test must precede the indexing of `parts` below. Markers are counted in the
    // primary part alone.
    if (primary && *primary < level_.parts.size() && marker) {
        const auto markers = static_cast<std::uint64_t>(std::ranges::count_if(
            level_.parts[*primary].placements, [](const Placement& p) { return p.kind() == MARKER_PLACEMENT; }));
        // Each marker placement owns a separate block of slots: marker 0 has 0 to 31, marker 2 has
        // 64 to 95. No placements means no pool.
        for (std::uint64_t i = 0; i < markers; ++i)
            build_pool(
                level_.parts, MeshRef{tmpl.tags, marker->part, marker->entity, identity}, MARKER_SLOTS,
                [i](std::uint64_t k) { return pool_slot(MARKER_SLOTS * i + k, MARKER_KIND, MARKER_MODEL); },
                scene_.cels, batches_, scene_.instances);
    }

    // Each digit model gets two single-slot pools. The second kind's only slot is numbered 1, not
    // 0, so a lookup has to pair kind 4 with slot 0 and kind 5 with slot 1.
    for (std::uint32_t d = 0; d < 10; ++d) {
        slot_by_slot(DIGIT_KIND, FIRST_DIGIT_MODEL + d, 0, 1);
        slot_by_slot(DIGIT_SECOND_KIND, FIRST_DIGIT_MODEL + d, 1, 1);
    }
}

}  // namespace gw::scene
