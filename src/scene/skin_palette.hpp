// The frame's skin palette: the matrix palette and the colour table through
// which the GPU positions and tints every skinned vertex. Rows run
// characters, attachments, level objects, world objects, pick-ups; colours
// run characters, attachments, pick-ups, level objects, world objects, then
// one extra entry. A row that must not be drawn holds the parked matrix.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "core/console_math.hpp"
#include "scene/colour_mults.hpp"
#include "scene/frame_state.hpp"
#include "scene/object_rows.hpp"

namespace gw::scene {

struct Scene;
struct SkinnedModel;

// Everything bound to this row collapses to one point far below the world.
inline constexpr Mat4 PARKED_ROW{
    {{0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, -10000.0f, 0.0f, 1.0f}}};

struct SkinPalette {
    std::vector<Mat4> pal;
    std::vector<PaletteColour> cols;
};

// The vertex attributes that select a drawn vertex group's palette data.
using BindingRecord = std::array<std::uint32_t, 8>;

// Where each kind of object lives in the palette and the colour table.
struct PaletteLayout {
    std::vector<std::uint32_t> char_rows;  // first row of each character: its root, then its bones
    std::uint32_t attach_row_base = 0;     // one row per attachment; the total of the character rows
    std::uint32_t object_row_base = 0;
    std::uint32_t world_row_base = 0;
    std::uint32_t pickup_row_base = 0;
    std::uint32_t row_count = 0;
    std::uint32_t attach_col_base = 0;  // the character count: one colour per character before it
    std::uint32_t pickup_col_base = 0;
    std::uint32_t object_col_base = 0;
    std::uint32_t world_col_base = 0;
    std::uint32_t col_count = 0;  // the colours before the final extra entry
    std::uint32_t morph_stride = 0;
    std::uint32_t morph_target_count = 0;
    std::vector<std::uint32_t> morph_target_bases;  // per character: its first morph target float
    std::vector<BindingRecord> bindings;
};

// A character's bone count n: it owns n + 1 palette rows, its root first.
std::uint32_t palette_bone_count(const SkinnedModel& character);

// Step by step of the palette, each on its own so that it can be checked
// without the whole frame.

// The character rows: a hidden character collapses to its own origin, one
// without a pose draws rigidly with its own matrix, a posed one takes its
// root and then per bone its world-space list's entry or root × skin matrix
// (the root where either runs short).
void write_character_rows(const Scene& scene, const PaletteLayout& layout, const FrameState& state,
                          const SkinOut& skin_out, std::span<Mat4> pal);

}  // namespace gw::scene
