/*
 * Gathers the level's static meshes and the meshes of its characters into two separate lists for
 * the later phases. Difficulty decides which guards take part, and with guard tables present it
 * may also swap a guard's skin, which is recorded in a map keyed by the exact bits of the
 * position. Parked copies of the guards are made last, so they copy the meshes as the swap left
 * them. `gather_instances` moves the results into the builder, where the characters phase finds
 * the swapped skin by the same position bits.
 */
#include "scene/build_instances.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <map>
#include <set>
#include <utility>

#include "formats/exe/exe_tables.hpp"
#include "scene/character_anims.hpp"
#include "scene/placement_mesh.hpp"
#include "scene/scene_codes.hpp"

namespace gw::scene {

namespace {

constexpr std::uint32_t TAG_DIFFICULTY = 2;
// The order matters: `placement_tag_values` picks one of these tags' values by its index 0 to 2.
constexpr std::array<std::uint32_t, 3> TYPE_BIT_TAGS = {18, 19, 20};

// Only the top byte is compared, so 0x050000B1 belongs to the family and 0x060000B1 does not.
constexpr std::uint32_t SKIN_FAMILY_MASK = 0xFF000000, SKIN_FAMILY = 0x05000000;
// On this level the guards of the one skin wear another at every difficulty.
constexpr std::uint32_t RESKINNED_LEVEL = 0x07000014;
constexpr std::uint32_t RESKINNED_FROM = 0x050000B1, RESKINNED_TO = 0x0500008C;

// The skin variant of guard classes 1 to 7; 0 for a class without one.
constexpr std::array<std::uint32_t, 7> CLASS_VARIANTS = {0x05000038, 0x0500002F, 0x05000006, 0,
                                                         0,          0x05000093, 0x050000B2};

// Three copies per guard skin, parked on a line far outside the world.
constexpr std::uint32_t PARKED_COPIES = 3;
constexpr float PARKED_AT = -1000000.0f;

MeshInstance mesh_instance(const PlacedInstance& placed) {
    return instance_of_placement(placed, EntityRef{placed.part, placed.entity}, placed.transform);
}

// A guard without the tag appears at every difficulty. With a tag of 2 it is left out at
// difficulty 1 and present from 2 on.
bool above_difficulty(const std::vector<PlacementParam>& tags, std::uint32_t difficulty) {
    const auto tag = std::ranges::find(tags, TAG_DIFFICULTY, &PlacementParam::tag);
    return tag != tags.end() && tag->value > difficulty;
}

// The guard of placement `index` given `skin`: one entity instance per
// present part of the skin whose model the id map holds, in part order.
void append_skin_parts(const Level& level, const CharacterSkin& skin, const Placement& placement, std::size_t index,
                       std::vector<EntityInstance>& out) {
    // The parts share one transform and the guard's own position, so later lookups by position
    // bits find them together.
    const Mat4 transform = rotation_from_angles(placement.angles, placement.position);
    for (const std::optional<std::uint32_t>& ref : skin.part_refs) {
        if (!ref) continue;
        const std::optional<EntityRef> model = level.resolve(static_cast<std::int32_t>(*ref));
        if (!model) continue;
        out.push_back({index, instance_of_placement(placement, *model, transform)});
    }
}

// The caller must have checked that `guard_bits` is present and `primary` is in range; both are
// used here without a test.
void apply_skin_variants(const Level& level, std::size_t primary, const sim::SceneBuildTables& tables,
                         std::uint32_t difficulty, GatheredInstances& out) {
    // Removals go through an index by position and a mark per record, so a
    // level full of guards costs no more than a pass over its instances.
    std::vector<EntityInstance>& entities = out.entity_instances;
    std::vector<bool> removed(entities.size(), false);
    std::map<PositionBits, std::vector<std::size_t>> at_position;
    for (std::size_t k = 0; k < entities.size(); ++k)
        at_position[position_bits(entities[k].instance.position)].push_back(k);

    const std::vector<Placement>& placements = level.parts[primary].placements;
    for (std::size_t i = 0; i < placements.size(); ++i) {
        const Placement& placement = placements[i];
        // Guards above the difficulty are already missing from the entity list, and a variant must
        // not bring them back.
        if (placement.kind() != KIND_GUARD || above_difficulty(placement.params, difficulty)) continue;
        const std::optional<std::uint32_t> old = first_tag(placement.params, TAG_SKIN);
        if (!old || (*old & SKIN_FAMILY_MASK) != SKIN_FAMILY) continue;
        const std::uint32_t base = *old == RESKINNED_FROM && tables.level_id == RESKINNED_LEVEL ? RESKINNED_TO : *old;
        // The variant is chosen from the base after the level's reskin, not from the tag. Without
        // a variant the base itself stands, so the reskin alone can already count as a change.
        const std::uint32_t skin =
            placement_tag_values(base, placement, *tables.guard_bits, tables.level_id, difficulty).value_or(base);
        if (skin == *old) continue;

        // Every instance at the guard's spot goes, whoever placed it there.
        const PositionBits at = position_bits(placement.position);
        // The list always names the instances now standing at the spot. If a second guard shares
        // the position, it removes the parts added for the first one, and the later skin stays in
        // the override map.
        std::vector<std::size_t>& here = at_position[at];
        for (const std::size_t k : here) removed[k] = true;
        here.clear();
        if (const auto found = level.skins.find(skin); found != level.skins.end()) {
            const std::size_t first = entities.size();
            append_skin_parts(level, found->second, placement, i, entities);
            for (std::size_t k = first; k < entities.size(); ++k) here.push_back(k);
            // Marks must grow with the list, because a later guard at the same spot may mark these
            // new entries, which would lie past the end otherwise.
            removed.resize(entities.size(), false);
        }
        // Kept even when the level lacks the skin: the characters phase still asks for it.
        out.guard_skin_overrides.insert_or_assign(at, skin);
    }

    // Closes the gaps in place and keeps the order. With the middle one of three removed, entry 2
    // moves to slot 1 and the size becomes 2. The test for `kept != k` avoids moving an entry onto
    // itself.
    std::size_t kept = 0;
    for (std::size_t k = 0; k < entities.size(); ++k)
        if (!removed[k]) {
            if (kept != k) entities[kept] = std::move(entities[k]);
            ++kept;
        }
    entities.resize(kept);
}

// Picks the first guard instance found for each skin tag and copies all that stands at its
// position, whatever its kind. Skins that are 0 or missing from the level are passed over.
void park_guard_skins(const Level& level, std::vector<EntityInstance>& entities) {
    std::vector<std::pair<std::uint32_t, PositionBits>> skins;
    std::set<std::uint32_t> seen;
    for (const EntityInstance& e : entities) {
        if (e.instance.kind_byte() != KIND_GUARD) continue;
        const std::optional<std::uint32_t> skin = first_tag(e.instance.tags, TAG_SKIN);
        if (!skin || *skin == 0 || !level.skins.contains(*skin) || !seen.insert(*skin).second) continue;
        skins.emplace_back(*skin, position_bits(e.instance.position));
    }
    if (skins.empty()) return;
    std::map<PositionBits, std::vector<std::size_t>> at_position;
    // Only the wanted positions are entered, so the pass below indexes just the instances that
    // will be copied.
    for (const auto& [skin, at] : skins) at_position.try_emplace(at);
    for (std::size_t k = 0; k < entities.size(); ++k)
        if (const auto found = at_position.find(position_bits(entities[k].instance.position));
            found != at_position.end())
            found->second.push_back(k);

    std::vector<EntityInstance> parked;
    for (std::size_t i = 0; i < skins.size(); ++i) {
        const std::vector<std::size_t>& originals = at_position.at(skins[i].second);
        for (std::uint32_t k = 0; k < PARKED_COPIES; ++k) {
            // Each copy gets its own x, so the characters phase can tell them apart by position:
            // copy 2 of skin 1 is number 5 and lies at -1000005. The meshes of one copy share that
            // x.
            const float x = PARKED_AT - static_cast<float>(i * PARKED_COPIES + k);
            for (const std::size_t original : originals) {
                // A copy belongs to no placement, so no spawner state is looked up for it.
                EntityInstance copy{std::nullopt, entities[original].instance};
                copy.instance.position = {x, PARKED_AT, PARKED_AT};
                // The transform's translation has to change with the position, or the mesh would
                // still be placed at the original guard.
                copy.instance.transform[3] = {x, PARKED_AT, PARKED_AT, 1.0f};
                parked.push_back(std::move(copy));
            }
        }
    }
    entities.insert(entities.end(), std::make_move_iterator(parked.begin()), std::make_move_iterator(parked.end()));
}

}  // namespace

// Bits compare exactly and give the map a strict order even for NaN. The price is that 0.0 and
// -0.0 count as different positions.
PositionBits position_bits(const Vec3& p) {
    return {std::bit_cast<std::uint32_t>(p.x), std::bit_cast<std::uint32_t>(p.y), std::bit_cast<std::uint32_t>(p.z)};
}

// Tells whether a guard changes skin at this difficulty and to which. One bit descriptor per
// difficulty selects a mask and one of three tag values; a nonzero result means the class's
// variant is worn. Difficulties other than 1 to 3 have none.
std::optional<std::uint32_t> placement_tag_values(std::uint32_t base, const Placement& placement,
                                                  const DroneTypes& guard_bits, std::uint32_t level_id,
                                                  std::uint32_t difficulty) {
    std::size_t descriptor = 0;
    switch (difficulty) {
        case 1: descriptor = 9; break;
        case 2: descriptor = 5; break;
        case 3: descriptor = 8; break;
        default: return std::nullopt;
    }
    if (guard_bits.bit_descs.size() < descriptor + 1) return std::nullopt;
    std::array<std::uint32_t, 3> words{};
    for (std::size_t w = 0; w < words.size(); ++w) words[w] = placement.param(TYPE_BIT_TAGS[w]);
    // The low byte selects word and shift, the rest the mask. For 0x0211 the selector is 17 and
    // the mask number 2; 17 & 7 is 1, so the word is tag 19's, and 17 / 8 shifts by 2. A mask of
    // 0x0C and a tag value of 0x08 then give 2, so the variant applies.
    const std::uint32_t sel = guard_bits.bit_descs[descriptor] & 0xFFu;
    const std::uint32_t mask_index = guard_bits.bit_descs[descriptor] >> 8u;
    // A mask number past the table gives mask 0, which ends in no variant.
    const std::uint32_t mask = mask_index < guard_bits.bit_masks.size() ? guard_bits.bit_masks[mask_index] : 0u;
    // The shift is at most 31: `sel` is a byte.
    const std::uint32_t value = (mask & words[(sel & 7u) % 3u]) >> (sel / 8u);
    if (value == 0) return std::nullopt;

    const std::uint16_t kind = model_kind(base, placement.param(TAG_WEAPON), level_id).kind;
    // The range test comes before the subtraction, so class 0 cannot wrap to a huge index. Class 6
    // reads slot 5 and gets 0x05000093; classes 4 and 5 have 0 and keep their skin.
    if (kind < 1 || kind > CLASS_VARIANTS.size() || CLASS_VARIANTS[kind - 1u] == 0) return std::nullopt;
    return CLASS_VARIANTS[kind - 1u];
}

GatheredInstances gather_level_instances(const Level& level, bool flagged_only, const sim::SceneBuildTables* tables,
                                         std::uint32_t difficulty) {
    GatheredInstances out;

    // Wires and switched geometry are drawn by later phases; the unmarked
    // kind-0x20 placements are not drawn as static meshes.
    const InstanceList placed = level.scene_instances(flagged_only);
    out.mesh_instances.reserve(placed.instances.size());
    for (const PlacedInstance& p : placed.instances) {
        const std::uint8_t kind = p.kind();
        if (kind == KIND_WIRE || kind == KIND_SWITCHED_A || kind == KIND_SWITCHED_B) continue;
        // Mark and kind are compared together, so a kind-0x20 placement that carries the mark is
        // kept.
        if ((p.kind_word & SCENE_MARK_AND_KIND) == UNMARKED_KIND_20) continue;
        out.mesh_instances.push_back(mesh_instance(p));
    }

    const SkinAttachmentList attached = level.read_instances();
    out.entity_instances.reserve(attached.attachments.size());
    for (const SkinAttachment& a : attached.attachments) {
        MeshInstance instance = mesh_instance(a);
        // The difficulty test applies to guards only; other kinds keep their instances even with
        // such a tag.
        if (instance.kind_byte() == KIND_GUARD && above_difficulty(instance.tags, difficulty)) continue;
        out.entity_instances.push_back({a.placement, std::move(instance)});
    }

    const std::optional<std::size_t> primary = level.primary_part();
    // Without tables or guard bits the guards keep the skins they were placed with, and the
    // override map stays empty.
    if (tables && tables->guard_bits && primary && *primary < level.parts.size())
        apply_skin_variants(level, *primary, *tables, difficulty, out);
    park_guard_skins(level, out.entity_instances);
    out.entity_transforms = level.entity_transforms();
    return out;
}

// Also builds the animation index from the banks, which the characters phase needs to resolve its
// scripts, so this must run before it.
void SceneBuilder::gather_instances() {
    anim_index_ = sim::build_anim_index(anim_banks_);
    GatheredInstances gathered = gather_level_instances(level_, flagged_only_, tables_, difficulty_);
    mesh_instances_ = std::move(gathered.mesh_instances);
    entity_instances_ = std::move(gathered.entity_instances);
    guard_skin_overrides_ = std::move(gathered.guard_skin_overrides);
    entity_transforms_ = std::move(gathered.entity_transforms);
}

}  // namespace gw::scene
