// The end of phase b5b: the free objects the frame code places and shows by
// id. A pool of one model's copies, a few single models with fixed ids,
// eight chains of sixteen segments, four pairs and one object per placed
// level object of the kinds that move on their own.
#include <array>
#include <utility>

#include "scene/character_parts.hpp"
#include "scene/placement_mesh.hpp"
#include "scene/scene_builder.hpp"

namespace gw::scene {

namespace {

constexpr std::uint32_t POOL_MODEL = 0x02000123;
// Slot 31 has id 31, slot 32 id 48 and slot 55, the last in a match, id 71, which leaves 32 to 47
// free for the single models.
constexpr std::uint64_t POOL_SLOTS = 32, POOL_SLOTS_MATCH = 56;
// Pool slots past the first 32 take ids from 48 on, above the single models.
constexpr std::uint64_t POOL_LATE_ID_SHIFT = 16;

constexpr std::array<std::pair<std::uint64_t, std::uint32_t>, 10> SINGLE_MODELS{{
    {32, 0x02000131},
    {33, 0x0200026d},
    {34, 0x020006c1},
    {35, 0x02000133},
    {36, 0x02000133},
    {37, 0x02000133},
    {38, 0x02000132},
    {39, 0x020005cd},
    {40, 0x0200026e},
    {41, 0x02000131},
}};

constexpr std::uint32_t CHAIN_HEAD = 0x0200025f, CHAIN_LINK = 0x0200055a;
// Ids run from 4096 to 4223, sixteen in a row per chain: segment 3 of chain 2 is 4096 + 32 + 3 =
// 4131.
constexpr std::uint64_t CHAINS = 8, CHAIN_SEGMENTS = 16, CHAIN_FIRST_ID = 4096;
constexpr std::int32_t CHAIN_CEL = -3;

constexpr std::array<std::uint32_t, 2> PAIR_MODELS{0x02000133, 0x02000131};
constexpr std::uint64_t PAIRS = 4, PAIR_FIRST_ID = 6144;

constexpr std::uint64_t LEVEL_OBJECT_FIRST_ID = 8192;
constexpr std::uint32_t LEVEL_OBJECT_KIND_MASK = 0xA000;
// Bit 0x400 must be set and bit 0x10 clear: flags of 0x400 pass, 0x410 and 0 do not.
constexpr std::uint32_t LEVEL_OBJECT_FLAG_MASK = 0x410, LEVEL_OBJECT_FLAGS = 0x400;

bool level_object_kind(std::uint8_t kind) {
    return kind == 32 || kind == 220 || kind == 232 || (kind >= 234 && kind <= 239) || kind == 244;
}

bool has_strips(const LevelEntity& model) {
    for (const GfxPacket& packet : model.graphics.packets)
        if (!packet.batches.empty()) return true;
    return false;
}

SceneInstance free_object(std::uint64_t id) {
    SceneInstance instance;
    instance.kind = 1;
    instance.object_id = id;
    return instance;
}

}  // namespace

// Ids are fixed by formula, so a model the level lacks leaves its ids unused and moves no other.
void SceneBuilder::build_object_slots() {
    if (!tables_) return;
    const MeshInstance tmpl = template_instance(level_);

    // Adds `model` bound to the record pushed right after, with `id`.
    const auto add_object = [&](const MeshInstance& fields, EntityRef model, std::uint64_t id, std::int32_t cel,
                                const Mat4& transform) {
        // The skin owner is the index the record is about to get, so nothing may be pushed onto
        // the instances between here and the push below.
        const auto at = static_cast<std::uint32_t>(scene_.instances.size());
        // The geometry goes in at the identity; the placing transform is kept in the record, where
        // it can change without touching vertices.
        add_model(fields, model, IDENTITY, 4, SkinOwner{0, at}, nullptr, cel);
        SceneInstance instance = free_object(id);
        instance.transform = transform;
        scene_.instances.push_back(std::move(instance));
    };

    if (const std::optional<EntityRef> pool = indexed_model(level_, POOL_MODEL)) {
        const std::uint64_t slots = match_settings_ ? POOL_SLOTS_MATCH : POOL_SLOTS;
        build_pool(level_.parts, MeshRef{tmpl.tags, pool->part, pool->entity, IDENTITY}, slots,
                   [](std::uint64_t k) { return free_object(k < POOL_SLOTS ? k : POOL_LATE_ID_SHIFT + k); },
                   scene_.cels, batches_, scene_.instances);
        // Nested under the pool: without the pool's model the single models are not built either.
        for (const auto& [id, model] : SINGLE_MODELS)
            if (const std::optional<EntityRef> ref = indexed_model(level_, model)) add_object(tmpl, *ref, id, -1, IDENTITY);
    }

    // Both models are needed; with one missing there are no chains at all.
    const std::optional<EntityRef> head = indexed_model(level_, CHAIN_HEAD);
    const std::optional<EntityRef> link = indexed_model(level_, CHAIN_LINK);
    if (head && link)
        for (std::uint64_t g = 0; g < CHAINS; ++g)
            for (std::uint64_t i = 0; i < CHAIN_SEGMENTS; ++i)
                add_object(tmpl, i == 0 ? *head : *link, CHAIN_FIRST_ID + CHAIN_SEGMENTS * g + i, CHAIN_CEL, IDENTITY);

    // The halves are looked up separately, so one may exist without the other; pair 3 has ids 6150
    // and 6151.
    for (std::uint64_t p = 0; p < PAIRS; ++p)
        for (std::uint64_t j = 0; j < PAIR_MODELS.size(); ++j)
            if (const std::optional<EntityRef> ref = indexed_model(level_, PAIR_MODELS[j]))
                add_object(tmpl, *ref, PAIR_FIRST_ID + 2 * p + j, -1, IDENTITY);

    const std::optional<std::size_t> primary = level_.primary_part();
    // The objects above do not need a primary part; the ones below come from its placements.
    if (!primary || *primary >= level_.parts.size()) return;
    const LevelPart& part = level_.parts[*primary];
    for (std::size_t n = 0; n < part.placements.size(); ++n) {
        const Placement& placement = part.placements[n];
        if (!level_object_kind(placement.kind()) || (placement.kind_word & LEVEL_OBJECT_KIND_MASK) != 0) continue;
        std::optional<EntityRef> mesh;
        // An entity id of -1 means entity_index points straight into the primary part, so it is
        // checked against the part's size; other ids go through the model lookup.
        if (placement.entity_id == -1) {
            if (placement.entity_index < part.entities.size()) mesh = EntityRef{*primary, placement.entity_index};
        } else {
            mesh = indexed_model(level_, static_cast<std::uint32_t>(placement.entity_id));
        }
        if (!mesh) continue;
        const LevelEntity& model = level_.parts[mesh->part].entities[mesh->entity];
        if ((model.flags & LEVEL_OBJECT_FLAG_MASK) != LEVEL_OBJECT_FLAGS || !has_strips(model)) continue;
        const MeshInstance own = instance_of_placement(placement, *mesh, IDENTITY);
        // The id carries the placement's index, counted over skipped placements too: placement 5
        // is 8197 whatever comes before it.
        add_object(own, *mesh, LEVEL_OBJECT_FIRST_ID + n, -1,
                   placement_rotation(placement.kind(), false, placement.angles, placement.position,
                                      placement.orientation));
    }
}

}  // namespace gw::scene
