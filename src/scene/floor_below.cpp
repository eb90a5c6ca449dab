#include "scene/floor_below.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include <fmt/format.h>

#include "core/switches.hpp"
#include "scene/mp_body.hpp"

namespace gw::scene {

namespace {

Vec3 placed_position(const SkinnedModel& model) {
    const Mat4& m = model.transform;
    return {m[3][0], m[3][1], m[3][2]};
}

// Collinear corners in x/z make the barycentric division meaningless.
constexpr float MIN_DETERMINANT = 1e-9f;

// std::fmin and std::fmax written out, so the gathering loop makes no library
// call per corner: the other operand when one is NaN. Which zero of -0 and +0
// comes back may differ from the library's; the bounds are only compared and
// the two zeros compare equal.
inline float lower_of(float a, float b) { return (b < a || std::isnan(a)) ? b : a; }
inline float higher_of(float a, float b) { return (b > a || std::isnan(a)) ? b : a; }

}  // namespace

std::vector<FloorTriangle> gather_floor_triangles(std::span<const Vertex> vertices,
                                                  std::span<const std::uint32_t> indices,
                                                  std::span<const DrawRecord> draws) {
    std::vector<FloorTriangle> triangles;
    std::size_t corners = 0;
    for (const DrawRecord& draw : draws)
        if (draw.group == STATIC_WORLD_GROUP) corners += draw.index_count;
    triangles.reserve(std::min(corners, indices.size()) / 3);
    for (const DrawRecord& draw : draws) {
        if (draw.group != STATIC_WORLD_GROUP) continue;
        const std::size_t first = draw.first_index;
        if (first >= indices.size()) continue;
        // Subtract, never add: a huge count cannot wrap past the list's end.
        const std::size_t count = std::min<std::size_t>(draw.index_count, indices.size() - first);
        for (std::size_t k = first; k + 3 <= first + count; k += 3) {
            const std::uint32_t i0 = indices[k], i1 = indices[k + 1], i2 = indices[k + 2];
            if (i0 >= vertices.size() || i1 >= vertices.size() || i2 >= vertices.size()) continue;
            const Vec3 a = vertices[i0].position, b = vertices[i1].position, c = vertices[i2].position;
            triangles.push_back({.lowest = lower_of(lower_of(a.y, b.y), c.y),
                                 .highest = higher_of(higher_of(a.y, b.y), c.y),
                                 .a = a,
                                 .b = b,
                                 .c = c});
        }
    }
    return triangles;
}

namespace {

// The height of `t` under (px, pz) when it lies in the window, else none.
inline std::optional<float> height_in_window(const FloorTriangle& t, float px, float pz, float bottom, float top) {
    if (t.lowest > top || t.highest < bottom) return std::nullopt;
    const Vec3 &v0 = t.a, &v1 = t.b, &v2 = t.c;
    const float det = (v0.z - v2.z) * (v2.x - v1.x) + (v0.x - v2.x) * (v1.z - v2.z);
    if (std::fabs(det) < MIN_DETERMINANT) return std::nullopt;
    const float l0 = ((v2.x - v1.x) * (pz - v2.z) + (v1.z - v2.z) * (px - v2.x)) / det;
    const float l1 = ((v0.x - v2.x) * (pz - v2.z) + (v2.z - v0.z) * (px - v2.x)) / det;
    if (l0 < 0.0f || l1 < 0.0f) return std::nullopt;
    const float l2 = (1.0f - l0) - l1;
    if (l2 < 0.0f) return std::nullopt;
    const float h = v2.y * l2 + (v1.y * l1 + v0.y * l0);
    // Written as a test that passes, so a NaN height is never taken.
    if (!(bottom <= h && h <= top)) return std::nullopt;
    return h;
}

// The spans the sorted list takes: most of a level's, so few triangles stay
// in the list read whole, yet no more than the window's own height.
float index_reach(std::span<const FloorTriangle> triangles) {
    std::vector<float> spans;
    spans.reserve(triangles.size());
    for (const FloorTriangle& t : triangles) {
        const float span = t.highest - t.lowest;
        if (span >= 0.0f) spans.push_back(span);  // NaN spans aside
    }
    if (spans.empty()) return 0.0f;
    const auto at = spans.begin() + static_cast<std::ptrdiff_t>(spans.size() * 9 / 10);
    std::ranges::nth_element(spans, at);
    return std::min(*at, FLOOR_REACH_UP - FLOOR_REACH_DOWN);
}

// A float's order as an unsigned word: negatives reversed below the
// positives, both zeros the same word, as they compare equal.
std::uint32_t order_word(float f) {
    const std::uint32_t u = std::bit_cast<std::uint32_t>(f == 0.0f ? 0.0f : f);
    return (u & 0x80000000u) != 0 ? ~u : (u | 0x80000000u);
}

// The keys ordered by lowest corner, then by place: a stable radix sort of
// the lowest corners over keys already in place order, the order
// std::ranges::sort gives the pairs. Never NaN here.
void sort_by_lowest(std::vector<std::pair<float, std::uint32_t>>& keys) {
    constexpr std::uint32_t BITS = 11, BUCKETS = 1u << BITS, MASK = BUCKETS - 1;
    std::vector<std::pair<float, std::uint32_t>> spare(keys.size());
    std::vector<std::uint32_t> words(keys.size()), spare_words(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) words[i] = order_word(keys[i].first);
    for (std::uint32_t shift = 0; shift < 32; shift += BITS) {
        std::array<std::size_t, BUCKETS> start{};
        for (const std::uint32_t w : words) ++start[(w >> shift) & MASK];
        std::size_t at = 0;
        for (std::size_t& n : start) at += std::exchange(n, at);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const std::size_t to = start[(words[i] >> shift) & MASK]++;
            spare[to] = keys[i];
            spare_words[to] = words[i];
        }
        keys.swap(spare);
        words.swap(spare_words);
    }
}

}  // namespace

std::optional<float> floor_at(std::span<const FloorTriangle> triangles, Vec3 position) {
    const float px = position.x, pz = position.z;
    const float top = position.y + FLOOR_REACH_UP;
    const float bottom = position.y + FLOOR_REACH_DOWN;
    std::optional<float> best;
    for (const FloorTriangle& t : triangles) {
        const std::optional<float> h = height_in_window(t, px, pz, bottom, top);
        if (h && (!best || *h > *best)) best = h;
    }
    return best;
}

// Why the index answers as the scan does:
// - A triangle is filed with the short ones only when highest <= L(lowest),
//   where L(v) is v + reach rounded to a float. Rounding never reverses an
//   order, so L never decreases, and along the list sorted by lowest corner
//   L(lowest) never decreases either.
// - The scan's window test passes a triangle only when lowest <= top and
//   highest >= bottom; for a short one highest >= bottom gives
//   L(lowest) >= bottom. Both conditions hold on one contiguous stretch of
//   the sorted list, found by two binary searches; every short triangle
//   outside it fails the window test. The stretch and the tall list are then
//   put through the scan's own test.
// - The scan keeps the first of equal heights: its answer is the highest
//   height, from the triangle earliest in the full list among those giving a
//   height equal to it (0.0 and -0.0 are equal). The index reads in another
//   order, so it keeps each triangle's place and takes an equal height from
//   an earlier place: the same triangle, the same bits.
FloorIndex::FloorIndex(std::span<const FloorTriangle> triangles) : reach_(index_reach(triangles)) {
    // Sorted as small keys, then copied out once in their order.
    std::vector<std::pair<float, std::uint32_t>> keys;
    keys.reserve(triangles.size());
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        const FloorTriangle& t = triangles[i];
        const Entry e{.lowest_plus_reach = t.lowest + reach_, .index = static_cast<std::uint32_t>(i), .triangle = t};
        if (t.highest <= e.lowest_plus_reach)
            keys.emplace_back(t.lowest, e.index);
        else
            tall_.push_back(e);  // a NaN corner span too
    }
    sort_by_lowest(keys);
    sorted_.reserve(keys.size());
    for (const auto& [lowest, i] : keys) {
        const FloorTriangle& t = triangles[i];
        sorted_.push_back(Entry{.lowest_plus_reach = t.lowest + reach_, .index = i, .triangle = t});
    }
}

std::pair<std::size_t, std::size_t> FloorIndex::band(float bottom, float top) const {
    // A NaN bound empties the stretch, as it fails every window test.
    const auto first =
        std::ranges::partition_point(sorted_, [&](const Entry& e) { return !(e.lowest_plus_reach >= bottom); });
    const auto last = std::ranges::partition_point(sorted_, [&](const Entry& e) { return e.triangle.lowest <= top; });
    const auto a = static_cast<std::size_t>(first - sorted_.begin()), b = static_cast<std::size_t>(last - sorted_.begin());
    return {a, std::max(a, b)};
}

std::optional<float> FloorIndex::floor_at(Vec3 position) const {
    const float px = position.x, pz = position.z;
    const float top = position.y + FLOOR_REACH_UP;
    const float bottom = position.y + FLOOR_REACH_DOWN;
    std::optional<float> best;
    std::uint32_t best_index = 0;
    const auto take = [&](const Entry& e) {
        const std::optional<float> h = height_in_window(e.triangle, px, pz, bottom, top);
        if (h && (!best || *h > *best || (*h == *best && e.index < best_index))) {
            best = h;
            best_index = e.index;
        }
    };
    const auto [a, b] = band(bottom, top);
    for (std::size_t k = a; k < b; ++k) take(sorted_[k]);
    for (const Entry& e : tall_) take(e);
    return best;
}

std::size_t FloorIndex::read_at(Vec3 position) const {
    const auto [a, b] = band(position.y + FLOOR_REACH_DOWN, position.y + FLOOR_REACH_UP);
    return b - a + tall_.size();
}

std::string floor_probe_line(std::size_t index, std::uint32_t skin, Vec3 position, std::optional<float> floor) {
    const std::string difference = floor ? fmt::format("Some({})", debug_float(position.y - *floor)) : "None";
    return fmt::format("floor probe: character {} skin {:08x} at [{}, {}, {}]: placement \u2212 floor = {}\n", index,
                       skin, debug_float(position.x), debug_float(position.y), debug_float(position.z), difference);
}

void find_floors(std::span<SkinnedModel> models, std::span<const Vertex> vertices,
                 std::span<const std::uint32_t> indices, std::span<const DrawRecord> draws) {
    if (models.empty()) return;  // nothing to look for, nothing to probe
    const FloorIndex index(gather_floor_triangles(vertices, indices, draws));
    for (SkinnedModel& model : models) model.floor_below = index.floor_at(placed_position(model));
    if (!switch_present("GW_FLOOR_PROBE")) return;
    for (std::size_t i = 0; i < models.size(); ++i)
        fmt::print(stderr, "{}",
                   floor_probe_line(i, models[i].skin.id, placed_position(models[i]), models[i].floor_below));
    std::fflush(stderr);
}

}  // namespace gw::scene
