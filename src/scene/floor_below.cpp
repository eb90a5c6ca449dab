#include "scene/floor_below.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include <fmt/core.h>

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

// The divisor of the barycentric weights in x/z. The index drops the
// triangles whose divisor fails the test below, so both take it from here.
inline float xz_determinant(const FloorTriangle& t) {
    const Vec3 &v0 = t.a, &v1 = t.b, &v2 = t.c;
    return (v0.z - v2.z) * (v2.x - v1.x) + (v0.x - v2.x) * (v1.z - v2.z);
}

// The height of `t` under (px, pz) when it lies in the window, else none.
inline std::optional<float> height_in_window(const FloorTriangle& t, float px, float pz, float bottom, float top) {
    if (t.lowest > top || t.highest < bottom) return std::nullopt;
    const Vec3 &v0 = t.a, &v1 = t.b, &v2 = t.c;
    const float det = xz_determinant(t);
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

// Where the rounded inside test of `height_in_window` can pass: the
// triangle's x/z box widened by a bound on its rounding, or none where no
// such bound holds (a sliver, huge or non-finite corners).
//
// With exact weights L0, L1, L2 = 1 - L0 - L1 of the point p, the float
// test passing gives, writing u = 2^-24 and r = |px - x2| + |pz - z2|:
// - each numerator is off by at most E <= 4u * M * r (two differences, a
//   product and a sum per term; M the largest corner difference in them),
//   plus a few 2^-150 where a product underflows; the divisor likewise by
//   at most 4u * (|P| + |Q|) over its two terms P, Q, a share rho of |det|;
// - l0 >= 0 and l1 >= 0 (a quotient rounding to -0 passes too), so
//   L0, L1 >= -(E / |det| + tiny);
// - l2 >= 0 means round(1 - l0) >= l1, so l0 + l1 <= 1 + u and
//   L2 >= -(2.1u + rho(1 + 2.1u) + 2E / |det|).
// All three weights are thus >= -e(r) with e(r) = e0 + K * r. As
// p = sum of Li * vi with the weights summing to 1, px lies within 2e * W
// of the box in x (W its width), pz within 2e * H in z, which bounds r by
// (W + H)(1 + 2e(r)); while 2K(W + H) <= 1/2 that gives
// r <= 2(W + H)(1 + 2e0) and a fixed e. An overflow on the way makes a
// weight infinite or NaN and the test fail, but for the divisor's own
// (every weight 0 but the last): its terms are kept far below it. This
// work runs in doubles, whose rounding the constants leave room for.
struct XzBox {
    float x0, x1, z0, z1;
};

// A float at or below (above) `v`.
float float_below(double v) {
    const auto f = static_cast<float>(v);
    return static_cast<double>(f) > v ? std::nextafter(f, -std::numeric_limits<float>::infinity()) : f;
}
float float_above(double v) {
    const auto f = static_cast<float>(v);
    return static_cast<double>(f) < v ? std::nextafter(f, std::numeric_limits<float>::infinity()) : f;
}

std::optional<XzBox> inside_test_box(const FloorTriangle& t) {
    constexpr double UNIT = 0x1p-24;
    constexpr double TERM_ERROR = 5 * UNIT;      // 4u, with room for the double work
    constexpr double UNDERFLOW = 1e-43;          // a few of 2^-150
    constexpr double MAX_CORNER = 1e17;          // differences and products stay finite
    constexpr double MAX_TERMS = 1e36;           // the divisor stays far from overflow
    constexpr double MAX_SHARE = 0.125;          // rho: the divisor's sign is sure
    const double x0 = t.a.x, z0 = t.a.z, x1 = t.b.x, z1 = t.b.z, x2 = t.c.x, z2 = t.c.z;
    for (const double v : {x0, z0, x1, z1, x2, z2})
        if (!(std::fabs(v) <= MAX_CORNER)) return std::nullopt;  // NaN too
    const double p = (z0 - z2) * (x2 - x1), q = (x0 - x2) * (z1 - z2);
    const double terms = std::fabs(p) + std::fabs(q);
    if (!(terms <= MAX_TERMS)) return std::nullopt;
    const double det = std::fabs(p + q) - 0x1p-48 * terms;  // below |det|, past the rounding here
    if (!(det > 0.0)) return std::nullopt;
    const double rho = (TERM_ERROR * terms + UNDERFLOW) / det;
    if (!(rho <= MAX_SHARE)) return std::nullopt;
    const double m = std::max({std::fabs(x2 - x1), std::fabs(z1 - z2), std::fabs(x0 - x2), std::fabs(z2 - z0)});
    const double k = 2.0 * TERM_ERROR * m / det;
    const double e0 = 3.0 * UNIT + 1.2 * rho + 4.0 * UNDERFLOW / det + 0x1p-140;
    const double xmin = std::min({x0, x1, x2}), xmax = std::max({x0, x1, x2});
    const double zmin = std::min({z0, z1, z2}), zmax = std::max({z0, z1, z2});
    const double w = xmax - xmin, h = zmax - zmin;
    if (!(4.0 * k * (w + h) <= 1.0)) return std::nullopt;
    const double e = e0 + 2.0 * k * (w + h) * (1.0 + 2.0 * e0);
    if (!(e <= 0.25)) return std::nullopt;
    const double slack = 1e-15 * (std::fabs(xmin) + std::fabs(xmax) + std::fabs(zmin) + std::fabs(zmax)) + 1e-30;
    const double mx = 2.02 * e * w + slack, mz = 2.02 * e * h + slack;
    return XzBox{float_below(xmin - mx), float_above(xmax + mx), float_below(zmin - mz), float_above(zmax + mz)};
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
// - A triangle whose divisor fails the scan's test is never taken; it is
//   left out.
// - A triangle in the grid is filed in every cell its widened box meets.
//   Outside that box the scan never takes it (see `inside_test_box`); a
//   point is mapped to its cell by the same rounding, never decreasing
//   along x or z, as the box's corners, so a point inside the box lands in
//   a cell between theirs.
// - Of the triangles apart, one is filed with the short ones only when
//   highest <= L(lowest), where L(v) is v + reach rounded to a float.
//   Rounding never reverses an order, so L never decreases, and along the
//   list sorted by lowest corner L(lowest) never decreases either.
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
namespace {

// A cell this many times the usual triangle's width holds a few triangles
// whole per storey; a triangle meeting more cells than the limit is kept
// apart rather than copied into each.
constexpr double CELL_PER_WIDTH = 2.0;
constexpr std::size_t MAX_CELLS_PER_TRIANGLE = 64;
constexpr std::size_t WIDTH_SAMPLES = 1024;

}  // namespace

FloorIndex::FloorIndex(std::vector<FloorTriangle> triangles) : triangles_(std::move(triangles)) {
    const std::size_t n = triangles_.size();
    std::vector<XzBox> boxes;
    std::vector<std::uint32_t> gridded, apart;
    boxes.reserve(n);
    gridded.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const FloorTriangle& t = triangles_[i];
        if (!(std::fabs(xz_determinant(t)) >= MIN_DETERMINANT)) continue;  // never taken
        if (const std::optional<XzBox> box = inside_test_box(t)) {
            boxes.push_back(*box);
            gridded.push_back(static_cast<std::uint32_t>(i));
        } else {
            apart.push_back(static_cast<std::uint32_t>(i));
        }
    }

    if (!boxes.empty()) {
        XzBox all = boxes.front();
        for (const XzBox& b : boxes) {
            all.x0 = std::min(all.x0, b.x0);
            all.x1 = std::max(all.x1, b.x1);
            all.z0 = std::min(all.z0, b.z0);
            all.z1 = std::max(all.z1, b.z1);
        }
        // The cell's side from the median width of a sample of the boxes,
        // widened while the grid would have more cells than about twice
        // the triangles it holds.
        std::vector<double> widths;
        const std::size_t step = std::max<std::size_t>(1, boxes.size() / WIDTH_SAMPLES);
        for (std::size_t k = 0; k < boxes.size(); k += step)
            widths.push_back(std::max(static_cast<double>(boxes[k].x1) - boxes[k].x0,
                                      static_cast<double>(boxes[k].z1) - boxes[k].z0));
        const auto middle = widths.begin() + static_cast<std::ptrdiff_t>(widths.size() / 2);
        std::ranges::nth_element(widths, middle);
        const double span_x = static_cast<double>(all.x1) - all.x0, span_z = static_cast<double>(all.z1) - all.z0;
        const double most_cells = 2.0 * static_cast<double>(boxes.size()) + 64.0;
        double side = std::max(*middle * CELL_PER_WIDTH, std::sqrt(span_x * span_z / most_cells));
        side = std::max({side, span_x / most_cells, span_z / most_cells, 1e-30});
        origin_x_ = all.x0;
        origin_z_ = all.z0;
        end_x_ = all.x1;
        end_z_ = all.z1;
        per_cell_ = 1.0 / side;
        const auto count_along = [&](double span) {
            return static_cast<std::uint32_t>(std::clamp(std::floor(span * per_cell_) + 1.0, 1.0, most_cells));
        };
        columns_ = count_along(span_x);
        rows_ = count_along(span_z);

        // Each box's cells (first and last column, first and last row),
        // counted, then filed in place order.
        std::vector<std::array<std::uint32_t, 4>> spans;
        spans.reserve(boxes.size());
        cell_start_.assign(static_cast<std::size_t>(columns_) * rows_ + 1, 0);
        std::size_t kept = 0;
        for (std::size_t k = 0; k < boxes.size(); ++k) {
            const XzBox& b = boxes[k];
            const std::array<std::uint32_t, 4> c{along(b.x0, origin_x_, columns_), along(b.x1, origin_x_, columns_),
                                                 along(b.z0, origin_z_, rows_), along(b.z1, origin_z_, rows_)};
            if (std::size_t{c[1] - c[0] + 1} * (c[3] - c[2] + 1) > MAX_CELLS_PER_TRIANGLE) {
                apart.push_back(gridded[k]);
                continue;
            }
            for (std::size_t row = c[2]; row <= c[3]; ++row)
                for (std::size_t col = c[0]; col <= c[1]; ++col) ++cell_start_[row * columns_ + col + 1];
            spans.push_back(c);
            gridded[kept++] = gridded[k];
        }
        gridded.resize(kept);
        for (std::size_t c = 1; c < cell_start_.size(); ++c) cell_start_[c] += cell_start_[c - 1];
        cell_entries_.resize(cell_start_.back());
        std::vector<std::uint32_t> at(cell_start_.begin(), cell_start_.end() - 1);
        for (std::size_t k = 0; k < spans.size(); ++k) {
            const std::array<std::uint32_t, 4>& c = spans[k];
            for (std::size_t row = c[2]; row <= c[3]; ++row)
                for (std::size_t col = c[0]; col <= c[1]; ++col) cell_entries_[at[row * columns_ + col]++] = gridded[k];
        }
    }

    // The triangles apart, in place order, sorted as small keys and then
    // copied out once in their order.
    std::ranges::sort(apart);
    std::vector<FloorTriangle> rest;
    rest.reserve(apart.size());
    for (const std::uint32_t i : apart) rest.push_back(triangles_[i]);
    reach_ = index_reach(rest);
    std::vector<std::pair<float, std::uint32_t>> keys;
    keys.reserve(apart.size());
    for (const std::uint32_t i : apart) {
        const FloorTriangle& t = triangles_[i];
        const Entry e{.lowest_plus_reach = t.lowest + reach_, .index = i, .triangle = t};
        if (t.highest <= e.lowest_plus_reach)
            keys.emplace_back(t.lowest, e.index);
        else
            tall_.push_back(e);  // a NaN corner span too
    }
    sort_by_lowest(keys);
    sorted_.reserve(keys.size());
    for (const auto& [lowest, i] : keys) {
        const FloorTriangle& t = triangles_[i];
        sorted_.push_back(Entry{.lowest_plus_reach = t.lowest + reach_, .index = i, .triangle = t});
    }
}

std::uint32_t FloorIndex::along(float v, double origin, std::uint32_t count) const {
    // Never negative inside the grid, so truncation floors; the product is
    // at most about the count, as the cell is no narrower than the grid's
    // span over its most cells.
    const auto k = static_cast<std::uint32_t>((static_cast<double>(v) - origin) * per_cell_);
    return std::min(k, count - 1);
}

std::optional<std::size_t> FloorIndex::cell_of(float x, float z) const {
    // A NaN coordinate fails both tests.
    if (!(x >= origin_x_ && x <= end_x_ && z >= origin_z_ && z <= end_z_)) return std::nullopt;
    return std::size_t{along(z, origin_z_, rows_)} * columns_ + along(x, origin_x_, columns_);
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
    const auto take = [&](const FloorTriangle& t, std::uint32_t index) {
        const std::optional<float> h = height_in_window(t, px, pz, bottom, top);
        if (h && (!best || *h > *best || (*h == *best && index < best_index))) {
            best = h;
            best_index = index;
        }
    };
    if (const std::optional<std::size_t> cell = cell_of(px, pz))
        for (std::size_t k = cell_start_[*cell]; k < cell_start_[*cell + 1]; ++k)
            take(triangles_[cell_entries_[k]], cell_entries_[k]);
    const auto [a, b] = band(bottom, top);
    for (std::size_t k = a; k < b; ++k) take(sorted_[k].triangle, sorted_[k].index);
    for (const Entry& e : tall_) take(e.triangle, e.index);
    return best;
}

std::size_t FloorIndex::read_at(Vec3 position) const {
    std::size_t read = tall_.size();
    if (const std::optional<std::size_t> cell = cell_of(position.x, position.z))
        read += cell_start_[*cell + 1] - cell_start_[*cell];
    const auto [a, b] = band(position.y + FLOOR_REACH_DOWN, position.y + FLOOR_REACH_UP);
    return read + (b - a);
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
