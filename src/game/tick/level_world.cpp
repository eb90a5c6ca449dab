/*
 * Answers script queries by looking ids up in the level's tables, which it holds as plain pointers
 * and does not own. A null pointer stands for a table the level lacks, so each lookup tests it
 * first. Animation questions share one sequence-table lookup, and bone questions go through the
 * pose assets. Queries with an optional result answer none on failure, while the two sound lists
 * come back empty.
 */
#include "game/tick/level_world.hpp"

#include "game/ai/body/dynamic_parts.hpp"
#include "game/tick/nav_collections.hpp"

namespace gw::ai {

// The result points into the table's own storage, so it must not be kept past the table.
const SequenceTable* LevelWorldAccess::table(std::uint32_t id) const {
    if (records_ == nullptr) return nullptr;
    const auto found = records_->find(id);
    return found == records_->end() ? nullptr : &found->second;
}

std::optional<std::uint16_t> LevelWorldAccess::anim_frames(std::uint32_t object) {
    const SequenceTable* t = table(object);
    if (t == nullptr) return std::nullopt;
    return t->value;
}

std::optional<std::span<const std::uint32_t>> LevelWorldAccess::id_list(std::uint32_t id) {
    if (id_lists_ == nullptr) return std::nullopt;
    const auto found = id_lists_->find(id);
    if (found == id_lists_->end()) return std::nullopt;
    // The span views the stored vector without copying it; a stored empty list gives an empty
    // span, not none.
    return std::span<const std::uint32_t>(found->second);
}

std::optional<Mat4> LevelWorldAccess::anim_parent_matrix(std::uint32_t skin, std::uint32_t script, float frames) {
    if (pose_ == nullptr) return std::nullopt;
    const std::vector<DynamicPart> parts = set_dynamic_parts(*pose_, skin, script, frames);
    if (parts.empty()) return std::nullopt;
    // The matrix is copied into the result, as `parts` dies on return.
    return parts.front().matrix;
}

std::optional<Mat4> LevelWorldAccess::anim_matrix(std::uint32_t skin, std::uint32_t script, float frame) {
    return bone_matrix(skin, script, frame, 0);
}

std::optional<Mat4> LevelWorldAccess::bone_matrix(std::uint32_t skin, std::uint32_t script, float frames,
                                                  std::uint32_t bone) {
    if (pose_ == nullptr) return std::nullopt;
    return script_bone_matrix(*pose_, skin, script, frames, bone);
}

std::vector<std::uint32_t> LevelWorldAccess::anim_cue_sounds(std::uint32_t object, std::int32_t from, std::int32_t to) {
    const SequenceTable* t = table(object);
    // An unknown id looks the same here as a window without events; anim_foot_codes tells the two
    // apart.
    if (t == nullptr) return {};
    return collect_event_values(t->records, from, to);
}

std::vector<SoundSpan> LevelWorldAccess::anim_sound_spans(std::uint32_t object, std::int32_t from, std::int32_t to) {
    const SequenceTable* t = table(object);
    if (t == nullptr) return {};
    std::vector<SoundSpan> out;
    for (const AnimTimedEvent& e : collect_timed_events(t->records, from, to))
        out.push_back({e.value, static_cast<std::uint32_t>(e.offset)});
    return out;
}

std::optional<std::vector<std::uint8_t>> LevelWorldAccess::anim_foot_codes(std::uint32_t object, std::int32_t from,
                                                                           std::int32_t to) {
    const SequenceTable* t = table(object);
    if (t == nullptr) return std::nullopt;
    return collect_event_codes(t->records, from, to);
}

std::optional<ObjectSphere> LevelWorldAccess::object_sphere(std::uint32_t object) {
    if (spheres_ == nullptr) return std::nullopt;
    const auto found = spheres_->find(object);
    if (found == spheres_->end()) return std::nullopt;
    const SphereRow& s = found->second;
    return ObjectSphere{s.offset.x, s.offset.y, s.offset.z, s.radius};
}

bool LevelWorldAccess::sound_flag(std::uint32_t sound) {
    if (sounds_ == nullptr) return true;
    // The bits above the low 20 do not count: 0x3100005 and 0x5 both read row 5.
    const std::uint32_t index = sound & 0xFFFFFu;
    return index < sounds_->size() && ((*sounds_)[index].flags0 & 1) != 0;
}

}  // namespace gw::ai
