// The world access that scripts get from the level's own tables: how long an
// animation runs and which events it fires between two frames (its sequence
// table), an object's sphere (the object sphere table), a sound's flag (the
// sound table), the lists stored by id, and where a character's parts and
// bones are when its script poses it (the pose assets).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "game/tick/tick.hpp"
#include "game/script/world_access.hpp"

namespace gw::ai {

class LevelWorldAccess final : public WorldAccess {
public:
    // Holds the tables, not `refs`: the view outlives a copy of the refs it was made from.
    explicit LevelWorldAccess(const TickRefs& refs)
        : records_(refs.anim_records),
          spheres_(refs.spheres),
          sounds_(refs.sounds),
          pose_(refs.pose_assets),
          id_lists_(refs.id_lists) {}

    // The animation's length; none for an id the sequence tables lack.
    std::optional<std::uint16_t> anim_frames(std::uint32_t object) override;
    std::optional<std::span<const std::uint32_t>> id_list(std::uint32_t id) override;
    // The first part of the skin posed by the script at `frames` (`set_dynamic_parts`).
    std::optional<Mat4> anim_parent_matrix(std::uint32_t skin, std::uint32_t script, float frames) override;
    // Bone 0, or the given bone, of the skin posed by the script at `frame`.
    std::optional<Mat4> anim_matrix(std::uint32_t skin, std::uint32_t script, float frame) override;
    std::optional<Mat4> bone_matrix(std::uint32_t skin, std::uint32_t script, float frames,
                                    std::uint32_t bone) override;
    // Its kind-1 events with from < frame <= to: their values, and their values with their frame offsets.
    std::vector<std::uint32_t> anim_cue_sounds(std::uint32_t object, std::int32_t from, std::int32_t to) override;
    std::vector<SoundSpan> anim_sound_spans(std::uint32_t object, std::int32_t from, std::int32_t to) override;
    // Its action codes 0, 4 and 5 in the same window; none for an unknown id.
    std::optional<std::vector<std::uint8_t>> anim_foot_codes(std::uint32_t object, std::int32_t from,
                                                             std::int32_t to) override;
    std::optional<ObjectSphere> object_sphere(std::uint32_t object) override;
    // Bit 0 of the sound's first flag byte (by the low 20 bits of its id);
    // false past the table, true for a level without one.
    bool sound_flag(std::uint32_t sound) override;

private:
    const SequenceTable* table(std::uint32_t id) const;

    const world::SequenceTables* records_;
    const std::map<std::uint32_t, SphereRow>* spheres_;
    const std::vector<SoundRow>* sounds_;
    const anim::PoseAssets* pose_;
    const std::map<std::uint32_t, std::vector<std::uint32_t>>* id_lists_;
};

// The world access the simulation asks with `refs`: the caller's own, or, when
// the caller left the neutral one, `level` over the tables `refs` holds.
inline WorldAccess& world_access_of(const TickRefs& refs, LevelWorldAccess& level) {
    return refs.world_access == &WorldAccess::neutral() ? level : *refs.world_access;
}

// The refs the tick runs with: the caller's, with `world_access_of` as their world access.
class LevelRefs {
public:
    explicit LevelRefs(const TickRefs& given) : world_(given), refs_(given) {
        refs_.world_access = &world_access_of(given, world_);
    }
    LevelRefs(const LevelRefs&) = delete;
    LevelRefs& operator=(const LevelRefs&) = delete;

    const TickRefs& refs() const { return refs_; }

private:
    LevelWorldAccess world_;
    TickRefs refs_;
};

}  // namespace gw::ai
