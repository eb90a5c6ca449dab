#include "game/tick/level_world.hpp"

#include "game/tick/nav_collections.hpp"

namespace gw::ai {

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

std::vector<std::uint32_t> LevelWorldAccess::anim_cue_sounds(std::uint32_t object, std::int32_t from, std::int32_t to) {
    const SequenceTable* t = table(object);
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
    const std::uint32_t index = sound & 0xFFFFFu;
    return index < sounds_->size() && ((*sounds_)[index].flags0 & 1) != 0;
}

}  // namespace gw::ai
