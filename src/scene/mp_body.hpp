// The body of another multiplayer slot (a remote player or a bot): alive on
// its layer stack or a standing animation bent toward its aim, or dying.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/console_math.hpp"
#include "formats/model/skin.hpp"
#include "game/anim/body_layers.hpp"
#include "scene/frame_state.hpp"

namespace gw::scene {

struct Scene;
struct SkinnedModel;

CharPose pose_mp_body(const Scene& scene, std::uint64_t slot, const SkinnedModel& character);

// The hand a weapon hangs on: the first point of kind byte + 3 on a bone, else
// of kind byte + 1; none for byte 255 or no such point.
std::optional<std::pair<std::int32_t, Mat4>> attach_point_matrix(std::span<const AttachPoint> points,
                                                                 std::uint8_t attachment);

// One (kind, frame, level) per layer, for the debug line.
struct LayerTriple {
    std::string kind;  // "Idle(n)", "Walk { walk: w, run: r, run_weight: x }", …
    float frame = 0.0f;
    float level = 0.0f;
};
std::vector<LayerTriple> collect_mp_body_layers(const script::BodyAnimLayers& body);

}  // namespace gw::scene
