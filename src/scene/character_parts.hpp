// What the character phases of the build share: the models the level's mesh
// index names, the placement template the bodies and view models are cut
// with, a skinned model dressed in a skin, and the skin's attach points.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/console_math.hpp"
#include "formats/level/level.hpp"
#include "formats/model/skeleton.hpp"
#include "formats/model/skin.hpp"
#include "scene/scene_builder.hpp"

namespace gw::scene {

// The model the level's mesh index names for `id`; none for an id it lacks
// or an entry outside the level's lists.
std::optional<EntityRef> indexed_model(const Level& level, std::uint32_t id);

// Whether the model is a skinned one (its skin word is non-zero).
bool is_skinned_model(const LevelEntity& model);

// The placement fields every body, view model and pool slot is cut with: those
// of the first placement of the primary part (of part 0 when no part is
// flagged); empty, with zero fields, when that part has no placement. The
// mesh and transform are left for each use to set.
MeshInstance template_instance(const Level& level);

// A fresh skinned model wearing a copy of `skin` on `skeleton`: the bones'
// rest points and the skeleton's fields copied, every other field as a new
// record has it.
SkinnedModel skinned_model_of(const CharacterSkin& skin, const Skeleton& skeleton);

// The first attach point of `kind` that hangs on a bone (bone 0 or more).
std::optional<AttachPoint> first_attach_point(std::span<const AttachPoint> points, std::uint32_t kind);

// Where a model hangs on its point: the point's rotation and offset.
Mat4 attach_matrix(const AttachPoint& point);

// Batch groups: 3 joins the owner's batches of equal material, 4 keeps batches of its own.
inline constexpr std::uint8_t GROUP_OWNED = 3;
inline constexpr std::uint8_t GROUP_LOOSE = 4;

// The model's name as bytes.
std::vector<std::uint8_t> name_bytes(const Level& level, EntityRef model);

// A record on bone `bone` of skinned model `owner`; every flag off.
SceneInstance bound_instance(std::uint32_t owner, std::int64_t bone, const Mat4& transform);

// Adds `model` through `add(model, group, owner)` bound to the record that is
// pushed right after it, so the palette reference of its vertices names that
// record. Returns the record's index.
template <class Add>
std::uint32_t attach(Add& add, std::vector<SceneInstance>& instances, EntityRef model, std::uint8_t group,
                     SceneInstance record) {
    const auto at = static_cast<std::uint32_t>(instances.size());
    add(model, group, SkinOwner{record.owner, at});
    instances.push_back(std::move(record));
    return at;
}

// A third-person body's own models for skinned model `c`: the skin's present
// body parts, then the models on its part bones. Returns the name of the last
// body part added (empty when none was).
template <class Add>
std::vector<std::uint8_t> add_body_models(const Level& level, const CharacterSkin& skin, std::uint32_t c,
                                          std::vector<SceneInstance>& instances, Add& add) {
    std::vector<std::uint8_t> name;
    for (const std::optional<std::uint32_t>& part : skin.part_refs) {
        if (!part) continue;
        const std::optional<EntityRef> model = indexed_model(level, *part);
        if (!model) continue;
        add(*model, GROUP_OWNED, SkinOwner{c, std::nullopt});
        name = name_bytes(level, *model);
    }
    for (const auto& [bone, id] : skin.part_bones) {
        if (!id) continue;
        if (const std::optional<EntityRef> model = indexed_model(level, *id))
            attach(add, instances, *model, GROUP_OWNED, bound_instance(c, bone, IDENTITY));
    }
    return name;
}

// The animation script ids of the multiplayer animation block: the block read
// as 80 little-endian words.
std::vector<std::uint32_t> mp_anim_script_ids(const std::array<std::uint8_t, 320>& block);

}  // namespace gw::scene
