// Which of the level's draws a frame records and in which order: the
// camera's frustum planes, the per-draw keep test with its switches and
// counters, the sort records with their classes and keys, and the report of
// near world draws that cel culling hid.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "render/renderer.hpp"

namespace gw::render {

// (a, b, c, d) with (a, b, c) of unit length: p is inside when a·p + d ≥ 0.
using FrustumPlane = std::array<float, 4>;
// Left, right, bottom, top, near, far.
using Frustum = std::array<FrustumPlane, 6>;

// The six planes of a column-major view-projection. The near plane is
// R3 + R2 as for a depth range of -1..1 although the projection maps depth to
// 0..1: it sits a little ahead of the true near plane, which only keeps more.
Frustum frustum_planes(const Matrix& view_proj);

// true when the sphere lies wholly outside at least one plane; a NaN
// distance never counts as outside.
bool frustum_test(std::span<const FrustumPlane> planes, const std::array<float, 3>& centre, float radius);

// The process's switches as the filter reads them (each read once).
struct FilterSwitches {
    bool cull_all_layers = false;  // GW_CULL
    bool count = false;            // GW_DRAWS
    bool cel_cull = true;          // neither GW_NOROOMCULL nor GW_NOCELCULL
    bool cull_diff = false;        // GW_CULLDIFF
    std::span<const std::uint64_t> skip;  // GW_SKIP_MAT
    static FilterSwitches of_process();
};

// Everything one frame's keep test reads besides the draw.
struct FilterFrame {
    FilterSwitches switches;
    Frustum planes{};
    std::array<float, 3> eye{};
    std::span<const std::uint8_t> draw_hidden;
    const std::vector<std::uint8_t>* walk_cels = nullptr;  // none: the walk did not run
    std::span<const std::uint8_t> isolated_cels;
    const std::vector<PortalOrder>* portal_order = nullptr;
    std::span<const std::uint8_t> node_visibility;  // empty while cel culling is off
    std::span<const std::array<float, 3>> palette_positions;
    std::span<const std::uint32_t> palette_bases;  // per character
    std::uint32_t attachment_base = 0;
    std::uint32_t group_mask = 0;
    std::span<const std::array<float, 3>> hidden_sorted;
    std::span<const std::array<float, 3>> switched_centres;
    std::span<const std::uint8_t> switched_flags;
    std::span<const std::array<float, 3>> shown_centres;
    // Cull diff lines go here when given, else to the standard error stream.
    std::string* diff_out = nullptr;
};

// The palette entry a draw's binding names, if any.
std::optional<std::uint64_t> palette_entry_of(const RenderDraw& d, std::span<const std::uint32_t> palette_bases,
                                              std::uint32_t attachment_base);

// Keeps or drops draw `i`; the first rule that decides wins. Bumps the two
// cull counters of `stats` while GW_DRAWS counts.
bool keep_draw(const FilterFrame& frame, std::uint64_t i, const RenderDraw& d, DrawStats& stats);

// "[culldiff] draw … r …" with its newline.
std::string cull_diff_line(std::uint64_t i, const RenderDraw& d);

// The sort record of a kept draw: its class and key.
SortRecord sort_record_of(const FilterFrame& frame, std::uint64_t i, const RenderDraw& d);

// Appends one record per kept draw, in draw order.
void collect_visible_draws(const FilterFrame& frame, std::span<const RenderDraw> draws,
                           std::vector<SortRecord>& out, DrawStats& stats);

// Class, then key in the IEEE total order, then draw index, all ascending.
bool sorts_before(const SortRecord& a, const SortRecord& b);
void sort_visible_records(std::vector<SortRecord>& records);
// The same with the caller's scratch, kept between frames.
using SortPair = std::pair<std::uint64_t, std::uint64_t>;
void sort_visible_records(std::vector<SortRecord>& records, std::vector<SortPair>& scratch);

// Whether `centre` is in the list sorted by the bit patterns of x, y and z.
bool sorted_centres_hold(std::span<const std::array<float, 3>> sorted, const std::array<float, 3>& centre);
// The same order as that sort: ascending by (x bits, y bits, z bits), unsigned.
bool centre_bits_less(const std::array<float, 3>& a, const std::array<float, 3>& b);

// Stops the process: a consistent renderer never indexes `table` at `index`.
[[noreturn]] void index_stop(const char* table, std::uint64_t index, std::uint64_t size);

}  // namespace gw::render
