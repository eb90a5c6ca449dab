// One frame in one render pass: the sorted world draws, particles, snow,
// shards, the movie picture and the 2-D layer.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include <fmt/core.h>

#include "core/profiler.hpp"
#include "core/switches.hpp"
#include "render/draw_filter.hpp"
#include "render/renderer.hpp"
#include "render/vis_walk.hpp"

namespace gw::render {

namespace {

// Applied just to the fog colour when it becomes the clear colour; the fog words given to
// build_uniforms go without it.
constexpr double DISPLAY_GAIN = 1.1328125;
static_assert(sizeof(scene::Vertex) == 28, "snow vertices are uploaded as they lie");

// A view of the same memory, not a copy, so the items must outlive its use. Any padding inside T
// would be included in the bytes.
template <typename T>
std::span<const std::uint8_t> bytes_of(std::span<const T> items) {
    return {reinterpret_cast<const std::uint8_t*>(items.data()), items.size_bytes()};
}

// A merged run of pieces to draw.
struct Run {
    std::uint32_t first = 0, count = 0;
};

// The runs of a draw's pieces whose palette entries are not collapsed;
// consecutive drawn pieces merge while they follow each other.
std::vector<Run> drawn_runs(const std::vector<Piece>& pieces, std::span<const std::uint8_t> collapsed) {
    std::vector<Run> runs;
    for (const Piece& p : pieces) {
        // A negative entry, or one past the end of the table, counts as drawn, so a short or empty
        // table hides nothing it does not cover.
        const bool drawn = p.entry < 0 || static_cast<std::uint64_t>(p.entry) >= collapsed.size() ||
                           collapsed[static_cast<std::size_t>(p.entry)] == 0;
        if (!drawn)
            continue;
        // Pieces (0, 30), (30, 12) and (60, 6) give the runs (0, 42) and (60, 6). A skipped piece
        // leaves a gap in the indices, which ends the run by itself.
        if (!runs.empty() && p.first_index == runs.back().first + runs.back().count)
            runs.back().count += p.index_count;
        else
            runs.push_back({p.first_index, p.index_count});
    }
    return runs;
}

}  // namespace

// Uploads the vertex data, filters and sorts the world draws, then records everything into a
// single pass in the order world, particles, snow, shards, movie, 2-D. Instance numbers tie the
// draws to per-instance data: 0 is the eye's slot, the sorted world draws follow from 1, then the
// shards, then the particles. The encoder comes back with its pass ended, and nothing here submits
// it.
std::unique_ptr<gpu::CommandEncoder> Renderer::encode_frame(gpu::Device& device, gpu::Queue& queue,
                                                            const FrameInputs& frame) {
    const bool draws_line = draws_on();
    // 1-2. Snow and 2-D uploads.
    const std::size_t snow_count = std::min<std::size_t>(frame.snow.size(), BATCH_VERTICES);
    if (snow_count > 0)
        queue.write_buffer(snow_vertices, 0, bytes_of(frame.snow.first(snow_count)));
    const std::size_t ui_count = frame.ui ? frame.ui->vertices.size() : 0;
    // Cut to the buffer's capacity and then to whole triangles: 100 vertices would become 99. The
    // batches at the end are clipped to this same count, so they never read vertices that were not
    // uploaded.
    const std::size_t ui_written = std::min<std::size_t>(ui_count, HUD_VERTICES) / 3 * 3;
    if (ui_count >= 3)
        queue.write_buffer(hud_vertices, 0,
                           bytes_of(std::span<const Vertex2d>(frame.ui->vertices).first(ui_written)));

    // 3. Fog words.
    std::array<float, 4> fog_words{};
    float fog_k = 0;
    // With fog off, the words and fog_k stay zero.
    if (fog.enabled != 0) {
        // The lowest byte is red: a colour of 0x0080FF gives red 1, green about 0.5 and blue 0.
        fog_words = {static_cast<float>(fog.colour & 0xFF) / 255.0f, static_cast<float>((fog.colour >> 8) & 0xFF) / 255.0f,
                     static_cast<float>((fog.colour >> 16) & 0xFF) / 255.0f, 1.0f};
        fog_k = (fog.value - 8.0f) * 0.1f * 0x1p-24f;
    }

    // 4-5. Viewport, shake and clear colour.
    const bool overrides = frame.viewport && !frame.movie_picture;
    Viewport rect = overrides ? *frame.viewport
                              : Viewport{0, 0, static_cast<float>(frame.target.width),
                                         static_cast<float>(frame.target.height)};
    const bool shaken = screen_shake[0] != 0.0f || screen_shake[1] != 0.0f;
    if (shaken) {
        const float height = static_cast<float>(frame.target.height);
        // Both shifts are measured in target heights, so the shake does not grow with the window's
        // width. At a height of 1080, 0.01 moves the picture 14.4 pixels across and 10.8 down. The
        // size of the viewport is unchanged.
        rect.x += screen_shake[0] * height * 4.0f / 3.0f;
        rect.y += screen_shake[1] * height;
    }
    gpu::Colour clear{0.05, 0.06, 0.08, 1.0};
    // Black goes before the fog colour, so the strip a shaken viewport uncovers and the sides of a
    // movie stay black even in fog.
    if (shaken || (frame.movie_picture && aspect > 0.0f))
        clear = {0, 0, 0, 1};
    else if (fog.enabled != 0)
        clear = {fog_words[0] * DISPLAY_GAIN, fog_words[1] * DISPLAY_GAIN, fog_words[2] * DISPLAY_GAIN, 1.0};

    // 6-8. The pass.
    auto encoder = device.create_command_encoder();
    gpu::RenderPassDesc desc;
    desc.colour = frame.target.view;
    desc.clear_colour = clear;
    desc.depth = frame.depth_view;
    desc.clear_depth = 1.0f;
    // The depth is used within this pass alone, so its contents need not survive it.
    desc.store_depth = false;
    desc.timestamps = device.features().timestamps;
    gpu::RenderPass& pass = encoder->begin_render_pass(desc);
    if (overrides || shaken)
        pass.set_viewport(rect.x, rect.y, rect.width, rect.height, 0.0f, 1.0f);
    // The world draws share these buffers. The effects and the 2-D layer replace slots 0 and 1
    // further down, so no indexed world draw may be recorded after them without binding these
    // again.
    pass.set_vertex_buffer(0, vertices);
    pass.set_vertex_buffer(1, skin_attrs);
    pass.set_index_buffer(indices);

    // 9-10. Frustum planes and the portal order of the cels the eye sees.
    const Frustum frustum = frustum_planes(frame.view_proj);
    // portal_order may still hold an earlier frame's table; this flag says whether it was rebuilt
    // now, and without it the filter gets a null pointer.
    bool have_order = false;
    if (!cel_graph.portals.empty() && eye_cel) {
        const std::array<world::Plane, 5> planes = walk_planes(frustum, frame.eye);
        const std::vector<std::uint64_t> listed =
            cel_graph.walk_open(*eye_cel, Vec3{frame.eye[0], frame.eye[1], frame.eye[2]}, planes);
        // An empty walk gives no order at all, rather than a table in which no cel is marked.
        if (!listed.empty()) {
            // Resets every cel before marking the listed ones with 1 and their position in the
            // walk. Listed numbers beyond the table are skipped.
            portal_order.assign(cel_graph.cells.size(), PortalOrder{});
            for (std::size_t i = 0; i < listed.size(); ++i)
                if (listed[i] < portal_order.size())
                    portal_order[listed[i]] = {1, static_cast<std::uint32_t>(i)};
            have_order = true;
        }
    }

    // 11-12. Switches and the node visibility table.
    const FilterSwitches switches = FilterSwitches::of_process();
    // The cached table is this frame's only when the walk ran just before;
    // it is used once, so a frame without its own walk never reads a stale one.
    if (switches.cel_cull) {
        if (vis_cache)
            node_visibility.assign(vis_cache->begin(), vis_cache->end());
        else
            node_visibility = vis_walk(frame.eye, frame.view_proj);
    } else {
        node_visibility.clear();
    }
    // Dropped even when cel culling is off, so that a table kept from this frame cannot turn up in
    // a later one.
    vis_cache.reset();

    // 13-14. The kept draws.
    sort_records.clear();
    // The filter and the recording below add to these counters, so they must be cleared before
    // either runs.
    indices_recorded = 0;
    stats = {};
    {
        ProfScope scope("enc: cull filter");
        // Must come before the frame description is filled in, which takes the filter's
        // hidden_sorted and switched_flags.
        filter.prepare(draws, centre_list, hidden_centres);
        // Held to the end of the block, so it covers the whole of collect_visible_draws, which is
        // handed palette_positions.
        const BorrowFlag::Borrow positions_borrow = positions_flag.borrow();
        FilterFrame f;
        f.switches = switches;
        f.planes = frustum;
        f.eye = frame.eye;
        f.draw_hidden = draw_hidden;
        f.walk_cels = walk_cels ? &*walk_cels : nullptr;
        f.isolated_cels = isolated_cels;
        f.portal_order = have_order ? &portal_order : nullptr;
        f.node_visibility = node_visibility;
        f.palette_positions = palette_positions;
        f.palette_bases = skin_layout.palette_bases;
        f.attachment_base = skin_layout.attachment_base;
        f.group_mask = group_mask;
        f.hidden_sorted = filter.hidden_sorted;
        f.switched_centres = centre_list;
        f.switched_flags = filter.switched_flags;
        f.shown_centres = shown_centres;
        collect_visible_draws(f, draws, sort_records, stats);
    }
    {
        ProfScope scope("enc: sort");
        // From here on the order of sort_records must not change: a record's position plus one is
        // its instance number.
        sort_visible_records(sort_records, sort_scratch);
    }
    {
        ProfScope scope("enc: uniforms + light picks");
        build_uniforms(frame.view_proj, frame.sky_view_proj, frame.eye, frame.anim_tick, fog_words, fog_k);
        queue.write_buffer(uniforms, 0, bytes_of(std::span<const float>(uniform_words)));
    }

    ProfScope record_scope("enc: record draws");
    // Lives to the end of the function, since collapsed is read all through the recording of the
    // world draws.
    const BorrowFlag::Borrow collapsed_borrow = collapsed_flag.borrow();
    pass.set_bind_group(0, frame_group);
    const std::uint64_t visible = sort_records.size();
    // A material number outside the table falls back to texture 0. The frame's animation tick
    // picks the texture for the others.
    auto material_texture = [&](std::uint64_t material) {
        return material < material_frames.size() ? texture_index(material_frames[material], frame.anim_tick) : 0;
    };
    if (bindless) {
        // The whole world as indirect commands, one multi-draw per run of equal pipelines.
        struct Batch {
            // The bounds count commands, not words, and end is exclusive.
            std::uint64_t pipeline;
            std::uint32_t first, end;
        };
        std::vector<Batch> batches;
        // Cleared rather than recreated, so the vector's capacity carries over between frames.
        auto& words = bindless->command_words;
        words.clear();
        auto command = [&](std::uint32_t count, std::uint32_t first, std::uint32_t instance) {
            // One indexed indirect command: index count, one instance, first index, base vertex 0
            // and first instance. Everything below that divides by 5 or multiplies by 20 depends
            // on this size of five 4-byte words.
            words.insert(words.end(), {count, 1, first, 0, instance});
            indices_recorded += count;
        };
        // A running count: prefix[j] is the number of entries before j that are not collapsed. For
        // collapsed = {1, 0, 1, 1} it is {0, 0, 1, 1, 1}; entries 2 to 3 give 1 - 1 = 0, so they
        // are all collapsed, while entries 1 to 3 give 1 - 0 = 1, so something remains.
        std::vector<std::uint32_t> prefix;
        if (skip_collapsed) {
            prefix.assign(collapsed.size() + 1, 0);
            for (std::size_t j = 0; j < collapsed.size(); ++j)
                prefix[j + 1] = prefix[j] + (collapsed[j] == 0 ? 1 : 0);
        }
        for (std::uint64_t i = 0; i < visible; ++i) {
            const std::uint64_t index = sort_records[i].draw;
            const RenderDraw& d = draws[index];
            if (d.pipeline >= world_pipelines.size())
                index_stop("world pipelines", d.pipeline, world_pipelines.size());
            const auto instance = static_cast<std::uint32_t>(i + 1);
            const auto count = static_cast<std::uint32_t>(words.size() / 5);
            // The batch is opened before it is known whether the draw adds a command. A batch
            // whose draws are all collapsed ends up empty and is skipped when recording.
            if (batches.empty() || batches.back().pipeline != d.pipeline)
                batches.push_back({d.pipeline, count, count});
            const std::vector<Piece>& pieces = draw_pieces[index];
            if (skip_collapsed && !pieces.empty()) {
                const DrawRange& range = draw_ranges[index];
                // A shortcut that avoids walking the pieces. It holds just for a draw with no
                // unskinned part and a range within the table; otherwise drawn_runs decides piece
                // by piece.
                const bool all_collapsed = range.unskinned == 0 && range.highest < collapsed.size() &&
                                           prefix[range.highest + 1] == prefix[range.lowest];
                if (!all_collapsed)
                    for (const Run& run : drawn_runs(pieces, collapsed))
                        command(run.count, run.first, instance);
            } else {
                command(d.index_count, d.first_index, instance);
            }
            batches.back().end = static_cast<std::uint32_t>(words.size() / 5);
        }
        // Bound once for the rest of the world and the effects, which is why the particles, snow
        // and shards below bind their textures only without bindless.
        pass.set_bind_group(1, bindless->group);
        if (!words.empty())
            queue.write_buffer(bindless->draw_args, 0, bytes_of(std::span<const std::uint32_t>(words)));
        for (const Batch& b : batches) {
            // Empty batches are left out, so they neither set a pipeline nor count as a switch.
            if (b.end <= b.first)
                continue;
            pass.set_pipeline(world_pipelines[b.pipeline].second);
            // The offset is in bytes, 20 for each command: a batch starting at command 3 reads
            // from byte 60.
            pass.multi_draw_indexed_indirect(bindless->draw_args, 20ull * b.first, b.end - b.first);
            ++stats.pipe_switches;
        }
        // Counts every draw that passed the filter, including those whose pieces were all
        // collapsed, just as the other branch does.
        stats.submitted = visible;
    } else {
        std::uint64_t last_pipeline = 0, last_texture = 0;
        for (std::uint64_t i = 0; i < visible; ++i) {
            const std::uint64_t index = sort_records[i].draw;
            const RenderDraw& d = draws[index];
            if (d.pipeline >= world_pipelines.size())
                index_stop("world pipelines", d.pipeline, world_pipelines.size());
            const auto instance = static_cast<std::uint32_t>(i + 1);
            ++stats.submitted;
            // The test for i == 0 is needed because 0 is also a real pipeline number, and the
            // first draw must bind its state even if it matches the initial value.
            if (i == 0 || d.pipeline != last_pipeline) {
                pass.set_pipeline(world_pipelines[d.pipeline].second);
                last_pipeline = d.pipeline;
                ++stats.pipe_switches;
            }
            const std::uint64_t texture = material_texture(d.material);
            if (i == 0 || texture != last_texture) {
                // A texture number past the end uses the last group. The table must not be empty,
                // or size() - 1 would wrap round.
                pass.set_bind_group(1, material_groups[std::min<std::uint64_t>(texture, material_groups.size() - 1)].group);
                last_texture = texture;
                ++stats.tex_switches;
            }
            const std::vector<Piece>& pieces = draw_pieces[index];
            if (skip_collapsed && !pieces.empty()) {
                for (const Run& run : drawn_runs(pieces, collapsed)) {
                    // Ranges are given as start and exclusive end, both for the indices and for
                    // the single instance.
                    pass.draw_indexed(run.first, run.first + run.count, 0, instance, instance + 1);
                    indices_recorded += run.count;
                }
            } else {
                pass.draw_indexed(d.first_index, d.first_index + d.index_count, 0, instance, instance + 1);
                indices_recorded += d.index_count;
            }
        }
    }
    if (draws_line) {
        const std::uint64_t culled = stats.frustum_culled + stats.cel_culled;
        const std::uint64_t total = culled + stats.submitted;
        const std::string line = fmt::format(
            "render: pipe switches {} tex switches {}; {} draws submitted, {} frustum-culled, {} cel-culled ({} "
            "total, {:.1f}% skipped)\n",
            stats.pipe_switches, stats.tex_switches, stats.submitted, stats.frustum_culled, stats.cel_culled, total,
            100.0 * static_cast<double>(culled) / static_cast<double>(std::max<std::uint64_t>(total, 1)));
        std::fwrite(line.data(), 1, line.size(), stderr);
    }

    const std::uint64_t shards = shard_draws.size();
    auto batch_texture = [&](std::uint64_t slot) {
        const std::uint64_t t = material_texture(slot);
        return material_groups[std::min<std::uint64_t>(t, material_groups.size() - 1)].group;
    };
    // Particles.
    if (!particle_draws.empty()) {
        if (!bindless)
            pass.set_bind_group(0, frame_group);
        pass.set_vertex_buffer(0, particle_vertices);
        pass.set_vertex_buffer(1, snow_attrs);
        for (std::uint64_t k = 0; k < particle_draws.size(); ++k) {
            const ParticleBatch& p = particle_draws[k];
            pass.set_pipeline(p.kind == 1 ? fx_premul_pipeline : fx_alpha_pipeline);
            if (!bindless)
                pass.set_bind_group(1, batch_texture(p.texture_slot));
            // Particles are numbered after the shards although they are drawn before them. With
            // 100 visible draws and 3 shard batches, the shards take 101 to 103 and the particles
            // start at 104.
            const auto instance = static_cast<std::uint32_t>(visible + shards + 1 + k);
            pass.draw(p.first, p.first + p.count, instance, instance + 1);
        }
    }
    // Snow, in the eye's slot.
    if (snow_count > 0) {
        pass.set_pipeline(fx_add_pipeline);
        if (!bindless) {
            pass.set_bind_group(0, frame_group);
            pass.set_bind_group(1, snow_group.group);
        }
        pass.set_vertex_buffer(0, snow_vertices);
        pass.set_vertex_buffer(1, snow_attrs);
        pass.draw(0, static_cast<std::uint32_t>(snow_count), 0, 1);
    }
    // Shards.
    if (!shard_draws.empty()) {
        pass.set_pipeline(fx_atest_pipeline);
        if (!bindless)
            pass.set_bind_group(0, frame_group);
        pass.set_vertex_buffer(0, shard_vertices);
        pass.set_vertex_buffer(1, snow_attrs);
        for (std::uint64_t j = 0; j < shards; ++j) {
            const ShardBatch& s = shard_draws[j];
            if (!bindless)
                pass.set_bind_group(1, batch_texture(s.texture_slot));
            const auto instance = static_cast<std::uint32_t>(visible + 1 + j);
            pass.draw(s.first, s.first + s.count, instance, instance + 1);
        }
    }
    // The movie picture, letterboxed, from a texture kept while its size stays.
    if (frame.movie_picture) {
        const MoviePicture& picture = *frame.movie_picture;
        // The size compared is the picture's own, not the clamped one used to create the texture,
        // so a picture of size 0 does not create a new texture every frame.
        if (!movie_texture || movie_texture->width != picture.width || movie_texture->height != picture.height) {
            MovieTexture m;
            m.width = picture.width;
            m.height = picture.height;
            m.binding.texture = device.create_texture({"", std::max(picture.width, 1u), std::max(picture.height, 1u),
                                                       gpu::TextureFormat::Rgba8Unorm,
                                                       gpu::texture_usage::COPY_DST |
                                                           gpu::texture_usage::TEXTURE_BINDING});
            m.binding.view = device.create_view(m.binding.texture);
            const gpu::BindGroupEntry entries[] = {{0, {}, {m.binding.view}, {}}, {1, {}, {}, sampler}};
            m.binding.group = device.create_bind_group(texture_layout, entries);
            movie_texture = std::move(m);
        }
        // Half the picture's width in device coordinates. At 16:9 it is 0.75, leaving black bars
        // at the sides; at 4:3 or narrower it is 1 and the picture fills the window.
        const float h = aspect > 0.0f ? std::min(1.3333334f / aspect, 1.0f) : 1.0f;
        // A black cover on the white texture, then the picture.
        const Vertex2d quad[12] = {
            {-1, 1, 0, 0, 0, 0, 0, 1},   {1, 1, 0, 0, 0, 0, 0, 1},    {1, -1, 0, 0, 0, 0, 0, 1},
            {-1, 1, 0, 0, 0, 0, 0, 1},   {1, -1, 0, 0, 0, 0, 0, 1},   {-1, -1, 0, 0, 0, 0, 0, 1},
            {-h, 1, 0, 0, 1, 1, 1, 1},   {h, 1, 1, 0, 1, 1, 1, 1},    {h, -1, 1, 1, 1, 1, 1, 1},
            {-h, 1, 0, 0, 1, 1, 1, 1},   {h, -1, 1, 1, 1, 1, 1, 1},   {-h, -1, 0, 1, 1, 1, 1, 1},
        };
        queue.write_buffer(quad_vertices, 0, bytes_of(std::span<const Vertex2d>(quad)));
        // Key 0 never counts as kept, so a picture without a key is uploaded every frame.
        const bool kept = picture.key != 0 && movie_texture->key == picture.key;
        if (!kept) {
            // Cleared first, so that a picture refused for too few texels is not remembered as
            // uploaded and is tried again next frame.
            movie_texture->key = 0;
            // Four bytes per texel, multiplied in 64 bits so that large sizes cannot overflow the
            // check.
            if (picture.texels.size() >= std::uint64_t{picture.width} * picture.height * 4 && picture.width > 0 &&
                picture.height > 0) {
                queue.write_texture(movie_texture->binding.texture, picture.texels, picture.width * 4);
                movie_texture->key = picture.key;
            }
        }
        pass.set_pipeline(hud_alpha_pipeline);
        pass.set_vertex_buffer(0, quad_vertices);
        // The 2-D pipelines take their texture at group 0, where the world and the effects have
        // the frame's group. The first HUD group is the white texture that key 0 stands for.
        pass.set_bind_group(0, hud_groups.front().group);
        pass.draw(0, 6, 0, 1);
        pass.set_bind_group(0, movie_texture->binding.group);
        pass.draw(6, 12, 0, 1);
    }
    // The 2-D layer.
    if (ui_count >= 3) {
        pass.set_vertex_buffer(0, hud_vertices);
        for (const DrawBatch2d& b : frame.ui->batches) {
            // The sum is made in 64 bits and cut to the uploaded vertices. With 99 uploaded, a
            // batch of 6 from 96 draws one triangle, and a batch starting at 99 or later is
            // skipped.
            const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t{b.first} + b.count, ui_written);
            if (b.first >= end)
                continue;
            // The batches stay in the order of the list, even at the cost of more pipeline
            // changes, because each blends over what is already there.
            pass.set_pipeline(b.blend == BlendMode2d::Additive   ? hud_add_pipeline
                              : b.blend == BlendMode2d::Subtract ? hud_sub_pipeline
                                                                 : hud_alpha_pipeline);
            pass.set_bind_group(0, hud_groups[std::min<std::uint64_t>(b.key, hud_groups.size() - 1)].group);
            pass.draw(b.first, static_cast<std::uint32_t>(end), 0, 1);
        }
    }
    // Ended by hand so that closing the pass is not counted in the recording time.
    record_scope.end();
    pass.end();
    return encoder;
}

}  // namespace gw::render
