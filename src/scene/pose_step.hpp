// One pose for every character of the scene, in list order: the guards'
// job results taken over, then the player's body on a mounted gun, animated
// objects, cut-scene actors, the other slots' bodies, the held item and every
// other character on its own track. Also the per-character hidden flags.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

#include "core/console_math.hpp"
#include "formats/model/skeleton.hpp"
#include "scene/frame_state.hpp"
#include "scene/visibility.hpp"

namespace gw::scene {

struct Scene;
struct SkinnedModel;

// (character id, track index, frame) -> the sampled frame, shared within one
// call by characters that show the same track frame.
struct TrackSample {
    std::vector<Mat4> skin;
    std::vector<Mat4> bones;
    float root_height = 0.0f;
};
using TrackSampleKey = std::tuple<std::uint32_t, std::uint64_t, std::uint32_t>;
using FrameSampleCache = std::map<TrackSampleKey, TrackSample>;

// A guard pose slot: not posed, or the job's pose (which may be no pose).
using GuardPoseSlot = std::optional<CharPose>;

// The hiding root: every vertex collapses to a point far below the level.
Mat4 hiding_root();

// The skeleton the character's samplers take, rebuilt from what the scene
// keeps of it: the rest points, the translated-bone words (the first two in
// `skeleton_word`, low word first, the third in `skeleton_word2`), the id and
// the bone count.
Skeleton model_skeleton(const SkinnedModel& character);

// A character on one frame of its model's own track, stood by the track's
// root height on the floor found under it (or relative to its placement when
// none was found). No pose for a model without a track list in the scene, a
// track outside it or a failed sample.
CharPose static_character_pose(const Scene& scene, const SkinnedModel& character, AnimSource source,
                               FrameSampleCache& cache);

std::vector<CharPose> pose_scene_characters(const FrameSwitches& frame, std::vector<GuardPoseSlot>& guard_slots,
                                            FrameSampleCache& cache);
std::vector<std::uint8_t> character_hidden_flags(const FrameSwitches& frame);

}  // namespace gw::scene
