// One frame of a scene drawn off screen into a PNG file from a camera the
// scene itself gives: the player's eye, else the level's start, else an
// overview of the scene's box. The report replay draws its final state so.
#pragma once

#include <expected>
#include <filesystem>

#include "platform/gpu.hpp"
#include "render/offscreen_shot.hpp"

namespace gw::scene {
struct Scene;
}

namespace gw::app {

// 60 degrees, whatever the camera.
inline constexpr float BENCH_FOV = 1.0471976f;
// How far above the start's floor point the start camera stands.
inline constexpr float BENCH_START_EYE = 1.6f;
// The overview looks down by this many radians.
inline constexpr float BENCH_OVERVIEW_PITCH = -0.4f;
// A body's line of sight starts this far above its point (a fresh body's;
// bodies keep no value of their own).
inline constexpr float BODY_SIGHT_OFFSET = 0.7f;

// In this order of choice: with a simulation and its player's body, his eye (his body's
// point raised by the line of sight's 0.7, his heading, his pitch value in
// quarter turns made radians); else the level's start raised by 1.6 with its
// heading, level; else the middle of the box's x range at its top, at its
// smallest z, heading 0, looking down 0.4 rad.
render::FallbackCamera bench_camera(const scene::Scene& scene);

// The frame drawn from `bench_camera` at time 0, every other option off; the
// renderer's error is passed on.
std::expected<render::ShotPicture, platform::gpu::Error> bench_frame(const scene::Scene& scene, const std::filesystem::path& path);

}  // namespace gw::app
