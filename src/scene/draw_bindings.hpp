// What the renderer reads beside the palette: per drawn vertex group the
// rows, weight, colour row and morph data it binds to; per attachment drawn
// through the draw lists its alpha; the parking of attachments that guards in
// unseen cels carry; and the morph offset of a point.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/console_math.hpp"
#include "scene/frame_state.hpp"
#include "scene/skin_palette.hpp"

namespace gw::scene {

struct Scene;
struct VertexExtra;

inline constexpr std::uint32_t NO_MORPH_BASE = 0xFFFFFFFFu;

// The words of a binding record.
enum BindingWord : std::size_t {
    BIND_ROW_A,
    BIND_ROW_B,
    BIND_WEIGHT,  // the float bits of row a's weight; row b gets 1 - weight
    BIND_COLOUR_ROW,
    BIND_MORPH_BASE,  // first morph target float, NO_MORPH_BASE for none
    BIND_WEIGHT_BASE,  // first morph weight block of the character, in 4-float units
    BIND_MORPH_COUNT,
    BIND_MORPH_END,  // end of the character's morph target floats
};

// The binding of one draw record: an object, pick-up, world-object or
// attachment row, else a character's bones. A character index outside the
// scene's or the layout's lists stops the process.
BindingRecord bind_draw_record(const PaletteLayout& layout, const Scene& scene, const VertexExtra& record);
// Every draw record's binding, in order.
std::vector<BindingRecord> collect_bindings(const PaletteLayout& layout, const Scene& scene,
                                            std::span<const VertexExtra> records);
// The same into `out`, whose storage is kept from call to call.
void collect_bindings(const PaletteLayout& layout, const Scene& scene, std::span<const VertexExtra> records,
                      std::vector<BindingRecord>& out);

// The alpha attachment `i` is drawn with through the draw lists: its effect
// node's alpha when anchored to a live effect entry, its script object's
// when its model index takes keyed alphas, else 1.
float draw_alpha(const Scene& scene, const std::vector<EffectDrawEntry>* effects, std::uint64_t i);
std::vector<float> collect_draw_alphas(const Scene& scene, const std::vector<EffectDrawEntry>* effects);

// Where anchor record `anchor`'s local point lies in the world, moved by what
// it is anchored to as the palette moves it: a billboard or level object, a
// world object, a pick-up, an attachment's frame-state matrix, or its
// character (its origin while hidden, else morphed by `morph_weights` of the
// character, then skinned by its two bones and the pose's root, or carried by
// the character's own matrix without a pose). A hidden or missing object
// gives the parked point. An attachment or character past the frame state's
// lists stops the process.
Vec3 anchored_point(const Scene& scene, const ViewRecord& view, float time, const FrameState& state,
                    std::span<const std::optional<std::vector<float>>> morph_weights, const VertexExtra& anchor);

// `point` moved by one morph channel per weight: channel j adds weight j
// times target triple morph + j, when the triple lies wholly inside `targets`.
Vec3 morph_offset(Vec3 point, std::int64_t morph, std::span<const float> weights, std::span<const float> targets);

}  // namespace gw::scene
