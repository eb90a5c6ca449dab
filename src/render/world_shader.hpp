// The world shader and the 2-D shader as pipelines see them: the eight
// variant constants a `Draw` key sets, the blend table, the depth rules and
// the vertex streams. Every world pipeline is built here from one module pair.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <vector>

#include "platform/gpu.hpp"
#include "scene/batch_map.hpp"

namespace gw::render {

namespace gpu = gw::platform::gpu;

// The names of the variant constants, in the order of their ids 0 to 7.
inline constexpr const char* VARIANT_CONSTANT_NAMES[8] = {"AREF",  "AGREATER", "VMZ",   "FOG",
                                                          "FAR",   "NOTEX",    "NOFOG", "PREMUL"};

// The eight constants of a draw's pipeline, in id order.
std::vector<gpu::NamedConstant> variant_constants(const scene::Draw& draw, bool notex, bool nofog);

// The colour blend of a blend code; the alpha channel always keeps the target's.
gpu::BlendState world_blend(std::uint8_t blend);

// Stream 0: the 28-byte world vertex; stream 1: the 32-byte skin record.
std::vector<gpu::VertexStream> world_streams();
// The 32-byte 2-D vertex.
std::vector<gpu::VertexStream> hud_streams();

struct WorldModules {
    std::shared_ptr<gpu::ShaderModule> vs, fs;
};
// The world modules, plain or with texture arrays; "gw-view" is their label.
std::expected<WorldModules, gpu::Error> make_world_modules(gpu::Device& device, bool bindless);

// What every world pipeline of one renderer shares.
struct WorldPipelineBase {
    gpu::Device* device = nullptr;
    std::shared_ptr<gpu::PipelineLayout> layout;
    WorldModules modules;
    gpu::TextureFormat format = gpu::TextureFormat::Rgba8Unorm;
    bool notex = false;
    bool nofog = false;
};

std::expected<std::shared_ptr<gpu::RenderPipeline>, gpu::Error> make_world_pipeline(const WorldPipelineBase& base,
                                                                                    const scene::Draw& draw);

}  // namespace gw::render
