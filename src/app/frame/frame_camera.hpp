// The frame's view for the renderer: from the player's eye, or from whatever
// holds the view this frame (a cut-scene camera, a monitor or a loose
// camera item, a mounted gun, the death view). View code, not simulation:
// the angles go through the host's trigonometry.
#pragma once

#include <optional>

#include "app/load/loaded_level.hpp"

namespace gw::app {

struct CameraState;

// The look changes an online match has not simulated yet: the queued local
// inputs' turns, the session's extra turn and the pending look delta.
struct LookAhead {
    float yaw = 0.0f;
    float pitch = 0.0f;
    float queued_turn = 0.0f;  // the part of `yaw` the session holds
};

// The camera for `level` (none without a simulation or a local body). `ahead`
// is given in an online match while the player is neither dead nor held by a
// cut-scene.
std::optional<CameraState> frame_camera(const LoadedLevel& level, const std::optional<LookAhead>& ahead);

}  // namespace gw::app
