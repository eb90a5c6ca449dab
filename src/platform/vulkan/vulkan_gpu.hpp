// The Vulkan back-end of the GPU interface. Every adapter it lists is a
// Vulkan one; the instance options' indirect validation becomes a check of
// each multi-draw's commands on the CPU (Vulkan itself checks nothing there).
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/gpu.hpp"

namespace gw::platform::gpu {

std::expected<std::unique_ptr<Instance>, Error> create_vulkan_instance(const InstanceOptions& options);

// The named specialization constants of a SPIR-V module: name, constant id and
// the constant's scalar kind.
enum class SpecKind : std::uint8_t { Bool, Int32, Uint32, Float32 };
struct SpecConstant {
    std::string name;
    std::uint32_t id = 0;
    SpecKind kind = SpecKind::Float32;
};
// Reads the module's names and decorations; a truncated or foreign stream
// gives what was read before the damage (the driver then rejects the module).
std::vector<SpecConstant> spirv_spec_constants(std::span<const std::uint32_t> words);

}  // namespace gw::platform::gpu
