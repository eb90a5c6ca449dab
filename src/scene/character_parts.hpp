// What the character phases of the build share: the models the level's mesh
// index names, the placement template the bodies and view models are cut
// with, a skinned model dressed in a skin, and the skin's attach points.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/console_math.hpp"
#include "formats/level/level.hpp"
#include "formats/model/skeleton.hpp"
#include "formats/model/skin.hpp"
#include "scene/scene.hpp"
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

// The animation script ids of the multiplayer animation block: the block read
// as 80 little-endian words.
std::vector<std::uint32_t> mp_anim_script_ids(const std::array<std::uint8_t, 320>& block);

}  // namespace gw::scene
