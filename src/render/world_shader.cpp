/*
 * Turns a scene draw's state into a render pipeline: the draw's pass, alpha test, fog and blend
 * become shader constants, a blend state and depth settings. The shader modules are made
 * separately and reach the pipeline through its base, so draws of different state can share one
 * pair. Both modules must come from the same bindless choice.
 */
#include "render/world_shader.hpp"

#include "render/vk/spirv.hpp"

namespace gw::render {

// Values pair with VARIANT_CONSTANT_NAMES by position, so the two lists must change together. A
// draw of atest 2, pass 7, fog 1 and blend 5 with neither flag set gives 127/128, 1, 1, 1, 0, 0,
// 0, 1.
std::vector<gpu::NamedConstant> variant_constants(const scene::Draw& draw, bool notex, bool nofog) {
    const double aref = draw.atest == 2 ? 0.9921875 : draw.atest == 1 ? 0.0078125 : 0.0;
    const double values[8] = {
        aref,
        draw.atest == 2 ? 1.0 : 0.0,
        draw.pass == 7 ? 1.0 : 0.0,
        static_cast<double>(draw.fog),
        draw.pass == 4 ? 1.0 : 0.0,
        notex ? 1.0 : 0.0,
        nofog ? 1.0 : 0.0,
        draw.blend == 5 ? 1.0 : 0.0,
    };
    std::vector<gpu::NamedConstant> out;
    for (int i = 0; i < 8; ++i)
        out.push_back({VARIANT_CONSTANT_NAMES[i], values[i]});
    return out;
}

// Blend 2 takes the source away from the target: 0.5 at alpha 0.5 over 0.8 leaves 0.55. Blend 3
// leaves the colour as it was, and unlisted values get ordinary alpha blending. In every case the
// target's alpha is kept.
gpu::BlendState world_blend(std::uint8_t blend) {
    using F = gpu::BlendFactor;
    using Op = gpu::BlendOp;
    gpu::BlendComponent colour;
    switch (blend) {
    case 1: colour = {F::SrcAlpha, F::One, Op::Add}; break;
    case 2: colour = {F::SrcAlpha, F::One, Op::ReverseSubtract}; break;
    case 3: colour = {F::Zero, F::One, Op::Add}; break;
    case 4: colour = {F::DstAlpha, F::One, Op::Add}; break;
    case 5: colour = {F::One, F::One, Op::Add}; break;
    default: colour = {F::SrcAlpha, F::OneMinusSrcAlpha, Op::Add}; break;
    }
    return {colour, {F::Zero, F::One, Op::Add}};
}

// Both layouts are packed without gaps, so each stride is the sum of its formats: 12 + 8 + 4 + 4 =
// 28 for the first. A changed field moves the offsets after it, and the vertex data must follow.
std::vector<gpu::VertexStream> world_streams() {
    using V = gpu::VertexFormat;
    return {
        {28, {{0, 0, V::Float32x3}, {1, 12, V::Float32x2}, {2, 20, V::Unorm8x4}, {6, 24, V::Snorm8x4}}},
        {32,
         {{3, 0, V::Uint32x2}, {4, 8, V::Float32}, {5, 12, V::Uint32}, {7, 16, V::Sint32}, {8, 20, V::Uint32x2},
          {9, 28, V::Uint32}}},
    };
}

std::vector<gpu::VertexStream> hud_streams() {
    using V = gpu::VertexFormat;
    return {{32, {{0, 0, V::Float32x2}, {1, 8, V::Float32x2}, {2, 16, V::Float32x4}}}};
}

std::expected<WorldModules, gpu::Error> make_world_modules(gpu::Device& device, bool bindless) {
    auto vs = device.create_shader_module(bindless ? spirv::world_bindless_vs() : spirv::world_vs(), "gw-view");
    if (!vs)
        return std::unexpected(vs.error());
    auto fs = device.create_shader_module(bindless ? spirv::world_bindless_fs() : spirv::world_fs(), "gw-view");
    if (!fs)
        return std::unexpected(fs.error());
    return WorldModules{*vs, *fs};
}

std::expected<std::shared_ptr<gpu::RenderPipeline>, gpu::Error> make_world_pipeline(const WorldPipelineBase& base,
                                                                                    const scene::Draw& draw) {
    gpu::PipelineDesc desc;
    desc.label = "gw-view";
    desc.layout = base.layout;
    desc.vertex_module = base.modules.vs;
    desc.fragment_module = base.modules.fs;
    desc.constants = variant_constants(draw, base.notex, base.nofog);
    desc.streams = world_streams();
    desc.colour_format = base.format;
    desc.blend = world_blend(draw.blend);
    // The sky (pass 4) and pass 6 never write depth; pass 6 draws over everything.
    desc.depth_write = draw.zwrite && draw.pass != 4 && draw.pass != 6;
    // LessEqual lets a later draw at exactly the stored depth still show.
    desc.depth_compare = draw.pass == 6 ? gpu::CompareFunction::Always : gpu::CompareFunction::LessEqual;
    return base.device->create_render_pipeline(desc);
}

}  // namespace gw::render
