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
#include "scene/frame_state.hpp"

namespace gw::scene {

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

std::vector<CharPose> pose_scene_characters(const FrameSwitches& frame, std::vector<GuardPoseSlot>& guard_slots,
                                            FrameSampleCache& cache);
std::vector<std::uint8_t> character_hidden_flags(const FrameSwitches& frame);

}  // namespace gw::scene
