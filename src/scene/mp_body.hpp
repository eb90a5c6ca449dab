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
#include "core/float_text.hpp"
#include "formats/model/skin.hpp"
#include "game/anim/body_layers.hpp"
#include "scene/frame_state.hpp"

namespace gw::sim {
struct Sim;
}

namespace gw::scene {

struct Scene;
struct SkinnedModel;

// The body of slot `slot`; no pose without a level state, for the local slot,
// an empty slot, a slot past 15 (unless a dying bot holds it) or any missing
// animation.
CharPose pose_mp_body(const Scene& scene, std::uint64_t slot, const SkinnedModel& character);

// The weapon a slot holds: a bot's own when a bot has the slot, else the
// slot's current weapon, or its last one while the current reads 0; 2 past
// the sixteen slots.
std::uint8_t slot_weapon(const sim::Sim& sim, std::uint64_t slot);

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

// The diagnostic line of a living body, newline included; `body` is the
// slot's layer stack, none for a slot without one. `pos` is where the body
// stands before its height correction.
std::string mp_body_debug_line(std::uint64_t slot, Vec3 pos, float yaw, float speed,
                               const script::BodyAnimLayers* body);


}  // namespace gw::scene
