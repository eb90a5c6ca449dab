#include "support/game/world/collision_kit.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

namespace gw::test {
namespace {

constexpr std::size_t MAX_TRIANGLES = 0xFFFF;
// Pool values per triangle: three corners of three values and a normal of five.
constexpr std::uint64_t VALUES_PER_TRIANGLE = 14;
// Triangle indexes within a leaf are 16-bit offsets from its pool block.
constexpr std::size_t MAX_LEAF_TRIANGLES = 0xFFFF / VALUES_PER_TRIANGLE;
constexpr double VALUE_MIN = -32768, VALUE_MAX = 32767;
constexpr float NORMAL_LENGTH = 16384;  // a unit normal component, in 2^-14 units

float coordinate(const Vec3& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }

// The exponent of the largest power of two that divides v (finite, not 0).
int exponent_of(float v) {
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(double{v}), &exponent);
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    return exponent - 53 + std::countr_zero(mantissa);
}

// What one leaf stores on one axis: a non-finite value shared by every corner,
// or finite values within [lo, hi] around `offset`.
struct Axis {
    std::optional<std::uint32_t> special;  // bit pattern
    double lo = std::numeric_limits<double>::infinity(), hi = -std::numeric_limits<double>::infinity();
    float offset = 0;
};

// One leaf's storage: per axis an offset, and one power-of-two scale for all
// three axes (the format has one scale per leaf).
struct Storage {
    std::array<Axis, 3> axes;
    int exponent = std::numeric_limits<int>::max();  // of the scale; max: only zeros so far
    float scale = 1;

    // Chooses scale and offsets; false when some value does not fit 16 bits.
    bool settle() {
        const int e = exponent == std::numeric_limits<int>::max() ? 0 : exponent;
        scale = std::ldexp(1.0f, e);
        if (scale == 0 || !std::isfinite(scale)) return false;
        const double q = scale;
        for (Axis& axis : axes) {
            if (axis.special) {
                axis.offset = std::bit_cast<float>(*axis.special);
                continue;
            }
            // An offset near the middle when a float holds it exactly, else the
            // lowest value (a float that lies on the grid).
            double mid = q * std::round((axis.lo + axis.hi) / 2 / q);
            if (static_cast<double>(static_cast<float>(mid)) != mid) mid = axis.lo;
            axis.offset = static_cast<float>(mid) + 0.0f;
            if ((axis.lo - mid) / q < VALUE_MIN || (axis.hi - mid) / q > VALUE_MAX) return false;
        }
        return true;
    }
};

struct Leaf {
    std::size_t first = 0, end = 0;
    Storage storage;
};

// The storage of one triangle alone, or none when a non-finite coordinate
// differs between its corners or a coordinate is -0.
std::optional<Storage> storage_of(const KitTriangle& t) {
    Storage out;
    for (int k = 0; k < 3; ++k) {
        Axis& axis = out.axes[static_cast<std::size_t>(k)];
        int finite = 0;
        for (const Vec3& p : t.corners) finite += std::isfinite(coordinate(p, k)) ? 1 : 0;
        if (finite == 0) {
            const std::uint32_t first = std::bit_cast<std::uint32_t>(coordinate(t.corners[0], k));
            for (const Vec3& p : t.corners)
                if (std::bit_cast<std::uint32_t>(coordinate(p, k)) != first) return std::nullopt;
            axis.special = first;
            continue;
        }
        if (finite != 3) return std::nullopt;
        for (const Vec3& p : t.corners) {
            const float v = coordinate(p, k);
            if (std::signbit(v) && v == 0) return std::nullopt;  // value·scale + offset never gives -0
            axis.lo = std::min(axis.lo, double{v});
            axis.hi = std::max(axis.hi, double{v});
            if (v != 0) out.exponent = std::min(out.exponent, exponent_of(v));
        }
    }
    if (!out.settle()) return std::nullopt;
    return out;
}

// A leaf's storage widened by one triangle's, or none when they cannot share a leaf.
std::optional<Storage> merged(const Storage& leaf, const Storage& t) {
    Storage out = leaf;
    out.exponent = std::min(leaf.exponent, t.exponent);
    for (std::size_t k = 0; k < 3; ++k) {
        if (leaf.axes[k].special != t.axes[k].special) return std::nullopt;
        out.axes[k].lo = std::min(leaf.axes[k].lo, t.axes[k].lo);
        out.axes[k].hi = std::max(leaf.axes[k].hi, t.axes[k].hi);
    }
    if (!out.settle()) return std::nullopt;
    return out;
}

std::int16_t stored_value(float v, const Storage& s, std::size_t axis) {
    if (s.axes[axis].special) return 0;
    return static_cast<std::int16_t>(std::lround((double{v} - double{s.axes[axis].offset}) / double{s.scale}));
}

// The front normal in 2^-14 units, its largest component ±16384; zero for a
// degenerate or non-finite triangle (the reader then keeps the corner order).
std::array<std::int16_t, 3> stored_normal(const KitTriangle& t) {
    const std::array<double, 3> n = front_normal(t);
    const double largest = std::max({std::fabs(n[0]), std::fabs(n[1]), std::fabs(n[2])});
    if (!(largest > 0) || !std::isfinite(largest)) return {0, 0, 0};
    std::array<std::int16_t, 3> out{};
    for (std::size_t k = 0; k < 3; ++k)
        out[k] = static_cast<std::int16_t>(std::lround(n[k] / largest * NORMAL_LENGTH));
    return out;
}

// d of the plane n . X + d = 0 through the first corner, n the stored normal
// as the reader scales it; 0 where a corner is not finite.
float stored_plane(const KitTriangle& t, const std::array<std::int16_t, 3>& n) {
    constexpr float UNIT = 1.0f / 16384.0f;
    const Vec3& a = t.corners[0];
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(a.z)) return 0.0f;
    const float nx = static_cast<float>(n[0]) * UNIT, ny = static_cast<float>(n[1]) * UNIT,
                nz = static_cast<float>(n[2]) * UNIT;
    return -((nx * a.x + ny * a.y) + nz * a.z);
}

bool same_float(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b) || (std::isnan(a) && std::isnan(b));
}

}  // namespace

CollisionBuilder collision_builder(std::span<const KitTriangle> triangles, bool with_planes) {
    if (triangles.size() > MAX_TRIANGLES)
        throw std::invalid_argument("collision data holds at most 65535 triangles; split the object");
    std::vector<Leaf> leaves;
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        const std::optional<Storage> own = storage_of(triangles[i]);
        if (!own)
            throw std::invalid_argument("triangle " + std::to_string(i) +
                                        " cannot be stored exactly in collision data");
        std::optional<Storage> wider;
        if (!leaves.empty() && leaves.back().end - leaves.back().first < MAX_LEAF_TRIANGLES)
            wider = merged(leaves.back().storage, *own);
        if (wider) {
            leaves.back().storage = *wider;
            leaves.back().end = i + 1;
        } else {
            leaves.push_back(Leaf{i, i + 1, *own});
        }
    }

    CollisionBuilder b;
    std::uint64_t pool = 0;  // values written so far; the builder's own indexes are 16-bit
    for (const Leaf& leaf : leaves) {
        b.next_pool_block();
        pool = (pool + 31) / 32 * 32;
        const std::uint64_t block = pool / 32;
        if (block > 0xFFFF) throw std::invalid_argument("collision value pool too large; split the object");
        for (std::size_t i = leaf.first; i < leaf.end; ++i) {
            const KitTriangle& t = triangles[i];
            std::array<std::uint16_t, 3> corner{};
            for (std::size_t c = 0; c < 3; ++c) {
                corner[c] = static_cast<std::uint16_t>(pool - block * 32);
                b.vertex(stored_value(t.corners[c].x, leaf.storage, 0), stored_value(t.corners[c].y, leaf.storage, 1),
                         stored_value(t.corners[c].z, leaf.storage, 2));
                pool += 3;
            }
            const auto n = stored_normal(t);
            const auto normal = static_cast<std::uint16_t>(pool - block * 32);
            b.normal(n[0], n[1], n[2], with_planes ? stored_plane(t, n) : 0.0f);
            pool += 5;
            b.triangle(corner[0], corner[1], corner[2], normal, t.material);
        }
        const auto& axes = leaf.storage.axes;
        b.leaf(static_cast<std::uint16_t>(leaf.first), static_cast<std::uint16_t>(leaf.end),
               static_cast<std::uint16_t>(block), leaf.storage.scale, {axes[0].offset, axes[1].offset, axes[2].offset});
    }
    return b;
}

CollisionData collision_data(std::span<const KitTriangle> triangles, bool with_planes) {
    const BuiltCollision built = collision_builder(triangles, with_planes).build();
    auto parsed = CollisionData::parse(built.bytes);
    if (!parsed) throw std::logic_error("collision kit: payload does not parse: " + parsed.error().message());
    auto expanded = parsed->material_triangles();
    if (!expanded) throw std::logic_error("collision kit: payload does not expand: " + expanded.error().message());
    if (!same_bits(kit_triangles(*expanded), triangles))
        throw std::logic_error("collision kit: the reader does not give the triangles back exactly");
    return std::move(*parsed);
}

CollisionBuilder broken_collision_builder() {
    CollisionBuilder b;
    const std::uint16_t v = b.vertex(0, 0, 0);
    b.vertex(1, 0, 0);
    b.vertex(0, 0, 1);
    const std::uint16_t n = b.normal(0, -16384, 0, 0.0f);
    b.leaf(0, 2).triangle(v, static_cast<std::uint16_t>(v + 3), static_cast<std::uint16_t>(v + 6), n);
    return b;
}

CollisionData broken_collision() {
    auto parsed = CollisionData::parse(broken_collision_builder().build().bytes);
    if (!parsed) throw std::logic_error("collision kit: broken payload does not parse");
    return std::move(*parsed);
}

Triangles kit_triangles(std::span<const MaterialTriangle> triangles) {
    Triangles out;
    out.reserve(triangles.size());
    for (const MaterialTriangle& t : triangles) {
        KitTriangle k;
        for (std::size_t c = 0; c < 3; ++c) k.corners[c] = {t.corners[c][0], t.corners[c][1], t.corners[c][2]};
        k.material = t.material;
        out.push_back(k);
    }
    return out;
}

std::vector<MaterialTriangle> material_triangles(std::span<const KitTriangle> triangles) {
    std::vector<MaterialTriangle> out;
    out.reserve(triangles.size());
    for (const KitTriangle& t : triangles) {
        MaterialTriangle m;
        for (std::size_t c = 0; c < 3; ++c) m.corners[c] = {t.corners[c].x, t.corners[c].y, t.corners[c].z};
        m.material = t.material;
        out.push_back(m);
    }
    return out;
}

bool same_bits(std::span<const KitTriangle> a, std::span<const KitTriangle> b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].material != b[i].material) return false;
        for (std::size_t c = 0; c < 3; ++c) {
            const Vec3 &p = a[i].corners[c], &q = b[i].corners[c];
            if (!same_float(p.x, q.x) || !same_float(p.y, q.y) || !same_float(p.z, q.z)) return false;
        }
    }
    return true;
}

}  // namespace gw::test
