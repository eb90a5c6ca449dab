// The multiplayer test harness of a headless shot: --mp-drive moves slot 1
// by a small script through the match's networked tick, and the --mp-shots
// ticks are drawn to PNG files from an orbit camera around a slot
// (--mp-look, --mp-look-follow), each with a line on slot 1's animation.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.hpp"
#include "app/entry/command_line.hpp"
#include "app/load/loaded_level.hpp"
#include "core/error.hpp"
#include "game/anim/body_layers.hpp"

namespace gw::app {

// One piece of a drive script, "a-b[:keys]": ticks a to b (inclusive) with
// the axes and buttons of its keys (f forward, s strafe, t turn, l look,
// c crouch, j jump, k kill; a key without "=v" means 1).
struct DriveSegment {
    std::uint32_t first = 0, last = 0;
    float forward = 0.0f, strafe = 0.0f, turn = 0.0f, look = 0.0f;
    bool crouch = false, jump = false, kill = false;
    bool operator==(const DriveSegment&) const = default;
};

// Segments split at ";", every piece trimmed, empty ones skipped.
std::expected<std::vector<DriveSegment>, Error> parse_drive_script(std::string_view script);

// The orbit camera's slot, distance, height and angle (1, 2.5, 1.2 and 0
// unless --mp-look gives them).
struct HarnessLook {
    std::uint32_t slot = 1;
    float distance = 2.5f, height = 1.2f, angle = 0.0f;
};
HarnessLook harness_look(const std::optional<MpLookValue>& look);

// The field of view of every harness shot: 60 degrees.
inline constexpr float HARNESS_FOV = 1.0471976f;

// The camera `look.distance` from the slot's body along its heading turned
// by `look.angle`, `look.height` above its feet, looking at a point a unit
// above them; none without a match, for the local slot, a slot past 15 or
// one without a body. A slot past the match's people is a bot's: its body
// stands 0.7 below its stored eye and faces a quarter turn less its yaw.
std::optional<CameraState> harness_look_camera(const sim::Sim& sim, const HarnessLook& look);

// What a layer plays: its kind, its animations and a move layer's weight
// between them; the trace prints it as the layer's blend value.
struct LayerKey {
    std::uint32_t kind = 0;
    std::uint32_t anim = 0;
    std::uint32_t anim2 = 0;
    float move_weight = 0.0f;
    bool operator==(const LayerKey&) const = default;
};

// A layer as the trace lists it: its key, its blend level rounded to 0.1 and
// its progress (0 to 1) rounded to 0.01, halves away from zero.
struct RoundedLayer {
    LayerKey key;
    float level = 0.0f;
    float progress = 0.0f;
    bool operator==(const RoundedLayer&) const = default;
};
std::vector<RoundedLayer> rounded_layers(std::span<const script::AnimLayer> layers);

// The shot's line on slot 1: its animation layers, phase, aim, crouch and
// dead flags, and its body's height and eye height (a bot's body when the
// match has one person or none).
std::string harness_shot_line(const sim::Sim& sim, std::uint32_t tick);

// The tick list of --mp-shots, or the single last tick without it.
std::expected<std::vector<std::uint32_t>, Error> harness_shot_ticks(const GameArgs& args, std::uint32_t ticks);

// Ticks 1..`ticks` of the match with slot 1 driven by `script`, the shots
// written as "<shot without .png>_t<tick, 4 digits>.png".
std::expected<void, Error> mp_harness_step(LoadedLevel& level, const GameArgs& args, const GameOptions& options,
                                           std::string_view script, std::string_view shot, std::uint32_t ticks,
                                           const std::function<void(std::string_view)>& print);

}  // namespace gw::app
