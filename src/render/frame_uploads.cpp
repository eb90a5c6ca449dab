// What the frame moves to the GPU before it is encoded: the matrix palette
// (only where it changed) with the CPU copies culling reads, the colours,
// the animated 2-D texture and the shard and particle batches.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fmt/core.h>

#include "render/renderer.hpp"

namespace gw::render {

namespace {

// The palette is compared and re-sent in chunks of this many matrices (16 KiB).
constexpr std::size_t PALETTE_CHUNK = 256;
// Batches past the sixteenth are ignored by upload_batches, for shards and particles alike.
constexpr std::size_t MAX_BATCHES = 16;

// Views the items as raw bytes without copying them, so the storage behind the span must outlive
// the view.
template <typename T>
std::span<const std::uint8_t> upload_bytes(std::span<const T> items) {
    return {reinterpret_cast<const std::uint8_t*>(items.data()), items.size_bytes()};
}

// True when the three basis columns are zero, so that the matrix squashes the whole part to one
// point. It reads elements 0-2, 4-6 and 8-10; the translation in 12-14 is ignored, so a collapsed
// part may still have a position. Negative zero counts as zero, while a NaN makes the part not
// collapsed.
bool collapsed_part(const Matrix& m) {
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            if (m[4 * c + r] != 0.0f)
                return false;
    return true;
}

// Writes matrices [first, end) of `rows`, as far as the buffer holds them.
void write_rows(gpu::Queue& queue, const std::shared_ptr<gpu::Buffer>& buffer, std::span<const Matrix> rows,
                std::size_t first, std::size_t end) {
    // Division rounds down, so a partial matrix at the buffer's tail is never written. A range
    // that starts at or past the capacity writes nothing.
    const std::size_t capacity = buffer->size / sizeof(Matrix);
    end = std::min(end, capacity);
    if (first < end)
        queue.write_buffer(buffer, sizeof(Matrix) * first, upload_bytes(rows.subspan(first, end - first)));
}

// Packs the batches end to end into one vertex array, sent with a single write, and records one
// draw per batch. Each batch is cut to whole triangles and to the room left: 7 vertices give 2
// triangles, so the draw gets first 0 and count 6, and the next batch starts at vertex 6. With no
// triangles at all the draw list ends up empty and the buffer is not touched.
template <typename Batch, typename Input, typename MakeDraw>
void upload_batches(gpu::Queue& queue, const std::shared_ptr<gpu::Buffer>& buffer, std::vector<Batch>& draws,
                    std::vector<scene::LooseVertex>& scratch, std::span<const Input> batches, MakeDraw make) {
    draws.clear();
    scratch.clear();
    for (std::size_t k = 0; k < std::min(batches.size(), MAX_BATCHES); ++k) {
        const Input& in = batches[k];
        // Cannot wrap below zero, because each batch appends no more than the room computed here.
        const std::uint64_t room = BATCH_VERTICES - scratch.size();
        const std::uint64_t triangles = std::min<std::uint64_t>(room, in.vertices.size()) / 3;
        if (triangles == 0)
            break;
        // The draw is made before the vertices are appended, since the scratch size at this moment
        // is the batch's first vertex.
        draws.push_back(make(in, static_cast<std::uint32_t>(scratch.size()), static_cast<std::uint32_t>(3 * triangles)));
        scratch.insert(scratch.end(), in.vertices.begin(), in.vertices.begin() + static_cast<std::ptrdiff_t>(3 * triangles));
    }
    if (!scratch.empty())
        queue.write_buffer(buffer, 0, upload_bytes(std::span<const scene::LooseVertex>(scratch)));
}

}  // namespace

// Borrows do not nest: taking a flag that is already held ends the process with the flag's name on
// stderr. A method that holds a borrow must therefore not call another one that takes the same
// flag.
BorrowFlag::Borrow::Borrow(BorrowFlag& flag) : flag_(flag) {
    if (flag_.held_) {
        fmt::print(stderr, "internal error: the {} is already borrowed\n", flag_.name_);
        std::fflush(stderr);
        std::abort();
    }
    flag_.held_ = true;
}

std::vector<ShardInput> shard_inputs_of(std::span<const scene::DebrisGroup> groups) {
    std::vector<ShardInput> out;
    for (const scene::DebrisGroup& g : groups) {
        if (out.empty())
            out.reserve(groups.size());
        out.push_back({g.texture, g.vertices});
    }
    return out;
}

std::vector<ParticleInput> particle_inputs_of(std::span<const scene::SpriteGroup> groups) {
    std::vector<ParticleInput> out;
    for (const scene::SpriteGroup& g : groups) {
        if (out.empty())
            out.reserve(groups.size());
        // Any nonzero found value becomes exactly 1.
        out.push_back({static_cast<std::uint8_t>(g.found != 0 ? 1 : 0), g.texture, g.blend, g.vertices});
    }
    return out;
}

// Derives the position and the collapsed mark from the mirror, not from the incoming matrices, so
// the mirror must already hold the new rows. All three arrays must reach at least to end.
void Renderer::refresh_palette_entries(std::size_t first, std::size_t end) {
    for (std::size_t i = first; i < end; ++i) {
        const Matrix& m = palette_mirror[i];
        palette_positions[i] = {m[12], m[13], m[14]};
        collapsed[i] = collapsed_part(m) ? 1 : 0;
    }
}

// Compares the new matrices with the mirror chunk by chunk and sends the runs that differ; a
// changed matrix count sends everything. The mirror keeps all n matrices even when the GPU buffer
// holds fewer, so the CPU copies cover the full palette.
void Renderer::upload_palette(gpu::Queue& queue, std::span<const Matrix> matrices,
                              std::span<const std::array<float, 4>> colours_in) {
    const BorrowFlag::Borrow mirror_borrow = mirror_flag.borrow();
    const BorrowFlag::Borrow positions_borrow = positions_flag.borrow();
    const BorrowFlag::Borrow collapsed_borrow = collapsed_flag.borrow();
    const std::size_t n = matrices.size();
    // When every array already has n entries, only changed rows need their derived values redone;
    // otherwise the block after the upload resizes and rebuilds them all.
    const bool fast = n == palette_positions.size() && n == collapsed.size() && n == palette_mirror.size();
    if (n == palette_mirror.size()) {
        for (std::size_t at = 0; at < n;) {
            auto chunk_changed = [&](std::size_t first) {
                const std::size_t end = std::min(first + PALETTE_CHUNK, n);
                // A bytewise comparison: 0.0 against -0.0 counts as a change, and an identical NaN
                // does not.
                return std::memcmp(matrices.data() + first, palette_mirror.data() + first,
                                   (end - first) * sizeof(Matrix)) != 0;
            };
            if (!chunk_changed(at)) {
                at += PALETTE_CHUNK;
                continue;
            }
            std::size_t end = std::min(at + PALETTE_CHUNK, n);
            // Neighbouring changed chunks join into one write. With 600 matrices and changes at
            // 300 and 550, the run starts at 256, grows to 512 and then to 600, and goes out as a
            // single range.
            while (end < n && chunk_changed(end))
                end = std::min(end + PALETTE_CHUNK, n);
            write_rows(queue, palette, matrices, at, end);
            std::copy(matrices.begin() + static_cast<std::ptrdiff_t>(at),
                      matrices.begin() + static_cast<std::ptrdiff_t>(end),
                      palette_mirror.begin() + static_cast<std::ptrdiff_t>(at));
            if (fast)
                refresh_palette_entries(at, end);
            at = end;
        }
    } else {
        write_rows(queue, palette, matrices, 0, n);
        palette_mirror.assign(matrices.begin(), matrices.end());
    }
    if (!fast) {
        palette_positions.resize(n);
        collapsed.resize(n);
        refresh_palette_entries(0, n);
    }
    // A colour row is four floats, 16 bytes. Colours are sent on every call without a comparison.
    const std::size_t colour_rows = std::min<std::size_t>(colours_in.size(), colours->size / 16);
    if (colour_rows > 0)
        queue.write_buffer(colours, 0, upload_bytes(colours_in.first(colour_rows)));
}

void Renderer::upload_palette_from_scene(gpu::Queue& queue, const scene::Scene& scene,
                                         const scene::PaletteLayout& layout, std::uint64_t browse,
                                         std::uint64_t browse_number, float time, const scene::ViewRecord& view) {
    scene.skin_palette(layout, browse, browse_number, time, view, palette_scratch, colour_scratch);
    static_assert(sizeof(Mat4) == sizeof(Matrix), "a palette row is one 4 × 4 float matrix either way");
    // The scene fills Mat4 rows, while the upload takes Matrix rows. The bytes are copied across,
    // and the empty case skips memcpy, whose pointers could then be null.
    matrix_scratch.resize(palette_scratch.size());
    if (!palette_scratch.empty())
        std::memcpy(matrix_scratch.data(), palette_scratch.data(), palette_scratch.size() * sizeof(Matrix));
    upload_palette(queue, matrix_scratch, colour_scratch);
    // The facial weights sit beside the palette; past the buffer's end they are cut.
    const std::vector<float> weights = scene.morph_weights(layout);
    if (morph_weights && !weights.empty()) {
        const std::size_t bytes = std::min<std::size_t>(weights.size() * sizeof(float), morph_weights->size);
        queue.write_buffer(morph_weights, 0, {reinterpret_cast<const std::uint8_t*>(weights.data()), bytes});
    }
    // These flags can be taken again because upload_palette's own borrows ended when it returned.
    const BorrowFlag::Borrow positions_borrow = positions_flag.borrow();
    const BorrowFlag::Borrow collapsed_borrow = collapsed_flag.borrow();
    refresh_palette_entries(0, palette_mirror.size());
}

// Takes only a tightly packed image of exactly the texture's size, four bytes per texel: 256 by
// 128 needs 131072 bytes with rows of 1024. Any other size, or no texture, leaves things as they
// were. The product is computed in 64 bits so that it cannot wrap.
void Renderer::write_woman(gpu::Queue& queue, std::span<const std::uint8_t> texels) {
    if (!woman || texels.size() != std::uint64_t{woman->width} * 4 * woman->height)
        return;
    queue.write_texture(woman->binding.texture, texels, woman->width * 4);
}

// Shares batch_scratch with upload_particles; each call clears it first, so neither may rely on
// its contents afterwards.
void Renderer::upload_shards(gpu::Queue& queue, std::span<const ShardInput> batches) {
    upload_batches(queue, shard_vertices, shard_draws, batch_scratch, batches,
                   [](const ShardInput& in, std::uint32_t first, std::uint32_t count) {
                       return ShardBatch{in.material + 1, first, count};
                   });
}

void Renderer::upload_particles(gpu::Queue& queue, std::span<const ParticleInput> batches) {
    upload_batches(queue, particle_vertices, particle_draws, batch_scratch, batches,
                   [](const ParticleInput& in, std::uint32_t first, std::uint32_t count) {
                       // Zero marks an untextured batch, so textured ones are shifted up by one:
                       // material 0 is stored as 1.
                       return ParticleBatch{in.textured != 0 ? in.material + 1 : 0, first, in.kind, count};
                   });
}

// Replaces each list whole, so an empty incoming list clears the previous frame's entries. The
// elements are copied into the renderer's own vectors.
void Renderer::set_frame_lists(const FrameLists& lists) {
    frame_lights.assign(lists.frame_lights.begin(), lists.frame_lights.end());
    hidden_centres.assign(lists.hidden_centres.begin(), lists.hidden_centres.end());
    shown_centres.assign(lists.shown_centres.begin(), lists.shown_centres.end());
    tint_list.assign(lists.tint_list.begin(), lists.tint_list.end());
    light_overrides.assign(lists.light_overrides.begin(), lists.light_overrides.end());
    cel_records.assign(lists.cel_records.begin(), lists.cel_records.end());
    group_mask = lists.group_mask;
    screen_shake = lists.screen_shake;
    aspect = lists.aspect;
}

}  // namespace gw::render
