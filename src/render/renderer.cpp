// Building the renderer of one scene, in the order its GPU objects are made.
#include "render/renderer.hpp"

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <tuple>

#include <fmt/core.h>

#include "core/switches.hpp"
#include "render/vk/spirv.hpp"
#include "scene/draw_bindings.hpp"
#include "scene/skin_palette.hpp"

namespace gw::render {

namespace {

using gpu::BindingKind;

// Stops the process with `message`: the renderer has nothing to draw with.
[[noreturn]] void stop(const std::string& message) {
    fmt::print(stderr, "{}\n", message);
    // abort need not flush open streams, so the message is pushed out first.
    std::fflush(stderr);
    std::abort();
}

// The view borrows the vector's storage. A temporary passed in directly lives until the end of the
// full expression, which is long enough for buffer_with to hand its bytes to the queue.
template <typename T>
std::span<const std::uint8_t> byte_view(const std::vector<T>& v) {
    return {reinterpret_cast<const std::uint8_t*>(v.data()), v.size() * sizeof(T)};
}

// The buffer is exactly as large as the bytes given. COPY_DST is added here because write_buffer
// copies into it, so callers name only the usage they draw with.
std::shared_ptr<gpu::Buffer> buffer_with(gpu::Device& device, gpu::Queue& queue, std::string label,
                                         std::uint32_t usage, std::span<const std::uint8_t> bytes) {
    auto buffer = device.create_buffer({std::move(label), bytes.size(), usage | gpu::buffer_usage::COPY_DST});
    queue.write_buffer(buffer, 0, bytes);
    return buffer;
}

// The world vertices as stream 0 holds them. A vertex the palette places
// (its skin record names a row) carries the position it had before its
// owner's or object's transform, which the palette row applies: the scene's
// own position of it is already placed, and would be placed twice.
std::vector<std::uint8_t> world_vertex_bytes(const scene::Scene& scene, std::span<const SkinRecord> skin) {
    // A vertex takes 28 bytes: five floats (20), the colour (4), the normal (3) and the normal
    // mode (1). The offsets 20, 24 and 27 below follow from this.
    std::vector<std::uint8_t> out(scene.vertices.size() * 28);
    const std::size_t first_dynamic = std::min<std::size_t>(scene.static_vertex_count, scene.vertices.size());
    for (std::size_t i = 0; i < scene.vertices.size(); ++i) {
        const scene::Vertex& v = scene.vertices[i];
        std::uint8_t* at = out.data() + i * 28;
        Vec3 p = v.position;
        // vertex_extras starts at the first dynamic vertex: with 100 static vertices, vertex 130
        // reads extras[30]. A record whose a still has the default value names no row, so that
        // vertex keeps the scene's position, as does one beyond the end of either list.
        if (i >= first_dynamic && i - first_dynamic < scene.vertex_extras.size() && i < skin.size() &&
            skin[i].a != SkinRecord{}.a)
            p = scene.vertex_extras[i - first_dynamic].model_position;
        const float words[5] = {p.x, p.y, p.z, v.s, v.t};
        std::memcpy(at, words, sizeof words);
        std::memcpy(at + 20, v.colour.data(), 4);
        std::memcpy(at + 24, v.normal.data(), 3);
        at[27] = v.normal_mode;
    }
    return out;
}

// The white 1×1 texel every missing texture falls back to.
const std::vector<std::uint8_t> WHITE = {0xFF, 0xFF, 0xFF, 0xFF};

// The three 2-D pipelines differ only in the blend passed in. The depth test passes for every
// pixel and nothing is written to depth, so what covers what is decided by drawing order alone.
gpu::PipelineDesc hud_pipeline(const std::shared_ptr<gpu::PipelineLayout>& layout,
                               const std::shared_ptr<gpu::ShaderModule>& vs,
                               const std::shared_ptr<gpu::ShaderModule>& fs, gpu::TextureFormat format,
                               gpu::BlendState blend) {
    gpu::PipelineDesc d;
    d.label = "gw-view hud";
    d.layout = layout;
    d.vertex_module = vs;
    d.fragment_module = fs;
    d.streams = hud_streams();
    d.colour_format = format;
    d.blend = blend;
    d.depth_write = false;
    d.depth_compare = gpu::CompareFunction::Always;
    return d;
}

// Unwraps a creation result or ends the process with the error's message, so the code after a call
// can use the object without a check.
template <typename T>
T made(std::expected<T, gpu::Error> result) {
    if (!result)
        stop(result.error().message);
    return std::move(*result);
}

// What the renderer keeps of the scene's palette layout: the rows and
// colours it sizes its buffers by, and one skin record per vertex from the
// first dynamic vertex on.
SkinLayout skin_layout_of(const scene::PaletteLayout& l) {
    SkinLayout out;
    out.palette_bases = l.char_rows;
    out.palette_entries = l.row_count;
    out.colour_entries = l.col_count;
    out.attachment_base = l.attach_row_base;
    out.weight_stride = l.morph_stride;
    out.skin_records.reserve(l.bindings.size());
    // The layout stores its records as raw 32-bit words, so float and signed fields are
    // reinterpreted, not converted: the word 0x3F800000 becomes 1.0, where a numeric conversion
    // would give 1065353216. The values must stay in SkinRecord's field order.
    for (const scene::BindingRecord& b : l.bindings)
        out.skin_records.push_back({b[scene::BIND_ROW_A], b[scene::BIND_ROW_B], std::bit_cast<float>(b[scene::BIND_WEIGHT]),
                                    b[scene::BIND_COLOUR_ROW], std::bit_cast<std::int32_t>(b[scene::BIND_MORPH_BASE]),
                                    b[scene::BIND_WEIGHT_BASE], b[scene::BIND_MORPH_COUNT], b[scene::BIND_MORPH_END]});
    return out;
}

// The characters' morph target floats, each character's at its first
// float of the layout; at least one 16-byte block.
std::vector<float> morph_target_floats(const scene::Scene& scene, const scene::PaletteLayout& l) {
    std::vector<float> out(std::max<std::size_t>(4, l.morph_target_count), 0.0f);
    for (std::size_t k = 0; k < scene.skinned_models.size() && k < l.morph_target_bases.size(); ++k) {
        const auto& targets = scene.skinned_models[k].morph_targets;
        // A character without targets leaves its range at zero, and the others keep the bases the
        // layout gave them.
        if (!targets)
            continue;
        const std::size_t base = l.morph_target_bases[k];
        // The second bound drops floats that would run past the layout's total, so a mismatch
        // between model and layout cannot write outside the vector.
        for (std::size_t i = 0; i < targets->size() && base + i < out.size(); ++i)
            out[base + i] = (*targets)[i];
    }
    return out;
}

}  // namespace

// Runs only on the bindless path and before the modules are built, so an empty shader ends the
// process with a clear message.
void require_bindless_modules(std::span<const std::uint32_t> vs, std::span<const std::uint32_t> fs) {
    if (vs.empty() || fs.empty())
        stop("the bindless shader edits must all apply");
}

// The bindless layout is declared with the count long before the views are gathered. This ties the
// two together: a texture added to one side only stops the process here.
void require_counted_textures(std::size_t views, std::uint64_t count) {
    if (views != count)
        stop("the bindless array holds exactly the counted textures");
}

// Each creation result that is checked ends the process on failure, so the caller gets a complete
// renderer or none. Later steps read what earlier ones stored in r, so moving a step means
// checking what it uses.
std::unique_ptr<Renderer> Renderer::create(gpu::Device& device, gpu::Queue& queue, gpu::TextureFormat format,
                                           const scene::Scene& scene, RendererOptions options) {
    auto r = std::make_unique<Renderer>();
    r->options = options;
    r->format = format;

    // 1-2. The textures counted (white, every material frame, snow) and the binding path.
    std::uint64_t count = 2;
    // Each material adds its base picture and its extra frames. Two materials with 0 and 3 extra
    // frames give 2 + 1 + 4 = 7.
    for (const scene::DecodedTexture& m : scene.decoded_textures)
        count += 1 + m.frames.size();
    const gpu::Features& features = device.features();
    // All four conditions must hold. Otherwise the world pipelines use the layout of one texture
    // and one sampler, and neither bindless_layout nor bindless is set.
    const bool bindless = features.binding_arrays && features.indirect_first_instance &&
                          device.limits().max_binding_array_elements >= count &&
                          !switch_present("GW_NOBINDLESS");

    // 3. The world modules; the bindless ones are a second build of the same source.
    if (bindless)
        require_bindless_modules(spirv::world_bindless_vs(), spirv::world_bindless_fs());
    // Shared by every world pipeline built below, the effect pipelines of step 20 included, so its
    // modules and layout must be set before the first make_world_pipeline call.
    WorldPipelineBase base;
    base.device = &device;
    base.modules = made(make_world_modules(device, bindless));
    base.format = format;
    base.notex = options.notex;
    base.nofog = options.nofog;

    // 4-5. Layouts.
    const gpu::LayoutEntry frame_entries[] = {
        {0, gpu::stage::VERTEX | gpu::stage::FRAGMENT, BindingKind::StorageBuffer},
        {1, gpu::stage::VERTEX, BindingKind::StorageBuffer},
        {2, gpu::stage::VERTEX, BindingKind::StorageBuffer},
        {3, gpu::stage::VERTEX, BindingKind::StorageBuffer},
        {4, gpu::stage::VERTEX, BindingKind::StorageBuffer},
    };
    r->frame_layout = device.create_bind_group_layout(frame_entries);
    const gpu::LayoutEntry texture_entries[] = {{0, gpu::stage::FRAGMENT, BindingKind::Texture},
                                                {1, gpu::stage::FRAGMENT, BindingKind::Sampler}};
    r->texture_layout = device.create_bind_group_layout(texture_entries);
    if (bindless) {
        const gpu::LayoutEntry array_entries[] = {
            {0, gpu::stage::FRAGMENT, BindingKind::Texture, static_cast<std::uint32_t>(count)},
            {1, gpu::stage::FRAGMENT, BindingKind::Sampler}};
        r->bindless_layout = device.create_bind_group_layout(array_entries);
    }
    // Frame data comes first and textures second on both paths; only the second group's layout
    // depends on bindless.
    const std::shared_ptr<gpu::BindGroupLayout> world_groups[] = {
        r->frame_layout, bindless ? r->bindless_layout : r->texture_layout};
    base.layout = device.create_pipeline_layout(world_groups);

    // 6-7. The 2-D module and its three pipelines.
    auto hud_vs = made(device.create_shader_module(spirv::hud_vs(), "gw-view hud"));
    auto hud_fs = made(device.create_shader_module(spirv::hud_fs_ps2(), "gw-view hud"));
    const std::shared_ptr<gpu::BindGroupLayout> hud_groups_layout[] = {r->texture_layout};
    auto hud_layout = device.create_pipeline_layout(hud_groups_layout);
    using F = gpu::BlendFactor;
    using Op = gpu::BlendOp;
    // Adds the source colour in full and keeps 1 - alpha of the target, which suits colours
    // already multiplied by their alpha: 0.3 at alpha 0.5 over 0.8 gives 0.3 + 0.4 = 0.7.
    r->hud_alpha_pipeline = made(device.create_render_pipeline(hud_pipeline(
        hud_layout, hud_vs, hud_fs, format,
        {{F::One, F::OneMinusSrcAlpha, Op::Add}, {F::One, F::OneMinusSrcAlpha, Op::Add}})));
    // Adds the colours and, through the factors Zero and One, leaves the target's alpha as it was.
    r->hud_add_pipeline = made(device.create_render_pipeline(
        hud_pipeline(hud_layout, hud_vs, hud_fs, format, {{F::One, F::One, Op::Add}, {F::Zero, F::One, Op::Add}})));
    // ReverseSubtract takes the source away from the target: 0.3 drawn over 0.8 leaves 0.5. The
    // target's alpha is kept here too.
    r->hud_sub_pipeline = made(device.create_render_pipeline(hud_pipeline(
        hud_layout, hud_vs, hud_fs, format, {{F::One, F::One, Op::ReverseSubtract}, {F::Zero, F::One, Op::Add}})));

    // 8.
    r->hud_vertices = device.create_buffer(
        {"", HUD_VERTICES * 32, gpu::buffer_usage::VERTEX | gpu::buffer_usage::COPY_DST});

    // 9. One pipeline per distinct key, in first-appearance order.
    std::vector<scene::Draw> keys;
    // keys[i] and world_pipelines[i] belong together, so both lists must grow in step. The
    // finished keys are handed to collect_renderer_draws in step 20.
    for (const scene::DrawRecord& d : scene.draws) {
        const scene::Draw key = draw_key(d.draw);
        if (std::find(keys.begin(), keys.end(), key) != keys.end())
            continue;
        keys.push_back(key);
        r->world_pipelines.emplace_back(key, made(make_world_pipeline(base, key)));
    }

    // 10. The scene's palette layout and the frame's buffers.
    const scene::PaletteLayout palette_layout = scene.palette_layout();
    r->skin_layout = skin_layout_of(palette_layout);
    // A reference into r's own copy, read until step 20, so skin_layout must not be replaced in
    // between.
    const SkinLayout& layout = r->skin_layout;
    const std::uint32_t storage = gpu::buffer_usage::STORAGE | gpu::buffer_usage::COPY_DST;
    // One 4 × 4 float matrix takes 64 bytes. The minimum of one row leaves room for the identity
    // written below even when the layout has no rows.
    r->palette = device.create_buffer({"palette", 64 * std::max<std::uint64_t>(1, layout.palette_entries), storage});
    // Until the frame's palette is uploaded, its one row is the identity.
    const std::vector<float> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    queue.write_buffer(r->palette, 0, byte_view(identity));
    // One entry more than the layout counts, so the buffer is never empty: 3 entries take 64
    // bytes. Widening to 64 bits before the addition keeps the largest count from wrapping to 0.
    r->colours = device.create_buffer({"colours", 16 * (std::uint64_t{layout.colour_entries} + 1), storage});
    // The stride counts 16-byte blocks for each palette base: stride 3 with 2 bases takes 96
    // bytes. With no bases or a zero stride, one block remains so that there is something to bind.
    r->morph_weights = device.create_buffer(
        {"morph weights",
         std::max<std::uint64_t>(16, 16 * std::uint64_t{layout.weight_stride} * layout.palette_bases.size()),
         storage});
    r->morph_targets = buffer_with(device, queue, "morph targets", gpu::buffer_usage::STORAGE,
                                   byte_view(morph_target_floats(scene, palette_layout)));
    // Created with storage usage despite its name, because binding 0 of the frame layout is a
    // storage buffer.
    r->uniforms = device.create_buffer({"", uniform_buffer_size(scene.draws.size()), storage});

    // 11.
    const gpu::BindGroupEntry frame[] = {{0, r->uniforms, {}, {}},
                                         {1, r->palette, {}, {}},
                                         {2, r->colours, {}, {}},
                                         {3, r->morph_weights, {}, {}},
                                         {4, r->morph_targets, {}, {}}};
    // The group refers to these five buffer objects and its binding numbers must match
    // frame_entries. Replacing one of the buffers later would call for a new group.
    r->frame_group = device.create_bind_group(r->frame_layout, frame);

    // 12.
    gpu::SamplerDesc sampler;
    // Repeat tiles coordinates outside 0 to 1, so 1.25 samples the same place as 0.25. The one
    // sampler serves the single-texture groups and the bindless array alike.
    sampler.u = gpu::AddressMode::Repeat;
    sampler.v = gpu::AddressMode::Repeat;
    sampler.w = gpu::AddressMode::ClampToEdge;
    sampler.mag = gpu::Filter::Linear;
    sampler.min = gpu::Filter::Linear;
    sampler.mipmap = gpu::Filter::Nearest;
    r->sampler = device.create_sampler(sampler);

    // 13. Textures: white first, then each material's frames.
    auto make_texture = [&](std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> texels,
                            std::string label = {}) {
        // Sizes are raised to at least 1, so a 0 × 0 record still gets a valid 1 × 1 texture. The
        // texel test uses the raised sizes: 64 × 32 needs 8192 bytes. The texture layout and the
        // sampler must exist before the first call.
        TextureBinding t;
        t.texture = device.create_texture({std::move(label), std::max(width, 1u), std::max(height, 1u),
                                           gpu::TextureFormat::Rgba8Unorm,
                                           gpu::texture_usage::TEXTURE_BINDING | gpu::texture_usage::COPY_DST});
        // A record whose texels do not fill it keeps the texture's zeros.
        if (texels.size() >= std::uint64_t{t.texture->width} * t.texture->height * 4)
            queue.write_texture(t.texture, texels, t.texture->width * 4);
        t.view = device.create_view(t.texture);
        const gpu::BindGroupEntry entries[] = {{0, {}, {t.view}, {}}, {1, {}, {}, r->sampler}};
        t.group = device.create_bind_group(r->texture_layout, entries);
        return t;
    };
    // White takes index 0 of both material lists, so the scene's own materials start at index 1.
    r->material_groups.push_back(make_texture(1, 1, WHITE));
    r->material_frames.push_back({0, 1, 1});
    r->hud_groups = collect_hud_groups(make_texture(1, 1, WHITE), scene.named_textures, make_texture);
    for (std::size_t i = 0; i < scene.named_textures.size(); ++i) {
        const auto& [id, texture] = scene.named_textures[i];
        if (id != WOMAN_TEXTURE_ID)
            continue;
        WomanTexture woman;
        woman.binding = make_texture(texture.width, texture.height, texture.pixels, "woman");
        woman.width = texture.width;
        woman.height = texture.height;
        woman.hud_index = i + 1;
        // Named texture i has its slot at i + 1, after white. The labelled texture replaces the
        // one made for that slot, so the 2-D list and r->woman share one binding. If the id occurs
        // twice, r->woman keeps the last.
        r->hud_groups[i + 1] = woman.binding;
        r->woman = std::move(woman);
    }
    for (const scene::DecodedTexture& m : scene.decoded_textures) {
        // The size is read before the pushes below, so it is the index of the material's first
        // picture. With materials of 0 and 3 extra frames the first starts at 1 with 1 picture,
        // the second at 2 with 4.
        r->material_frames.push_back({r->material_groups.size(), static_cast<std::uint32_t>(1 + m.frames.size()),
                                      m.ticks_per_frame});
        r->material_groups.push_back(make_texture(m.width, m.height, m.pixels));
        for (const auto& frame_texels : m.frames)
            r->material_groups.push_back(make_texture(m.width, m.height, frame_texels));
    }

    // 14. Material of each draw.
    const std::vector<std::uint64_t> materials = material_indices(scene);

    // 16-17. Skin records: defaults before the first dynamic vertex and after the layout's records.
    std::vector<SkinRecord> skin(scene.vertices.size());
    // With 100 static vertices out of 150 and 40 layout records, vertices 100 to 139 take the
    // records and the rest keep the defaults. This must be finished before the vertex buffer is
    // built, since world_vertex_bytes reads the records to choose each position.
    const std::size_t first_dynamic = std::min<std::size_t>(scene.static_vertex_count, skin.size());
    for (std::size_t i = 0; i < layout.skin_records.size() && first_dynamic + i < skin.size(); ++i)
        skin[first_dynamic + i] = layout.skin_records[i];
    // 15. Vertices, the dynamic range at the positions its palette rows place.
    r->vertices = buffer_with(device, queue, "", gpu::buffer_usage::VERTEX, world_vertex_bytes(scene, skin));
    r->skin_attrs = buffer_with(device, queue, "skin attrs", gpu::buffer_usage::VERTEX, byte_view(skin));
    // Default records for BATCH_VERTICES vertices, the same number the particle, shard and snow
    // buffers of step 21 hold, so a full batch has one record for each vertex.
    r->snow_attrs = buffer_with(device, queue, "snow attrs", gpu::buffer_usage::VERTEX,
                                byte_view(std::vector<SkinRecord>(BATCH_VERTICES)));

    // 18.
    r->indices = buffer_with(device, queue, "", gpu::buffer_usage::INDEX, byte_view(scene.indices));

    // 19. Rigid pieces and their palette ranges.
    r->draw_pieces = split_rigid_mesh_runs(scene, skin);
    r->draw_ranges = draw_ranges_of(r->draw_pieces);

    // 20. Draws, fog, the effect pipelines.
    r->draws = collect_renderer_draws(scene, keys, materials, layout);
    // This list and the light queries are derived from r->draws, as are the node lists of step 24.
    // A change to the draws after this point would leave them out of date.
    r->uniform_draws = uniform_draws_of(r->draws);
    r->draw_light_queries = light_queries_of(r->draws);
    r->fog = scene.fog;
    // The four effect pipelines share pass 5, without depth writes or fog, and differ only in
    // blend and alpha test. They stay out of world_pipelines, whose order must keep matching keys.
    auto fx = [&](std::uint8_t blend, std::uint8_t atest) {
        return made(make_world_pipeline(base, {.pass = 5, .blend = blend, .zwrite = false, .atest = atest, .fog = 0}));
    };
    r->fx_add_pipeline = fx(1, 0);
    r->fx_atest_pipeline = fx(0, 1);
    r->fx_alpha_pipeline = fx(0, 0);
    r->fx_premul_pipeline = fx(5, 0);

    // 21.
    const std::uint32_t batch = gpu::buffer_usage::VERTEX | gpu::buffer_usage::COPY_DST;
    r->particle_vertices = device.create_buffer({"particles", BATCH_VERTICES * 28, batch});
    r->shard_vertices = device.create_buffer({"shards", BATCH_VERTICES * 28, batch});
    r->snow_vertices = device.create_buffer({"", BATCH_VERTICES * 28, batch});

    // 22. No scene carries a snow texture yet: white.
    r->snow_group = make_texture(1, 1, WHITE);

    // 23. Every texture once in the bindless array, the snow texture last.
    if (bindless) {
        // The views follow the order of material_groups, so an index into that list is also the
        // index into the array.
        std::vector<std::shared_ptr<gpu::TextureView>> views;
        for (const TextureBinding& t : r->material_groups)
            views.push_back(t.view);
        views.push_back(r->snow_group.view);
        require_counted_textures(views.size(), count);
        Bindless b;
        const gpu::BindGroupEntry entries[] = {{0, {}, views, {}}, {1, {}, {}, r->sampler}};
        b.group = device.create_bind_group(r->bindless_layout, entries, "world textures (bindless)");
        // Every draw reserves at least one command, even without pieces, and one more is counted
        // on top. Draws with 0, 1 and 4 pieces need 1 + 1 + 1 + 4 = 7 commands, or 140 bytes at 20
        // bytes for an indexed indirect draw.
        std::uint64_t commands = 1;
        for (const auto& pieces : r->draw_pieces)
            commands += std::max<std::size_t>(1, pieces.size());
        b.draw_args = device.create_buffer(
            {"draw args", 20 * commands, gpu::buffer_usage::INDIRECT | gpu::buffer_usage::COPY_DST});
        // Also the snow texture's own index: with 7 views the materials fill 0 to 5 and snow is 6.
        b.textures_before_snow = views.size() - 1;
        r->bindless = std::move(b);
    }

    // 24. The cel graph and its isolated cels, and the destructibles'
    // companions: the batches anchored at their key words are drawn only
    // while the frame shows them.
    r->cel_graph = scene.cel_graph;
    r->centre_list.reserve(scene.destructible_companion_keys.size());
    // The key words hold the bits of three floats, so they are reinterpreted and not converted.
    for (const scene::CompanionKey& c : scene.destructible_companion_keys)
        r->centre_list.push_back({std::bit_cast<float>(c.key[0]), std::bit_cast<float>(c.key[1]),
                                  std::bit_cast<float>(c.key[2])});
    r->isolated_cels = isolated_cels_of(r->cel_graph);
    // One call fills both lists. It needs the draws of step 20 and the cel graph copied just
    // above.
    std::tie(r->node_cels, r->node_bounds) = walk_nodes_of(r->draws, r->cel_graph.cells.size());

    // 25. The full-screen quad of six 2-D vertices.
    r->quad_vertices = device.create_buffer({"", 384, batch});
    // Each vertex is eight floats: position, texture coordinate and a white colour. Position y
    // points up while texture v points down, so the top left corner (-1, 1) has coordinate (0, 0)
    // and the bottom right (1, -1) has (1, 1). The two triangles share that diagonal.
    const float quad[] = {-1, 1,  0, 0, 1, 1, 1, 1, 1, 1,  1, 0, 1, 1, 1, 1, 1,  -1, 1, 1, 1, 1, 1, 1,
                          -1, 1,  0, 0, 1, 1, 1, 1, 1, -1, 1, 1, 1, 1, 1, 1, -1, -1, 0, 1, 1, 1, 1, 1};
    queue.write_buffer(r->quad_vertices, 0,
                       std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(quad), sizeof quad));
    return r;
}

}  // namespace gw::render
