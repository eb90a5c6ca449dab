// The HUD's elements of particular situations, each a step of the frame
// (`hud_draw_list`): the goggles' overlays, the sun's lens flare, the
// security-camera view, the remote unit's view, the guided missile's camera
// view, the target marker of the two marker weapons, the air meter, the
// status board of its one level, and the scopes with their side bars on wide
// pictures. They read the frame's inputs and add to its list, nothing else.
#pragma once

#include <cstdint>

#include "render/draw_list_2d.hpp"
#include "ui/hud_frame.hpp"

namespace gw::ui {

void hud_vision_overlays(render::DrawList2d& list, const HudInputs& in);
void hud_lens_flare(render::DrawList2d& list, const HudInputs& in);
void hud_security_camera(render::DrawList2d& list, const HudInputs& in, const HudFlags& flags);
void hud_remote_unit(render::DrawList2d& list, const HudInputs& in, const HudFlags& flags);
void hud_guided_camera(render::DrawList2d& list, const HudInputs& in, const HudFlags& flags);
void hud_target_marker(render::DrawList2d& list, const HudInputs& in, const HudFlags& flags);
void hud_air_meter(render::DrawList2d& list, const HudInputs& in);
void hud_status_board(render::DrawList2d& list, const HudInputs& in);
void hud_zoom(render::DrawList2d& list, const HudInputs& in);

// The guided camera's view of a point: where it lands on the virtual screen,
// none when it is not in front of the camera.
std::optional<ScreenPoint> guided_projection(Vec3 camera, Vec3 dir, Vec3 point);
// The noise element's hash of a frame counter, with the second seed the
// texture offset's.
std::uint32_t guided_noise_hash(std::uint32_t frame, std::uint32_t seed);
inline constexpr std::uint32_t NOISE_ALPHA_SEED = 0x85EBCA6B, NOISE_OFFSET_SEED = 0x0BD794D6;

inline constexpr std::uint32_t STATUS_BOARD_LEVEL = 0x0700001B;
inline constexpr std::uint32_t PLAIN_SPRITE = 0x3000002;

}  // namespace gw::ui
