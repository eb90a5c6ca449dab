// The drawing half of a loaded level: its skinned characters and the models
// placed beside them, the lookup tables the frame's queries use, and the
// level's simulation. Built once per level; afterwards only the simulation,
// the item palette cache and the loader's records change. The members keep
// the order in which the build's final assembly writes them; a record whose
// behaviour is not built yet is an empty struct named after it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/console_math.hpp"
#include "formats/level/sequence.hpp"
#include "formats/model/anim.hpp"
#include "formats/model/skin.hpp"
#include "formats/model/texture.hpp"
#include "game/anim/sampling.hpp"
#include "formats/exe/hud.hpp"
#include "formats/level/level.hpp"
#include "formats/model/skeleton.hpp"
#include "game/mp/match_start.hpp"
#include "game/sim/anim_tables.hpp"
#include "game/sim/build_tables.hpp"
#include "game/sim/sim.hpp"
#include "game/sim/tick_input.hpp"
#include "scene/attachment_classes.hpp"
#include "scene/render_lists.hpp"
#include "scene/zone_index.hpp"
#include "scene/build.hpp"
#include "scene/scene_step.hpp"
#include "game/world/cel_graph.hpp"

namespace gw::scene {

struct DebrisGroup;
struct HudOverlay;
struct LooseVertex;
struct SpriteGroup;
struct PaletteLayout;
struct SkinPalette;
struct ViewRecord;

inline constexpr Mat4 IDENTITY{
    {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}};

// One step of a character's start animation: the frames it covers and the
// track of the character's model that plays them.
struct StartAnimStep {
    std::uint16_t start = 0;
    std::uint16_t end = 0;
    std::uint64_t track = 0;
    bool operator==(const StartAnimStep&) const = default;
};

// The animation a placed character starts with: the script's entries, its
// frame count and loop byte, and the steps that name the model's tracks.
struct StartAnim {
    std::vector<SequenceRecord> entries;
    std::uint32_t frame_count = 0;
    std::uint16_t word = 0;
    std::uint8_t loop = 0;  // only 1 loops
    std::vector<StartAnimStep> steps;
};

// A cut-scene actor binding: the script and the stream that drive it.
struct ActorBinding {
    std::uint32_t script = 0;  // the actor key
    std::uint32_t stream = 0;  // its low byte is the actor sub-key
    bool operator==(const ActorBinding&) const = default;
};

// One skinned character or view model.
struct SkinnedModel {
    CharacterSkin skin;
    std::vector<Vec3> bones;  // the skeleton's rest point per bone
    std::uint64_t skeleton_word = 0;
    std::uint32_t skeleton_word2 = 0;
    std::uint16_t skeleton_id = 0;  // its low byte is the model key
    std::uint8_t skeleton_bones = 0;
    std::vector<std::uint8_t> name;
    std::optional<StartAnim> extra;
    // The script id of `extra`: present exactly when the level names a start
    // animation for the placement and holds its script.
    std::optional<std::uint32_t> start_anim_id;
    std::optional<std::vector<std::uint8_t>> alt_name;
    std::optional<float> floor_below;  // the static floor under the placement, when found
    Mat4 transform = IDENTITY;
    std::optional<ActorBinding> script;
    std::uint16_t spawn_state = 0;  // 2: held back (hidden)
    std::uint16_t spawn_extra = 0;
    // Not part of the record the build writes: the level object the character
    // draws for, -1 when none.
    std::int64_t object_binding = -1;
    // Read by the draw bindings; no build phase sets them yet: the palette
    // slot of each bone a vertex names, the morph channels and the morph
    // target block (three floats per target).
    std::vector<std::uint8_t> bone_slots;
    std::uint8_t morph_channels = 0;
    std::optional<std::vector<float>> morph_targets;

    // The character's id as cut-scene actor entries name it: its skin's id.
    std::uint32_t character_id() const { return skin.id; }
    // The key of the model's animation track list: the skeleton id's low byte.
    std::uint8_t model_key() const { return static_cast<std::uint8_t>(skeleton_id & 0xFF); }
    // 1 when a cut-scene actor drives the character.
    std::uint32_t actor_flag() const { return script ? 1u : 0u; }
    std::uint32_t actor_key() const { return script ? script->script : 0u; }
    std::uint8_t actor_sub_key() const { return script ? static_cast<std::uint8_t>(script->stream & 0xFF) : 0u; }
};

// A model the frame code places on its own: on a bone of a skinned model, or
// as a free object.
struct PoolSlot {
    std::uint64_t slot = 0;
    std::uint8_t pool_kind = 0;
    std::uint32_t model_id = 0;
};
struct ModelSlot {
    std::uint16_t slot = 0;
    std::uint32_t model_id = 0;
};
struct SceneInstance {
    std::uint64_t kind = 0;  // 0 on a bone of `owner`, 1 the free object `object_id`
    std::uint64_t object_id = 0;
    std::optional<PoolSlot> pool_slot;
    std::uint32_t script_bound = 0;
    std::uint32_t script_id = 0;
    std::uint32_t script_model = 0;
    std::uint8_t stream = 0;
    std::uint8_t copy = 0;
    std::int64_t bone = 0;
    Mat4 transform = IDENTITY;
    std::optional<ModelSlot> projectile_slot;
    std::optional<ModelSlot> particle_slot;
    std::uint8_t flash = 0;
    std::array<std::uint8_t, 3> flash_colour{};
    std::uint32_t owner = 0;
    std::uint8_t ammo_marker = 0;
    std::uint8_t ammo_marker_point = 0;
    std::uint8_t load_marker = 0;
    std::uint8_t load_marker_point = 0;
    std::uint8_t spinner = 0;
    std::uint8_t spinner_index = 0;
    std::uint8_t detached = 0;
    std::uint8_t alt_state_only = 0;
    std::uint8_t hidden_in_alt_state = 0;
    std::uint8_t digit = 0;
    std::uint8_t digit_position = 0;
    std::uint8_t digit_value = 0;
    // Read by the attachment classes; no build phase sets them yet.
    std::uint8_t light_flag = 0;
    std::uint32_t light_index = 0;
    std::uint32_t light_id = 0;
    std::uint8_t special = 0;
    std::uint8_t grouping_off = 0;  // set: posed on its own, never in a group
};

// A guard skin the build parked, with the characters that wear it.
struct ParkedSkin {
    std::vector<std::uint32_t> tags;
    std::vector<std::uint64_t> characters;  // positions in `Scene::skinned_models`
    Vec3 position;
    std::uint32_t skin = 0;
};

// A texture ready to upload: every frame as RGBA, 4 bytes per pixel, row
// after row.
struct DecodedTexture {
    std::vector<std::uint8_t> pixels;               // frame 0
    std::vector<std::vector<std::uint8_t>> frames;  // frames 1 to n - 1
    std::uint64_t archive = 0;                      // the level part that holds it
    std::uint32_t index = 0;                        // its index within that part
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t ticks_per_frame = 0;
    bool operator==(const DecodedTexture&) const = default;
};

// Decodes every frame of a texture of level part `archive` through its
// palette (alpha on the 0–255 scale). A texel past the texture's data, or one
// that names no palette entry, decodes as (0, 0, 0, 0); the sizes and the
// frame count stay as the record says.
DecodedTexture decode_texture(std::uint64_t archive, const Texture& texture);

// The scene's vertex: 28 bytes as the renderer uploads them.
struct Vertex {
    Vec3 position;  // after the instance transform
    float s = 0, t = 0;
    std::array<std::uint8_t, 4> colour{};  // R, G, B, A
    std::array<std::int8_t, 3> normal{};   // scaled to +-127
    std::uint8_t normal_mode = 0;          // 0, 64 or 127
    bool operator==(const Vertex&) const = default;
};

// What binds one vertex to its owner or to the object it moves with.
struct VertexExtra {
    std::uint32_t instance_present = 0;
    std::uint32_t instance = 0;
    std::uint16_t object_a_present = 0, object_a = 0;
    std::uint16_t object_b_present = 0, object_b = 0;
    std::uint16_t object_c_present = 0, object_c = 0;
    std::uint32_t owner = 0;  // 0: no owner
    Vec3 model_position;      // before the instance transform
    float weight = 0;
    std::array<std::uint16_t, 2> indices{};
    std::int16_t tag = 0;  // -1 for an object-index record
    bool operator==(const VertexExtra&) const = default;
};

// The renderer's state of one draw, in the order its five bytes are stored.
struct DrawState {
    std::uint8_t zwrite = 0;
    std::uint8_t pass = 0;
    std::uint8_t blend = 0;
    std::uint8_t atest = 0;
    std::uint8_t fog = 0;
    bool operator==(const DrawState&) const = default;
};

// One draw per material batch.
struct DrawRecord {
    std::uint64_t texture_present = 0;
    std::uint64_t texture_part = 0;
    std::uint32_t texture_index = 0;
    std::uint32_t object_index = 0;
    std::uint32_t object_tag = 2;  // 0 or 1: present with that flag; 2: absent
    std::uint32_t object_last = 0;
    std::int16_t cel_found = 0;
    std::int16_t cel_index = 0;
    Vec3 anchor;
    float radius = 0;
    std::uint32_t owner = 0;
    std::int32_t special = 0;
    std::uint32_t first_index = 0;
    std::uint32_t index_count = 0;
    std::uint8_t switch_channel = 0;
    std::uint8_t switch_state = 2;  // 2: no switch
    std::uint16_t mesh_flags = 0;
    DrawState draw;
    std::uint8_t group = 0;
    bool operator==(const DrawRecord&) const = default;
};

// The HUD's sprite and font set, as every 2-D drawer reads it.
using HudSprites = HudTables;

// The parked body of one dressed match slot.
struct MpBody {
    std::vector<std::uint64_t> skinned_models;  // its part models, in skin part order
    std::map<std::uint32_t, std::vector<std::pair<std::uint64_t, std::uint64_t>>>
        animations;  // script -> (key, animation)
    std::uint64_t slot = 0;
    std::uint32_t character = 0;             // position in the match skins
    std::array<std::uint32_t, 3> mp_skin{};  // skin id first
    std::uint8_t skeleton_id = 0;
    bool operator==(const MpBody&) const = default;
};

// The light anchor of one palette row.
using RowLight = world::RowLight;
struct AudioRecord {};
struct LoaderRecord {};

struct Box3 {
    Vec3 min;
    Vec3 max;
};
struct PlayerStart {
    Vec3 position;
    float heading = 0.0f;
};
// The level's fog; the renderer ignores colour and value while `enabled` is 0.
struct Fog {
    std::uint32_t enabled = 0;  // 0 or 1
    std::uint32_t colour = 0;   // in the low three bytes
    float value = 0.0f;
    bool operator==(const Fog&) const = default;
};
// The box of one world mesh whose model collides, through its placement.
struct ColliderBox {
    std::string name;  // the model's name, each invalid UTF-8 sequence replaced
    Vec3 min;
    Vec3 max;
};
struct Pose71 {
    Vec3 angles;
    Vec3 position;
};

// A guard draw entry: the key the renderer's guard scan names the guard's rows by.
struct GuardDrawEntry {
    std::uint8_t present = 0;
    std::uint32_t key = 0;
};
// A (palette row, guard draw key) pair of the renderer's guard scan.
struct GuardRow {
    std::uint32_t row = 0;
    std::uint32_t key = 0;
};

// An index into one of the scene's own tables: outside is a broken invariant
// of the scene data, so the process stops with the index and the list named.
std::size_t checked_index(std::size_t index, std::size_t size, const char* list);

// A sample cache of one pose worker slot, under its own lock. Each on cache
// lines of its own: a slot's lock and counters change with every job it runs,
// and a neighbour sharing their line would stall on them.
struct alignas(64) PoseCache {
    std::mutex lock;
    anim::SampleCache cache;
};
inline constexpr std::size_t POSE_CACHE_COUNT = 8;

// The eight caches, made empty with the scene. Movable with the scene; the
// caches themselves stay where they were made.
class PoseCaches {
public:
    // Cache k; k outside the eight is a broken invariant and stops the process.
    PoseCache& slot(std::size_t k) const;

private:
    std::unique_ptr<std::array<PoseCache, POSE_CACHE_COUNT>> caches_ =
        std::make_unique<std::array<PoseCache, POSE_CACHE_COUNT>>();
};

struct Scene {
    // Made, copied, moved and destroyed out of line: the record is large, and a
    // file that did any of these inline compiled the code of all its members
    // again. Every member has an initialiser of its own, so the constructor
    // leaves nothing unset that a value-initialisation would have zeroed.
    Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    Scene(Scene&&) noexcept;
    Scene& operator=(Scene&&) noexcept;
    ~Scene();

    // The scene of a loaded level and its simulation. `flagged_only` keeps
    // the placements of the scene form; `tables` absent gives no simulation.
    static Scene build(const Level& level, bool flagged_only, const std::map<std::uint8_t, Skeleton>& skeletons,
                       const sim::AnimBanks& anim_banks, const sim::SceneBuildTables* tables, std::uint32_t difficulty,
                       const mp::MatchStart* match_settings, LoadTimeline& timeline, BuildClock& clock);

    // Advances the level by one tick, then hands the tick's new music commands
    // to the sound system. The only way game time passes. Without a
    // simulation nothing happens and no sound is stepped.
    void step(sim::TickInput& input, std::uint8_t use_button, std::uint8_t second_button, std::uint8_t exit_button);

    // Clears and refills the frame's matrix palette and colour table (their
    // storage is reused) from the scene, its simulation and the frame's posed
    // characters. `layout` must match the scene: a range outside the lists
    // stops the process. The browse pair goes unchanged to the frame state.
    void skin_palette(const PaletteLayout& layout, std::uint64_t browse, std::uint64_t browse_number, float time,
                      const ViewRecord& view, std::vector<Mat4>& pal,
                      std::vector<std::array<float, 4>>& cols) const;
    // The same on two new lists.
    SkinPalette palette_for_app(const PaletteLayout& layout, std::uint64_t browse, std::uint64_t browse_number,
                                float time, const ViewRecord& view) const;

    // Where each character, attachment and object goes in the matrix palette
    // and the colour table, and the binding of every draw record.
    PaletteLayout palette_layout() const;
    // Six vertices per live weather particle, a square of the level's particle
    // size facing the camera (`right` and `up` its axes); none without a
    // simulation or weather.
    std::vector<LooseVertex> env_particle_quads(const Vec3& right, const Vec3& up) const;
    // The live pieces of broken breakables whose texture the scene has,
    // fading over their last 0.425 s, grouped by texture in order of first use.
    std::vector<DebrisGroup> debris_triangles() const;
    // The world effects' live particles as camera-facing squares, grouped by
    // texture and blend in order of first use; sprites whose texture is
    // missing share a group per blend.
    std::vector<SpriteGroup> effect_sprite_quads(const Vec3& right, const Vec3& up) const;

    // Every character vertex posed and coloured on the processor, from the
    // first character vertex on: the twin of the palette path, for measuring
    // it. Stops at the end of the vertices or of the draw records.
    std::vector<LooseVertex> posed_vertices(std::uint64_t browse, std::uint64_t browse_number, float time,
                                            const ViewRecord& view) const;

    // What the scripts lay over the picture; nothing without a simulation.
    HudOverlay hud_overlay() const;
    // The palette rows, ascending, of the attachments anchored to effect
    // nodes (to the render slots of flying pieces, for the node form) stamped
    // at `since` or later; none without a simulation.
    std::vector<std::uint32_t> new_effect_rows(const PaletteLayout& layout, std::uint32_t since) const;
    std::vector<std::uint32_t> new_effect_node_rows(const PaletteLayout& layout, std::uint32_t since) const;
    // One line per guard character whose sequence cannot be found: what its
    // script starts with and what the sequence index holds for it.
    std::vector<std::string> browse_character() const;
    // While browsing, one line per skeleton of the characters with the
    // browsed sequence; else the characters' start animations.
    std::string start_animations(bool browse, std::uint64_t browse_index) const;

    // The classification of `instances`, shared from the scene's cache while
    // the list keeps its count and storage.
    std::shared_ptr<const AttachmentClasses> attachment_classes() const;

    // Parks the palette rows of `pairs` whose guard draw key is present and
    // not visible; an entry past `visible` counts as visible. The rows it parked.
    std::vector<std::uint32_t> hide_unseen_guard_attachments(std::span<Mat4> pal, std::span<const GuardRow> pairs,
                                                             std::span<const std::uint8_t> visible) const;

    // The frame's facial morph weights: `layout.morph_stride` × 4 floats per
    // character in character order, zero where a character gives none; empty
    // when no character has morph channels.
    std::vector<float> morph_weights(const PaletteLayout& layout) const;
    // One weight per morph channel of character `d`: from its cut-scene
    // actor's animation, else from its guard's animation and facial layers.
    // None without a simulation, channels or a source.
    std::optional<std::vector<float>> character_morph_weights(std::uint64_t d) const;

    // The record of cel `index` that the frame render hands the renderer; an
    // index outside the cels stops the process.
    player::CelRecord cel_record(std::uint64_t index) const;
    // One reference per instance: tag 1 for an instance carried on a bone of
    // a character that stands for a guard, keyed by that guard; a detached
    // instance (fallen off) carries its flag. None without a simulation.
    std::vector<GuardRef> guard_references() const;
    // The guard table's slot of guard `key`: generation 0, the guard's dead
    // byte and in-play byte, and the cel it stands in as its value. None for
    // a guard outside the list or without a cel.
    std::optional<GuardSlot> guard_slot(std::uint64_t key) const;

    std::map<std::uint32_t, std::uint64_t> breakable_texture_slots;
    std::map<std::uint32_t, std::uint64_t> effect_texture_index;
    std::vector<world::CelZone> cels;
    world::CelGraph cel_graph;
    std::optional<DecodedTexture> special_texture;
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<DrawRecord> draws;
    std::vector<DecodedTexture> decoded_textures;
    std::vector<std::pair<std::uint32_t, DecodedTexture>> named_textures;
    std::optional<HudSprites> hud_sprites;
    std::set<std::uint32_t> sequence_models_flag_a;
    std::map<std::uint8_t, std::uint64_t> view_models;                 // weapon number -> skinned model
    std::vector<std::pair<std::uint64_t, std::uint64_t>> slot_bodies;  // (slot, skinned model)
    std::map<std::uint32_t, std::pair<std::uint64_t, std::uint8_t>>
        slot_weapon_instances;  // instance -> (slot, weapon)
    std::vector<MpBody> mp_bodies;
    Box3 bounds;
    std::optional<PlayerStart> player_start;
    std::vector<SkinnedModel> skinned_models;
    std::vector<VertexExtra> vertex_extras;
    std::map<std::uint8_t, std::vector<AnimChannelBlock>> anim_banks;  // model key -> its tracks
    std::vector<SceneInstance> instances;
    std::optional<sim::Sim> sim;
    // Where the player tick wants the picture seen from, when it does.
    struct ViewOverride {
        Vec3 eye;
        Vec3 look;  // the look direction
        bool operator==(const ViewOverride&) const = default;
    };
    std::optional<ViewOverride> view_override;
    // The display aspect of cut-scenes, written by the frame render from the
    // widescreen setting; not above 0 counts 4/3.
    float cutscene_aspect = 0.0f;
    std::vector<ColliderBox> collider_boxes;
    std::map<std::uint32_t, bool> collider_index;
    std::vector<ParkedSkin> parked_skins;
    std::map<std::uint8_t, std::uint64_t> drawn_kinds;
    std::vector<Mat4> transforms_2e;
    std::vector<RowLight> object_lights;
    std::vector<RowLight> fixture_lights;
    std::vector<Mat4> transforms_3b;
    std::vector<Pose71> poses_71;
    std::vector<std::uint16_t> placements_d8;
    std::vector<std::pair<std::uint64_t, Mat4>> records_fe;
    std::set<std::uint32_t> sequence_models_flag_c;
    std::set<std::uint64_t> marked_doors;
    std::set<std::uint32_t> sequence_models_flag_b;
    std::vector<std::uint16_t> companion_owners;
    std::vector<Vec3> fc_positions;
    std::vector<std::uint8_t> fc_flags;
    std::vector<std::uint16_t> type4_owners;
    // Read by the colours and the guard hiding; no build phase sets them yet:
    // the class byte per link key (1: the linked object's or keyed model's
    // room light applies), the model indices whose keyed attachments take
    // their script object's alpha, the owner value each weapon's flash
    // attachments carry, and the guard draw entries.
    std::map<std::uint32_t, std::uint8_t> link_classes;
    std::set<std::uint32_t> keyed_alpha_models;
    std::map<std::uint8_t, std::uint32_t> flash_owners;
    std::vector<GuardDrawEntry> guard_draw_entries;
    // Where the drawn camera comes from; the view model is drawn between
    // ticks only from the player's eyes, the one source play has yet.
    std::uint8_t camera_source = CAMERA_FROM_PLAYER;
    // The destructibles' anchors (their intact meshes, hidden once the prop
    // is triggered) and companion keys (their broken meshes, drawn only
    // then); the marker points are the centres hidden while a cut-scene
    // camera runs.
    std::vector<DestructibleAnchor> destructible_anchors;
    std::vector<CompanionKey> destructible_companion_keys;
    std::vector<Vec3> marker_points;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> placed_part_characters;  // (skinned model, placement)
    // The attachment classes of `instances`, kept until the list changes.
    AttachmentClassCache item_palette_cache;
    // The cels indexed for the frame's many room-light questions.
    ZoneIndexCache zone_cache;
    // The zones found for the pick-ups' points, kept while they stand still.
    ZoneAnswers pickup_zones;
    std::uint32_t mp_anim_present = 0;
    std::array<std::uint8_t, 320> mp_anim_block{};
    std::optional<std::uint64_t> player_body;  // the single-player body in `skinned_models`
    std::array<std::optional<AudioRecord>, 4> audio_records;
    std::vector<AudioRecord> pending_audio_items;
    Fog fog;
    std::optional<LoaderRecord> loader_record;
    std::uint64_t static_vertex_count = 0;
    std::uint64_t count_34 = 0;
    std::uint16_t fixture_row_base = 0;

    // The pose workers' sample caches, one per pool slot. Only posing touches
    // them; they live with the scene so the simulation keeps no thread state.
    PoseCaches pose_caches;

    // The sound system; absent in headless runs and silent audio.
    std::unique_ptr<GameAudio> sound;
};

}  // namespace gw::scene
