/*
 * Looks up models through the level's mesh index and builds the small records the character build
 * passes around. `indexed_model` does the range checks that `name_bytes` leaves to its caller. The
 * rest copy fields into new values or unpack packed words, and no state is kept between calls.
 */
#include "scene/character_parts.hpp"

#include <algorithm>

#include "formats/level/name_ids.hpp"
#include "scene/placement_mesh.hpp"

namespace gw::scene {

std::optional<EntityRef> indexed_model(const Level& level, std::uint32_t id) {
    // The cast keeps the bit pattern, so an id of 0xFFFFFFFF is looked up as -1.
    const std::optional<EntityRef> ref = level.resolve(static_cast<std::int32_t>(id));
    // Levels assembled in memory may index models that are not there.
    if (!ref || ref->part >= level.parts.size() || ref->entity >= level.parts[ref->part].entities.size())
        return std::nullopt;
    return ref;
}

bool is_skinned_model(const LevelEntity& model) { return model.graphics.skin_info != 0; }

MeshInstance template_instance(const Level& level) {
    MeshInstance tmpl;
    // In a level without parts the fallback 0 fails the size test below, so `front` is reached
    // only when there is a placement.
    const std::size_t part = level.primary_part().value_or(0);
    if (part >= level.parts.size() || level.parts[part].placements.empty()) return tmpl;
    const Placement& first = level.parts[part].placements.front();
    tmpl.tags = first.params;
    tmpl.model_id = static_cast<std::uint32_t>(first.entity_id);
    tmpl.kind = first.kind_word;
    tmpl.position = first.position;
    tmpl.angles = first.angles;
    tmpl.params = placement_params(first);
    tmpl.mesh_word = first.entity_index;
    return tmpl;
}

SkinnedModel skinned_model_of(const CharacterSkin& skin, const Skeleton& skeleton) {
    SkinnedModel model;
    model.skin = skin;
    model.bones = skeleton.points;
    // The first word fills the low half: words 1 and 2 give 0x0000000200000001. Both are widened
    // first, since shifting a 32-bit value by 32 is undefined.
    model.skeleton_word = std::uint64_t{skeleton.word1} | std::uint64_t{skeleton.word2} << 32;
    model.skeleton_word2 = skeleton.word3;
    model.skeleton_id = skeleton.id;
    model.skeleton_bones = skeleton.bone_count;
    return model;
}

std::optional<AttachPoint> first_attach_point(std::span<const AttachPoint> points, std::uint32_t kind) {
    const auto it = std::ranges::find_if(points, [kind](const AttachPoint& p) { return p.kind == kind && p.bone >= 0; });
    if (it == points.end()) return std::nullopt;
    return *it;
}

std::vector<std::uint8_t> name_bytes(const Level& level, EntityRef model) {
    // Nothing is checked here: `model` must lie within the level's lists.
    const std::string& name = level.parts[model.part].entities[model.entity].name;
    return {name.begin(), name.end()};
}

SceneInstance bound_instance(std::uint32_t owner, std::int64_t bone, const Mat4& transform) {
    SceneInstance rec;
    rec.kind = 0;
    rec.bone = bone;
    rec.transform = transform;
    rec.owner = owner;
    return rec;
}

Mat4 attach_matrix(const AttachPoint& point) { return quat_to_matrix(point.rotation, point.offset); }

std::vector<std::uint32_t> mp_anim_script_ids(const std::array<std::uint8_t, 320>& block) {
    std::array<std::uint32_t, 80> words{};
    // The 80 words cover all 320 bytes; bytes 78 56 34 12 read as 0x12345678 on any host.
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = std::uint32_t{block[4 * i]} | std::uint32_t{block[4 * i + 1]} << 8 |
                   std::uint32_t{block[4 * i + 2]} << 16 | std::uint32_t{block[4 * i + 3]} << 24;
    return collect_scene_ids(words);
}

}  // namespace gw::scene
