/*
 * Decodes a model's collision block and expands its quantised triangles into float geometry.
 * CollisionData::parse reads header, pool, nodes, triangle records and materials in that order,
 * each section starting where the one before it ends. The three expansion methods share expand,
 * which walks the leaves and hands each finished triangle to a callback, and expand_into, which
 * gathers the results; they differ only in the fields they keep. Leaf ranges are tested at
 * expansion and not in parse, so a block can parse and still fail to expand.
 */
#include "formats/level/collision.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include <fmt/core.h>

namespace gw {
namespace {

constexpr std::uint64_t NODE_SIZE = 48;
constexpr std::uint64_t TRIANGLE_SIZE = 8;
constexpr std::uint16_t LEAF_BIT = 0x8000;
// A stored component of 16384 becomes 1.0, so the signed 16-bit range covers -2 to just under 2.
constexpr float NORMAL_UNIT = 0.00006103515625f;  // 2^-14
constexpr float PLANE_MIN_LENGTH_SQ = 1e-9f;

// The first u16 read of `count` values at `at` that does not fit, or none.
FormatResult<void> check_u16s(Bytes bytes, std::uint64_t at, std::uint64_t count) {
    // When the run does not fit, the error names the first value that is cut off, as a one-by-one
    // read would. For at = 28 and 33 bytes, the values at 28 and 30 fit and first_bad is 28 + 5 /
    // 2 * 2 = 32.
    if (detail::fits(at, 2 * count, bytes.size())) return {};
    const std::uint64_t first_bad = at > bytes.size() ? at : at + (bytes.size() - at) / 2 * 2;
    return std::unexpected(FormatError::out_of_bounds("u16", first_bad, 2, bytes.size()));
}

float nan_value() { return std::bit_cast<float>(0x7FC00000u); }

// One leaf's triangles through `emit`, so the narrower forms are written once
// without building the full records first.
template <class Emit>
FormatResult<void> expand(const CollisionData& data, Emit&& emit) {
    const std::uint64_t m = data.triangle_records.size();
    std::uint64_t total = 0;
    // This first pass tests every leaf before the second pass emits anything, so a caller's
    // callback never sees part of a set that later fails.
    for (std::size_t j = 0; j < data.nodes.size(); ++j) {
        const auto* leaf = std::get_if<CollisionLeaf>(&data.nodes[j].kind);
        if (!leaf) continue;
        // An empty range with first equal to end is allowed. The bound on end is also what keeps
        // the indexing of triangle_records and, in a parsed block where the two lists have equal
        // length, of materials within range.
        if (leaf->first > leaf->end || leaf->end > m)
            return std::unexpected(FormatError::invalid(fmt::format(
                "collision: node {} has triangles {} to {} of {}", j, leaf->first, leaf->end, m)));
        // Triangles are counted once per leaf that claims them: two leaves that both cover records
        // 0 to 3 add 6 from 3 records.
        total += leaf->end - leaf->first;
        if (total > CollisionData::MAX_TRIANGLES)
            return std::unexpected(FormatError::invalid("collision: more than 1048576 triangles"));
    }
    const std::uint64_t pool_size = data.pool.size();
    // A vertex index that reaches past the pool reads as zero instead of failing, so that
    // coordinate ends up equal to the node's offset.
    auto value = [&](std::uint64_t k) -> float {
        return k < pool_size ? static_cast<float>(static_cast<std::int16_t>(data.pool[k])) : 0.0f;
    };
    for (const CollisionNode& node : data.nodes) {
        const auto* leaf = std::get_if<CollisionLeaf>(&node.kind);
        if (!leaf) continue;
        // Indices in a record are relative to the leaf's block: with block 2 and index 5, the
        // corner's x, y and z are pool values 69, 70 and 71.
        const std::uint64_t base = std::uint64_t{leaf->block} * 32;
        for (std::uint32_t t = leaf->first; t < leaf->end; ++t) {
            const auto& rec = data.triangle_records[t];
            std::array<Vec3f, 3> c;
            for (int v = 0; v < 3; ++v) {
                const std::uint64_t k = base + rec[v];
                for (int axis = 0; axis < 3; ++axis) {
                    // Product and sum rounded separately, as the console computes them:
                    // never one fused multiply-add (the build forbids contraction).
                    const float scaled = value(k + axis) * node.scale;
                    // A pool value of 0xFFFE is -2 when taken as signed; with scale 0.5 and offset
                    // 10 the coordinate is -1 + 10 = 9.
                    c[v][axis] = scaled + node.offset[axis];
                }
            }
            Vec3f normal;
            float plane;
            const std::uint64_t k = base + rec[3];
            // Five values are needed, three for the normal and two for the plane. In a pool of 32,
            // k = 27 is the last start that fits; from 28 on, normal and plane are both NaN.
            if (k + 4 < pool_size) {
                for (int axis = 0; axis < 3; ++axis)
                    normal[axis] = static_cast<float>(static_cast<std::int16_t>(data.pool[k + axis])) * NORMAL_UNIT;
                const float length_sq = normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2];
                // The plane is stored as the bits of a float, low half first: 0x0000 then 0x3F80
                // gives 1.0. With a normal of almost no length the plane becomes NaN, while the
                // normal keeps its decoded value.
                plane = length_sq > PLANE_MIN_LENGTH_SQ
                            ? std::bit_cast<float>(std::uint32_t{data.pool[k + 3]} | std::uint32_t{data.pool[k + 4]} << 16)
                            : nan_value();
            } else {
                normal = {nan_value(), nan_value(), nan_value()};
                plane = nan_value();
            }
            const Vec3f e1{c[1][0] - c[0][0], c[1][1] - c[0][1], c[1][2] - c[0][2]};
            const Vec3f e2{c[2][0] - c[0][0], c[2][1] - c[0][1], c[2][2] - c[0][2]};
            const Vec3f cross{e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
            // The sign tells whether the corner order agrees with the stored normal. Corners
            // (0,0,0), (1,0,0), (0,1,0) have the cross product (0,0,1); against a normal of
            // (0,0,-1) d is -1, and the last two corners change places.
            const float d = cross[0] * normal[0] + cross[1] * normal[1] + cross[2] * normal[2];
            if (d < 0) std::swap(c[1], c[2]);  // NaN compares false: stored order kept
            emit(c, normal, data.materials[t], plane);
        }
    }
    return {};
}

template <class T, class Make>
FormatResult<std::vector<T>> expand_into(const CollisionData& data, Make&& make) {
    std::vector<T> out;
    std::uint64_t count = 0;
    // Reversed ranges are left out because their negative difference would turn into a huge
    // unsigned count. This total only sizes the reservation, capped at the limit; expand does the
    // real check and reports the error.
    for (const CollisionNode& node : data.nodes)
        if (const auto* leaf = std::get_if<CollisionLeaf>(&node.kind); leaf && leaf->first <= leaf->end)
            count += leaf->end - leaf->first;
    out.reserve(std::min<std::uint64_t>(count, CollisionData::MAX_TRIANGLES));
    GW_TRY_VOID(expand(data, [&](const std::array<Vec3f, 3>& c, const Vec3f& n, std::uint8_t m, float p) {
        out.push_back(make(c, n, m, p));
    }));
    return out;
}

}  // namespace

FormatResult<CollisionData> CollisionData::parse(Bytes payload) {
    CollisionData out;
    GW_TRY(out.version, read_u32_le(payload, 0));
    GW_TRY(const auto n_nodes, read_u16_le(payload, 4));
    GW_TRY(const auto n_triangles, read_u16_le(payload, 6));
    GW_TRY(const auto groups, read_u16_le(payload, 8));
    if (out.version != 4 && out.version != 5)
        return std::unexpected(FormatError::invalid(fmt::format("collision version {}", out.version)));
    // The header length depends on the version; the fields read above lie in the first 10 bytes of
    // both.
    const std::uint64_t h = out.version == 4 ? 12 : 28;

    // Every count is 16-bit, so no reservation below can be large.
    const std::uint64_t pool_count = std::uint64_t{groups} * 32;
    // This one check covers the whole pool, which is why the loop below may read through raw
    // pointers. It must come before the copy.
    GW_TRY_VOID(check_u16s(payload, h, pool_count));
    out.pool.resize(pool_count);
    for (std::uint64_t i = 0; i < pool_count; ++i) out.pool[i] = le16(payload.data() + h + 2 * i);

    // A version 4 block with 2 groups has 64 pool values, 128 bytes, so its nodes start at 12 +
    // 128 = 140.
    const std::uint64_t nodes_at = h + 2 * pool_count;
    out.nodes.reserve(n_nodes);
    for (std::uint64_t j = 0; j < n_nodes; ++j) {
        const std::uint64_t p = nodes_at + NODE_SIZE * j;
        CollisionNode node;
        GW_TRY(const auto word_a, read_u16_le(payload, p + 12));
        // The gap between the third and fourth float holds words A and B, at bytes 12 to 15 of the
        // node.
        const std::uint64_t box_at[6] = {p, p + 4, p + 8, p + 16, p + 20, p + 24};
        for (int k = 0; k < 6; ++k) {
            GW_TRY(const float f, read_f32_le(payload, box_at[k]));
            (k < 3 ? node.box_a[k] : node.box_b[k - 3]) = f;
        }
        GW_TRY(const auto word_b, read_u16_le(payload, p + 14));
        // The top bit of word A picks the node form: 0x8003 is a leaf that keeps 3. For a leaf,
        // word B is the first triangle and words C and D the end and the block; an inner node
        // leaves bytes 28 to 31 unread.
        if (word_a & LEAF_BIT) {
            GW_TRY(const auto word_c, read_u16_le(payload, p + 28));
            GW_TRY(const auto word_d, read_u16_le(payload, p + 30));
            node.kind = CollisionLeaf{static_cast<std::uint16_t>(word_a & ~LEAF_BIT), word_b, word_c, word_d};
        } else {
            node.kind = CollisionInner{word_a, word_b};
        }
        // The four floats at bytes 32 to 47 are the three offsets and then the scale, which fills
        // the 48-byte node.
        for (int k = 0; k < 4; ++k) {
            GW_TRY(const float f, read_f32_le(payload, p + 32 + 4 * static_cast<std::uint64_t>(k)));
            (k < 3 ? node.offset[k] : node.scale) = f;
        }
        out.nodes.push_back(node);
    }

    const std::uint64_t triangles_at = nodes_at + NODE_SIZE * n_nodes;
    GW_TRY_VOID(check_u16s(payload, triangles_at, 4 * std::uint64_t{n_triangles}));
    out.triangle_records.resize(n_triangles);
    for (std::uint64_t t = 0; t < n_triangles; ++t)
        for (std::uint64_t k = 0; k < 4; ++k)
            out.triangle_records[t][k] = le16(payload.data() + triangles_at + TRIANGLE_SIZE * t + 2 * k);

    GW_TRY(const Bytes materials,
           sub_slice(payload, triangles_at + TRIANGLE_SIZE * n_triangles, n_triangles, "collision materials"));
    out.materials.assign(materials.begin(), materials.end());
    return out;
}

FormatResult<std::vector<CollisionTriangle>> CollisionData::triangles() const {
    return expand_into<CollisionTriangle>(*this, [](const std::array<Vec3f, 3>& c, const Vec3f& n, std::uint8_t m,
                                                    float p) { return CollisionTriangle{c, n, m, p}; });
}

FormatResult<std::vector<MaterialTriangle>> CollisionData::material_triangles() const {
    return expand_into<MaterialTriangle>(
        *this, [](const std::array<Vec3f, 3>& c, const Vec3f&, std::uint8_t m, float) { return MaterialTriangle{c, m}; });
}

FormatResult<std::vector<TrianglePoints>> CollisionData::triangle_points() const {
    return expand_into<TrianglePoints>(*this,
                                       [](const std::array<Vec3f, 3>& c, const Vec3f&, std::uint8_t, float) { return c; });
}

}  // namespace gw
