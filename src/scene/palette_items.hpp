// The matrix of every palette item of the frame: sprites facing the camera,
// glow ribbons and halos, beams, the laser and its dot, match effects, props,
// thrown and held objects, strands, projectiles, casings, effect-pool
// records, light fixtures, zoom markers, cut-scene actors' parts, match
// weapons, dropped parts, and the items that hang on a character's bone.
// An item that is not posed keeps the hiding matrix.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/console_math.hpp"
#include "scene/attachment_classes.hpp"
#include "scene/frame_state.hpp"

namespace gw {
struct CharacterSkin;
}
namespace gw::sim {
struct Sim;
}

namespace gw::scene {

struct Scene;
struct SceneInstance;

// Object references: projectiles below 512 (the last 512 when the list is
// longer), then the 32 entries of the second list, then the third list.
inline constexpr std::uint16_t SECOND_LIST_BASE = 512;
inline constexpr std::uint16_t THIRD_LIST_BASE = 544;
inline constexpr std::size_t PROJECTILE_WINDOW = 512;

// The matrix an item keeps when it is not drawn: everything collapses to a
// point far below the level.
Mat4 hiding_matrix();
// Invisible, but kept at its place.
Mat4 collapsed_at(Vec3 p);

// One light of the light fixtures: a guided projectile's or a lit placed
// weapon's position, direction, on-flag and two light bytes.
struct LightRange {
    Vec3 position;
    Vec3 direction;
    std::uint8_t on = 0;
    std::array<std::uint8_t, 2> light{};
    bool operator==(const LightRange&) const = default;
};

// What the item pass reads; the lists are the frame state's own.
struct ItemContext {
    FrameSwitches frame;  // the scene, the view record, the browse values and the frame time
    std::span<const GlowEntry> glow;
    std::span<const CharPose> characters;
    Vec3 eye;
    std::span<const Beam> beams;
    const std::vector<EffectDrawEntry>* effects = nullptr;  // none without a simulation
    const ScriptObjectMap* attachment_map = nullptr;
    // Which items are posed and in which groups; none poses nothing when the
    // scene has a simulation.
    const AttachmentClasses* classes = nullptr;
    // The light fixtures' lights collected once for the whole pass; none:
    // each fixture item collects them itself (same result, slower).
    const std::vector<LightRange>* light_ranges = nullptr;
};

// The frame's effect draw list: one entry per node of the three effect
// pools, first pool first, each in its own order.
std::vector<EffectDrawEntry> effect_draw_list(const sim::Sim& sim);
// The script player's placed objects (kind 0) by (model id, variant,
// index), walked from the last to the first, without the objects the
// cut-scene drives as actors. The alpha is the low byte of opacity × 255 +
// 0.5, taken as a saturating unsigned integer.
ScriptObjectMap script_object_map(const sim::Sim& sim);
// The alpha of the (sub + 1)-th matching object counted from the end.
std::optional<std::uint8_t> script_object_alpha(const sim::Sim& sim, std::uint32_t model_id, std::uint8_t variant,
                                                std::uint32_t index, std::uint64_t sub);

// Writes the matrix of every posed item into `palette` (one slot per item of
// `Scene::instances`); slots of items not posed keep what they hold. With a
// simulation the classes decide: the plain items, the items of each link
// group whose object is drawn, and the items of each anchor group whose sub
// key is the model their anchor shows.
void pose_palette_items(const ItemContext& context, std::span<Mat4> palette);

// The matrix of item v.
Mat4 pose_palette_item(const ItemContext& context, std::uint64_t v, const SceneInstance& item);
// The matrix of an item on a bone of its character.
Mat4 character_item_matrix(const ItemContext& context, std::uint64_t v, const SceneInstance& item);

// The cases of `pose_palette_item` after the sprite and key cases, each the
// item's matrix or none when its binding is absent (the next case applies).
// Variant-swap gates: true when the item is hidden by them.
bool swap_gate_hidden(const ItemContext& context, const SceneInstance& item);
std::optional<Mat4> object_binding_matrix(const ItemContext& context, const SceneInstance& item);
std::optional<Mat4> effect_binding_matrix(const ItemContext& context, const SceneInstance& item);
std::optional<Mat4> actor_binding_matrix(const ItemContext& context, const SceneInstance& item);
// A match weapon item: the hiding matrix when it is hidden, none when the
// item is not one (or is shown: the next case applies).
std::optional<Mat4> mp_item_matrix(const ItemContext& context, std::uint64_t v);
std::optional<Mat4> part_binding_matrix(const ItemContext& context, const SceneInstance& item);
bool mp_item_hidden(std::uint64_t slot, std::uint8_t weapon, const sim::Sim& sim);

// Matrix builders.
struct SegmentBasis {
    Mat4 matrix{};
    bool vertical = false;
};
SegmentBasis segment_basis(Vec3 d, Vec3 p);
Mat4 object_matrix(const ItemContext& context, std::uint64_t second_list_entry);
Mat4 casing_matrix(const ItemContext& context, std::uint64_t casing);
Mat4 light_fixture_matrix(const Mat4& basis, Vec3 p, bool kind4);
Mat4 player_flash_matrix(const Mat4& l, std::uint32_t key);
Mat4 flash_matrix(const Mat4& l, std::uint32_t key);
Mat4 guard_flash_matrix(const Mat4& l, float a, float b, float c);
// The four values of the flash hash: h0 and three xorshift steps.
std::array<std::uint32_t, 4> flash_hash(std::uint32_t key);

// Queries.
std::optional<std::uint64_t> frame_guard_of(std::uint64_t browse, const Scene& scene, std::uint64_t character);
float level_clock(const sim::Sim* sim);
std::optional<std::uint64_t> held_item_entry(const Scene& scene, const sim::Sim* sim);

// Items on a character's bone, past the hiding test of their character: the
// bone's matrix (or its rest offset from the placement without a pose), the
// clock hand's turn, the collapse of an unarmed guard's items and the gates.
Mat4 bone_item_matrix(const ItemContext& context, std::uint64_t v, const SceneInstance& item);
// The angle in [0, 2π) a clock hand has turned at `clock` (hundredths of a
// second): hand 0 the hour, 1 the minute, 2 the second; others stop the process.
float clock_hand_turn(float clock, std::uint8_t hand);
// The binding cases' own builders and queries.
// The lights of the light fixtures, in the order the fixtures index them.
std::vector<LightRange> collect_light_ranges(const sim::Sim& sim);
// The index of the dynamic part record of a cut-scene actor's part.
std::optional<std::uint64_t> actor_part_slot(const sim::Sim& sim, std::uint32_t actor_key, std::uint8_t sub_key);
// The attachment entries the frame collected for an actor part, or null.
const std::vector<ScriptObjectEntry>* attachment_lookup(const ItemContext& context, std::uint32_t actor_key,
                                                       std::uint8_t sub_key, std::uint32_t owner);
// An attachment entry's matrix, turned to face the camera for the parts of
// the scene's camera-facing set.
Mat4 attachment_matrix(const ItemContext& context, std::uint32_t owner, const Mat4& record);
// The world points of the zoom markers: only while the view is zoomed in with
// item 84 or 85 in hand.
std::vector<Vec3> zoom_marker_points(const sim::Sim& sim);
// The bone a glow limb (0 to 14) starts from on `skin`: bone 4 for limb 0,
// else the parent of the limb's end bone, 127 when that bone is not in the
// skin. A limb above 14 is a broken invariant and stops the process.
std::uint8_t body_glow_level(std::uint64_t limb, const CharacterSkin& skin);

}  // namespace gw::scene
