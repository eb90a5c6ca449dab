// The world renderer of one scene: its pipelines, buffers, textures and the
// CPU copies of the scene's tables that the frame encoder reads. Built once
// per loaded level; nothing here runs per frame.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "game/objects/lights.hpp"
#include "platform/gpu.hpp"
#include "render/collect.hpp"
#include "render/draw_list_2d.hpp"
#include "render/world_shader.hpp"
#include "scene/batch_map.hpp"
#include "scene/render_queries.hpp"
#include "scene/vis_steps.hpp"

namespace gw::scene {
struct Scene;
}

namespace gw::render {

namespace gpu = gw::platform::gpu;

// A draw whose palette entry sits at or below this height is parked below the
// world: it is not drawn and gets no lights.
inline constexpr float PARKED_Y = -9000.0f;

// The layer byte of a draw.
enum class DrawLayer : std::uint8_t { SkyCamera = 0, SkyFixed = 1, World = 2, Character = 3, Effect = 4 };
const char* layer_name(std::uint8_t layer);

inline constexpr std::uint32_t NO_NODE = 0xFFFFFFFF;
inline constexpr std::uint32_t NODE_AT_EYE = 0xFFFFFFFE;

// One draw as the encoder reads it.
struct RenderDraw {
    std::uint64_t pipeline = 0;  // into `world_pipelines`
    std::uint64_t material = 0;  // into `material_frames`
    std::uint32_t first_index = 0;
    std::uint32_t index_count = 0;
    std::array<float, 3> centre{};
    float radius = 0;
    std::uint32_t chain = NO_NODE;
    std::uint32_t node = NO_NODE;
    std::optional<std::uint16_t> cel;
    std::uint32_t slot = 0;
    std::uint32_t binding = 2;  // 0: character `slot`; odd: attachment base + offset; 2: none
    std::uint32_t attach_offset = 0;
    std::uint16_t light_flags = 0;
    std::uint8_t group_bit = 0;
    std::uint8_t group_mode = 2;
    std::uint8_t pass = 0;
    std::uint8_t layer = 0;
    bool operator==(const RenderDraw&) const = default;
};

// A run of triangles that all follow one palette entry rigidly (entry -1: none).
struct Piece {
    std::uint32_t first_index = 0;
    std::uint32_t index_count = 0;
    std::int32_t entry = -1;
    bool operator==(const Piece&) const = default;
};

struct DrawRange {
    std::uint32_t lowest = 0xFFFFFFFF;
    std::uint32_t highest = 0;
    std::uint8_t unskinned = 0;  // 1 when some piece has no palette entry
    bool operator==(const DrawRange&) const = default;
};

struct MaterialFrames {
    std::uint64_t first = 0;  // texture index of frame 0
    std::uint32_t count = 1;
    std::uint32_t ticks_per_frame = 1;
    bool operator==(const MaterialFrames&) const = default;
};

// The 32-byte skin record of a vertex (the world shader's second stream).
struct SkinRecord {
    std::uint32_t a = 0xFFFFFFFF, b = 0xFFFFFFFF;
    float weight = 1.0f;
    std::uint32_t colour = 0;
    std::int32_t morph_base = -1;
    std::uint32_t morph_weight_base = 0;
    std::uint32_t morph_count = 0;
    std::uint32_t morph_end = 0;
};
static_assert(sizeof(SkinRecord) == 32);

// What the renderer knows of the scene's palette layout: where each
// character's and the attachments' rows begin, the row and colour counts,
// and the skin records of the dynamic vertices.
struct SkinLayout {
    std::vector<std::uint32_t> palette_bases;  // per character
    std::uint32_t palette_entries = 0;
    std::uint32_t colour_entries = 0;
    std::uint32_t attachment_base = 0;
    std::uint32_t weight_stride = 0;  // vec4 units
    std::vector<SkinRecord> skin_records;  // from the first dynamic vertex on
};

// Named fields: the two flags come in opposite orders in different callers.
struct RendererOptions {
    bool notex = false;
    bool nofog = false;
};

struct TextureBinding {
    std::shared_ptr<gpu::Texture> texture;
    std::shared_ptr<gpu::TextureView> view;
    std::shared_ptr<gpu::BindGroup> group;
};

struct WomanTexture {
    TextureBinding binding;
    std::uint32_t width = 0, height = 0;
    std::uint64_t hud_index = 0;
};

struct Bindless {
    std::shared_ptr<gpu::BindGroup> group;  // "world textures (bindless)"
    std::shared_ptr<gpu::Buffer> draw_args;
    std::uint64_t textures_before_snow = 0;
    std::vector<std::uint32_t> command_words;  // per frame
};

// A light query as bits: position x, y, z and reach; flags.
using LightQuery = std::array<std::uint32_t, 5>;

// Which light list a draw's pick was made from: redone when the frame's
// lights or the draw's query change (queries compare bitwise). The query and
// the picked rows sit apart (`light_cache_queries`, `light_rows`), so the
// check of a pick still good reads one word and its use is one aligned
// 64-byte copy.
struct LightCacheRecord {
    std::uint32_t generation = 0;
};
struct alignas(64) CachedLightRows {
    objects::LightRows rows{};
};

// What the uniform step reads of a draw, built with the draw list and kept
// small (the step walks one per visible draw): its material and where its
// light position comes from. The draw's own light query (centre, radius and
// flags) is read only for a pick and sits apart, in `draw_light_queries`.
struct UniformDraw {
    enum Source : std::uint8_t {
        OWN,      // the draw's own centre and radius: the query never changes
        EYE,      // the eye, with the eye's reach
        PALETTE,  // a palette entry, when the frame's layout has it; else its own
        SKY,      // no lights
    };
    std::uint32_t material = 0;  // saturated
    float sky_word = 0;          // 1 for the camera-fixed sky
    Source source = OWN;
    bool world = false;
};
std::vector<UniformDraw> uniform_draws_of(std::span<const RenderDraw> draws);
std::vector<LightQuery> light_queries_of(std::span<const RenderDraw> draws);

struct SortRecord {
    float key = 0;
    std::uint8_t cls = 0;
    std::uint64_t draw = 0;
};

struct LightOverride {
    std::uint32_t flags = 0;  // bit 0: use `position`
    std::array<float, 3> position{};
};

struct ShardBatch {
    std::uint64_t texture_slot = 0;  // into `material_frames`
    std::uint32_t first = 0, count = 0;
};
struct ParticleBatch {
    std::uint64_t texture_slot = 0;
    std::uint32_t first = 0;
    std::uint8_t kind = 0;  // 0: alpha, 1: premultiplied
    std::uint32_t count = 0;
};

// Column-major 4 × 4.
using Matrix = std::array<float, 16>;

struct FrameTarget {
    std::shared_ptr<gpu::TextureView> view;
    std::uint32_t width = 0, height = 0;
};

struct MoviePicture {
    std::uint32_t width = 0, height = 0;
    std::span<const std::uint8_t> texels;  // RGBA, rows top to bottom
    // Nonzero: the caller promises the same key means the same texels, so a
    // frame repeating the last uploaded key draws the kept texture without
    // writing it again. Zero (a movie's changing frames): always written.
    std::uint64_t key = 0;
};

struct Viewport {
    float x = 0, y = 0, width = 0, height = 0;
};

struct FrameInputs {
    FrameTarget target;
    std::shared_ptr<gpu::TextureView> depth_view;
    Matrix view_proj{};
    Matrix sky_view_proj{};
    std::array<float, 3> eye{};
    std::uint32_t anim_tick = 0;
    std::span<const scene::Vertex> snow;
    const DrawFrame2d* ui = nullptr;
    std::optional<MoviePicture> movie_picture;
    std::optional<Viewport> viewport;
};

struct MovieTexture {
    TextureBinding binding;
    std::uint32_t width = 0, height = 0;
    std::uint64_t key = 0;  // the key of the texels it holds; 0: none promised
};

// The frame's statistics of the GW_DRAWS line.
struct DrawStats {
    std::uint64_t pipe_switches = 0, tex_switches = 0, submitted = 0, frustum_culled = 0, cel_culled = 0;
};

// One entry per cel of the walk's list: whether it was reached and where.
struct PortalOrder {
    std::uint32_t visible = 0;
    std::uint32_t order = 0;
};

// What the draw filter keeps between frames: the per-draw switched flags with
// the centres they were built from, and the frame's sorted hidden centres.
struct FilterCaches {
    std::vector<std::uint8_t> switched_flags;
    std::vector<std::array<float, 3>> switched_copy;
    std::vector<std::array<float, 3>> hidden_sorted;

    // Rebuilds the switched flags when the draw count or the switched centres
    // changed, and refills the sorted hidden centres.
    void prepare(std::span<const RenderDraw> draws, std::span<const std::array<float, 3>> switched_centres,
                 std::span<const std::array<float, 3>> hidden_centres);
};

// One batch of shard triangles: its material (texture slot = material + 1)
// and its vertices.
struct ShardInput {
    std::uint64_t material = 0;
    std::span<const scene::LooseVertex> vertices;
};
// One batch of particles; untextured (slot 0) while `textured` is 0.
struct ParticleInput {
    std::uint8_t textured = 0;
    std::uint64_t material = 0;
    std::uint8_t kind = 0;  // 0: alpha, 1: premultiplied
    std::span<const scene::LooseVertex> vertices;
};
// The scene's debris and effect sprites as batch inputs (views into the groups).
std::vector<ShardInput> shard_inputs_of(std::span<const scene::DebrisGroup> groups);
std::vector<ParticleInput> particle_inputs_of(std::span<const scene::SpriteGroup> groups);

// A guard against a second borrow of a palette side table while one is
// held: on one thread this cannot happen, so a second borrow stops the
// process as the sign of a broken call chain.
class BorrowFlag {
public:
    class Borrow {
    public:
        explicit Borrow(BorrowFlag& flag);
        ~Borrow() { flag_.held_ = false; }
        Borrow(const Borrow&) = delete;
        Borrow& operator=(const Borrow&) = delete;

    private:
        BorrowFlag& flag_;
    };
    explicit BorrowFlag(const char* name) : name_(name) {}
    Borrow borrow() { return Borrow(*this); }

private:
    const char* name_;
    bool held_ = false;
};

// What locates the eye's cel and decides the rescue's lines: its identity and
// length key the rescue cache, so a new collision world starts it afresh.
struct CelMembership {
    const void* identity = nullptr;
    std::uint64_t length = 0;
    const world::World* world = nullptr;  // the eye's cel by point when no portal was crossed
    scene::SegmentBlocked blocked;       // true when geometry blocks the segment
    static CelMembership of(const world::World& world);
};

// The per-frame lists the frame render or the shot hands the renderer; each
// replaces last frame's list in place, keeping its allocation.
struct FrameLists {
    std::span<const objects::RenderLight> frame_lights{};
    std::span<const std::array<float, 3>> hidden_centres{};
    std::span<const std::array<float, 3>> shown_centres{};
    std::span<const TintEntry> tint_list{};
    std::uint32_t group_mask = 0;
    std::array<float, 2> screen_shake{};
    float aspect = 16.0f / 9.0f;
    std::span<const LightOverride> light_overrides{};
    std::span<const player::CelRecord> cel_records{};
};

inline constexpr std::uint32_t WOMAN_TEXTURE_ID = 0x030000DB;
inline constexpr std::uint64_t BATCH_VERTICES = 24576;
inline constexpr std::uint64_t HUD_VERTICES = 16384;

// Other names the same operations go by:
//   visible_cels          = vis_walk (its node table is "the visible list")
//   set_skeleton_items    = upload_shards
//   set_typed_entries     = upload_particles
//   upload_woman          = write_woman
//   build_palette         = upload_palette_from_scene
struct Renderer {
    // Builds everything for `scene` on `device`, uploading through `queue`.
    // GPU failures end the process as the device reports them.
    static std::unique_ptr<Renderer> create(gpu::Device& device, gpu::Queue& queue, gpu::TextureFormat format,
                                            const scene::Scene& scene, RendererOptions options);

    RendererOptions options;
    gpu::TextureFormat format = gpu::TextureFormat::Rgba8Unorm;

    // Pipelines and shared objects.
    std::vector<std::pair<scene::Draw, std::shared_ptr<gpu::RenderPipeline>>> world_pipelines;
    std::shared_ptr<gpu::RenderPipeline> fx_add_pipeline, fx_atest_pipeline, fx_alpha_pipeline, fx_premul_pipeline;
    std::shared_ptr<gpu::RenderPipeline> hud_alpha_pipeline, hud_add_pipeline, hud_sub_pipeline;
    std::shared_ptr<gpu::BindGroupLayout> frame_layout, texture_layout, bindless_layout;
    std::shared_ptr<gpu::Sampler> sampler;
    std::shared_ptr<gpu::BindGroup> frame_group;

    // Buffers.
    std::shared_ptr<gpu::Buffer> uniforms, palette, colours, morph_weights, morph_targets;
    std::shared_ptr<gpu::Buffer> vertices, skin_attrs, snow_attrs, indices;
    std::shared_ptr<gpu::Buffer> hud_vertices, quad_vertices, shard_vertices, particle_vertices, snow_vertices;
    std::optional<Bindless> bindless;

    // Textures.
    std::vector<TextureBinding> material_groups;
    std::vector<MaterialFrames> material_frames;
    std::vector<TextureBinding> hud_groups;
    std::optional<WomanTexture> woman;
    TextureBinding snow_group;

    // CPU copies.
    std::vector<RenderDraw> draws;
    std::vector<std::vector<Piece>> draw_pieces;
    std::vector<DrawRange> draw_ranges;
    SkinLayout skin_layout;
    std::vector<std::array<float, 3>> centre_list;  // the switched centres: drawn only while shown
    world::CelGraph cel_graph;
    std::vector<std::uint8_t> isolated_cels;  // per cel: 1 when no portal and no neighbour list names it
    scene::Fog fog;

    // Per-frame inputs, set by the frame render or the shot before encoding.
    float aspect = 16.0f / 9.0f;
    std::array<float, 2> screen_shake{};
    std::vector<objects::RenderLight> frame_lights;
    std::vector<TintEntry> tint_list;
    std::vector<LightOverride> light_overrides;
    std::vector<player::CelRecord> cel_records;  // held for the frame; the draws do not read them
    std::vector<std::array<float, 3>> palette_positions;
    std::vector<std::uint8_t> collapsed;
    bool skip_collapsed = false;
    std::vector<ShardBatch> shard_draws;
    std::vector<ParticleBatch> particle_draws;
    std::vector<std::array<float, 3>> hidden_centres, shown_centres;
    std::vector<std::uint8_t> draw_hidden;
    std::uint32_t group_mask = 0;

    // The visibility walk's nodes (node i is draw i) and what it keeps
    // between frames.
    std::vector<std::optional<std::uint32_t>> node_cels;  // per node: its cel
    std::vector<NodeBox> node_bounds;                     // per node
    scene::EyeCelState eye_state;
    std::optional<std::uint64_t> eye_cel;
    std::optional<std::vector<std::uint8_t>> vis_cache;
    std::optional<std::vector<std::uint8_t>> walk_cels;
    scene::RescueCache rescue_cache;
    std::pair<const void*, std::uint64_t> rescue_key{nullptr, 0};
    std::vector<std::uint8_t> widen_scratch;

    // The last uploaded palette and what culling reads of it.
    std::vector<Matrix> palette_mirror;
    BorrowFlag mirror_flag{"palette mirror"}, positions_flag{"palette positions"}, collapsed_flag{"collapsed"};
    std::vector<scene::LooseVertex> batch_scratch;
    std::vector<Mat4> palette_scratch;
    std::vector<std::array<float, 4>> colour_scratch;
    std::vector<Matrix> matrix_scratch;
    std::vector<PortalOrder> portal_order;  // per frame, while the walk's list exists
    std::vector<std::uint8_t> node_visibility;  // per frame
    FilterCaches filter;

    // Kept between frames.
    std::vector<float> uniform_words;
    std::vector<SortRecord> sort_records;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> sort_scratch;  // the sort's (word, draw) pairs
    std::vector<LightCacheRecord> light_cache;
    std::vector<LightQuery> light_cache_queries;  // the queries of `light_cache`, index for index
    std::vector<CachedLightRows> light_rows;      // the picks of `light_cache`, index for index
    std::vector<UniformDraw> uniform_draws;       // per draw, made with `draws`
    std::vector<LightQuery> draw_light_queries;   // per draw, made with `draws`
    std::vector<std::uint64_t> uniform_redo;      // the uniform step's scratch: slots to light again
    std::vector<float> material_texture_words;  // per material, the frame's texture index; then 0
    std::uint32_t light_generation = 1;
    std::vector<objects::RenderLight> prev_lights;
    std::optional<MovieTexture> movie_texture;
    std::uint64_t indices_recorded = 0;
    DrawStats stats;

    // One frame: a command encoder holding its one render pass, unfinished.
    std::unique_ptr<gpu::CommandEncoder> encode_frame(gpu::Device& device, gpu::Queue& queue,
                                                      const FrameInputs& frame);
    // The uniform words of the sorted records (words 0 to 47 the header).
    void build_uniforms(const Matrix& view_proj, const Matrix& sky_view_proj, std::array<float, 3> eye,
                        std::uint32_t anim_tick, std::array<float, 4> fog_words, float fog_k);
    // Writes the palette where it changed since the last upload (in runs of
    // 256-matrix chunks; whole when its length changed) and the colours
    // whole, and keeps the mirror, the positions and the collapsed flags.
    void upload_palette(gpu::Queue& queue, std::span<const Matrix> matrices,
                        std::span<const std::array<float, 4>> colours);
    // The scene's palette for the frame, uploaded as above, with every
    // position and flag recomputed.
    void upload_palette_from_scene(gpu::Queue& queue, const scene::Scene& scene, const scene::PaletteLayout& layout,
                                   std::uint64_t browse, std::uint64_t browse_number, float time,
                                   const scene::ViewRecord& view);
    // The animated 2-D texture, whole; any other byte length writes nothing.
    void write_woman(gpu::Queue& queue, std::span<const std::uint8_t> texels);
    // At most 16 batches and 24,576 vertices, each cut to whole triangles.
    void upload_shards(gpu::Queue& queue, std::span<const ShardInput> batches);
    void upload_particles(gpu::Queue& queue, std::span<const ParticleInput> batches);
    // Replaces the per-frame lists.
    void set_frame_lists(const FrameLists& lists);

    // The node visibility table (one byte per node) of an eye and a camera;
    // also keeps the eye's cel, the walk's cel set and a copy of the table.
    // `membership` locates the eye and enables the rescue of near cels;
    // `door_shut` is handed to the cel walks.
    std::vector<std::uint8_t> vis_walk(const std::array<float, 3>& eye, const Matrix& view_proj,
                                       const CelMembership* membership = nullptr,
                                       std::optional<std::span<const std::uint8_t>> door_shut = std::nullopt);
    // Positions and collapsed flags of the mirror's entries [first, end).
    void refresh_palette_entries(std::size_t first, std::size_t end);
};

// The texture of a material at a tick: its first frame plus the frame the
// tick has reached.
std::uint64_t texture_index(const MaterialFrames& frames, std::uint32_t anim_tick);

// The size of `uniforms`: 256 bytes a draw and 512 more, but never less than
// a frame with every draw visible and 16 shard and 16 particle batches takes
// (the loading screen's frame has no draws and many batches).
std::uint64_t uniform_buffer_size(std::uint64_t draws);

// The renderer's draw list: the scene's records paired by position with
// their material indices (as many as the shorter list holds), each with its
// pipeline (the first entry of its key).
std::vector<RenderDraw> collect_renderer_draws(const scene::Scene& scene,
                                               std::span<const scene::Draw> pipeline_keys,
                                               std::span<const std::uint64_t> materials, const SkinLayout& layout);

// The 2-D groups: the white one, then one per scene 2-D texture through `make`.
std::vector<TextureBinding> collect_hud_groups(
    TextureBinding white, std::span<const std::pair<std::uint32_t, scene::DecodedTexture>> textures,
    const std::function<TextureBinding(std::uint32_t, std::uint32_t, std::span<const std::uint8_t>, std::string)>&
        make);

// The material index of each draw: 1 + the first material of its texture
// key, else 0 (white). With GW_TEX_TRACE present, a line for each white draw.
std::vector<std::uint64_t> material_indices(const scene::Scene& scene);

// Pieces of the draws that may be split (not World, at least 768 indices, a
// multiple of 3, inside the index list): runs of triangles whose three
// vertices follow one palette entry rigidly. Fewer than two runs: none.
std::vector<std::vector<Piece>> split_rigid_mesh_runs(const scene::Scene& scene,
                                                      std::span<const SkinRecord> skin_attrs);
std::vector<DrawRange> draw_ranges_of(const std::vector<std::vector<Piece>>& pieces);

// Per cel of the graph, 1 when no portal names it and no cel's neighbour list holds it.
std::vector<std::uint8_t> isolated_cels_of(const world::CelGraph& graph);

// The walk's nodes, one per draw: a world draw with a cel the graph has
// belongs to that cel; every node's box is its draw's sphere's.
std::pair<std::vector<std::optional<std::uint32_t>>, std::vector<NodeBox>> walk_nodes_of(
    std::span<const RenderDraw> draws, std::size_t cel_count);

// The two consistency checks of the bindless path, each a stop of the
// process with its message when it fails: both bindless world modules are in
// the binary ("the bindless shader edits must all apply"), and the texture
// array holds exactly the counted textures.
void require_bindless_modules(std::span<const std::uint32_t> vs, std::span<const std::uint32_t> fs);
void require_counted_textures(std::size_t views, std::uint64_t count);

// The draw key of a scene record.
scene::Draw draw_key(const scene::DrawState& state);

}  // namespace gw::render
