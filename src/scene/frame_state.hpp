// Everything one drawn frame's skinned drawing needs from the simulation:
// the pose of every character of the scene, the palette item matrices, one
// hidden flag per character and the script objects the cut-scene attachments show.
// The guards are posed as jobs on the pose pool; the rest on the caller.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <tuple>
#include <vector>

#include "core/console_math.hpp"

namespace gw::scene {

struct Scene;

// What the caller's view contributes.
struct ViewRecord {
    Vec3 camera_right;
    Vec3 camera_up;
    std::uint8_t show_all = 0;    // the guards' and plain characters' hiding rules are off
    std::uint8_t flashes_on = 0;  // the flickering flash items are drawn
};

// The arguments of `frame_state_for` besides the storage it writes.
struct FrameSwitches {
    const Scene* scene = nullptr;
    ViewRecord view;
    bool palette = false;      // set when the skin palette calls, clear for the renderer's points
    std::uint64_t browse = 0;  // its low byte is the browse switch; the whole value is passed on
    std::uint64_t browse_number = 0;
    float frame_time = 0.0f;  // ticks elapsed, with a fraction
};

// The pose of one character: skinning matrices, model-space bone matrices and
// the root from model to world space. No skin matrices: nothing of it is drawn.
struct CharPose {
    std::optional<std::vector<Mat4>> skin;
    std::vector<Mat4> bones;
    Mat4 root{};
    bool posed() const { return skin.has_value(); }
    bool operator==(const CharPose&) const = default;
};
// The no-pose state.
inline CharPose no_pose() { return {}; }

// A guard that glows in the player's special vision.
struct GlowEntry {
    std::uint64_t character = 0;
    float distance = 0.0f;
    std::uint8_t level = 0;
    std::uint8_t vision_two = 0;
    bool operator==(const GlowEntry&) const = default;
};

// One entry of the frame's effect draw list.
struct EffectDrawEntry {
    std::uint64_t present = 0;   // 1: present
    std::uint8_t pool_kind = 0;  // 0 first pool, 1 second, any other the third
    std::uint64_t record = 0;    // index into that pool
    bool operator==(const EffectDrawEntry&) const = default;
};

// A beam a guard's weapon casts from a point of its body.
struct Beam {
    Vec3 start;
    Vec3 end;
    bool operator==(const Beam&) const = default;
};

// One placed object of the script player as the cut-scene attachments show
// it: its world matrix and its alpha byte.
struct ScriptObjectEntry {
    Mat4 matrix{};
    std::uint8_t alpha = 0;
    bool operator==(const ScriptObjectEntry&) const = default;
};
using ScriptObjectKey = std::tuple<std::uint32_t, std::uint8_t, std::uint32_t>;  // (model id, variant, index)
// Per key, the matching objects from the last of the list to the first.
using ScriptObjectMap = std::map<ScriptObjectKey, std::vector<ScriptObjectEntry>>;

struct FrameState {
    std::vector<CharPose> characters;        // one per scene character
    std::vector<Mat4> palette;               // empty when the caller gave its own storage
    std::vector<std::uint8_t> hidden_flags;  // one per scene character, 1 hidden
    std::optional<ScriptObjectMap> attachment_map;
    // The frame's one effect draw list (none without a simulation) and its
    // glowing guards, kept for the colours that read them after the posing.
    std::optional<std::vector<EffectDrawEntry>> effects;
    std::vector<GlowEntry> glow;
    bool operator==(const FrameState&) const = default;
};

// The world-space skin matrices a caller may ask for, per character index.
using SkinOut = std::vector<std::optional<std::vector<Mat4>>>;

// The frame's state. `palette`, when given, receives the item matrices (at
// least as long as the palette item count); `skin_out`, when given, receives
// each posed guard's world-space skin matrices at its character index.
FrameState frame_state_for(const Scene& scene, std::uint64_t browse, std::uint64_t browse_number, float frame_time,
                           const ViewRecord& view, bool palette_flag, std::span<Mat4>* palette, SkinOut* skin_out);

// The world point of every point item of the scene, from a frame state made
// without a palette.
std::vector<Vec3> frame_state_for_render(const Scene& scene, std::uint64_t browse, std::uint64_t browse_number,
                                         float frame_time, const ViewRecord& view);

// The frame's parts that read the posed characters, each on its own so that
// they can be checked without the rest of the frame.

// Where the frame looks from: the active cut-scene camera's translation, else
// the local player's eye. The origin without a simulation.
Vec3 frame_eye_point(const Scene& scene);

inline constexpr std::size_t GLOW_LIMIT = 8;
inline constexpr std::size_t BEAM_LIMIT = 4;

// The guards that glow in the player's special vision (vision mode 2, or a
// zoomed weapon 26 or 27, which glows at every distance): one entry per guard,
// for its first drawn character, the nearest GLOW_LIMIT kept (equal distances
// in table order). Empty without a simulation.
std::vector<GlowEntry> glow_list(const FrameSwitches& frame, std::span<const CharPose> characters, Vec3 eye);
// Sorts `list` by distance, nearest first in a total order (a NaN distance
// last, so it never displaces a real one; equal distances keep their order),
// and keeps the first GLOW_LIMIT.
void keep_nearest_glows(std::vector<GlowEntry>& list);

// The beams of the guards armed with weapon 24: from the first kind-11
// attachment point of each drawn guard, 100 units along the point's negative
// x axis or up to what the world puts in the way; one per start point, the
// nearest BEAM_LIMIT to the eye kept. Empty without a simulation.
std::vector<Beam> beam_list(const FrameSwitches& frame, std::span<const CharPose> characters, Vec3 eye);

// The held item's own character, hidden while the view follows a thrown
// object or a monitor shows a camera; none otherwise.
std::optional<std::uint64_t> held_item_to_hide(const Scene& scene);

}  // namespace gw::scene
