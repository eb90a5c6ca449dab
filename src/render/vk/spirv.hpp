// The shaders' SPIR-V, compiled from the GLSL beside this header when the
// program is built.
#pragma once

#include <cstdint>
#include <span>

namespace gw::spirv {

std::span<const std::uint32_t> world_vs();
std::span<const std::uint32_t> world_fs();
std::span<const std::uint32_t> world_bindless_vs();
std::span<const std::uint32_t> world_bindless_fs();
std::span<const std::uint32_t> hud_vs();
std::span<const std::uint32_t> hud_fs();
std::span<const std::uint32_t> hud_fs_ps2();

}  // namespace gw::spirv
