/*
 * Checks reading key paths from bytes and sampling them into a matrix whose first three rows are
 * the rotation and whose fourth is the position. A sample takes a first and last key, a time
 * measured in keys and a flag choosing a spline or straight lines for the position; it yields
 * nothing for an unusable range. Some results must match bit for bit, because they repeat the same
 * float operations, while the comparison with Eigen allows a tolerance. Pairs of keys may be
 * prepared ahead for blending, and that must never change a sample.
 */
#include "game/objects/key_path.hpp"

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#if defined(GW_HAVE_EIGEN)
#include <Eigen/Geometry>
#endif

#include "game/objects/matrix_rows.hpp"
#include "support/float_bits.hpp"
#include "support/le_writer.hpp"

namespace gw::objects {
namespace {

using test::bits;

// A key-path block as the level stores it: position, then rotation x, y, z, w.
std::vector<std::uint8_t> block(const std::vector<PathKey>& keys, std::size_t trailing = 0) {
    std::vector<std::uint8_t> out;
    // The byte order puts the position first, whereas PathKey is initialised with the rotation
    // first, so the fields are listed by hand. Seven floats make 28 bytes a key.
    for (const PathKey& k : keys)
        for (const float f :
             {k.position.x, k.position.y, k.position.z, k.rotation.x, k.rotation.y, k.rotation.z, k.rotation.w}) {
            const std::uint32_t u = bits(f);
            for (int b = 0; b < 4; ++b) out.push_back(static_cast<std::uint8_t>(u >> (8 * b)));
        }
    // The filler is not zero, so a partial key read by mistake would not pass for an empty one.
    out.resize(out.size() + trailing, 0xEE);
    return out;
}

// A unit quaternion holds the sine and cosine of half the angle, hence the division by 2.
Quat about_y(double angle) {
    return {0.0f, static_cast<float>(std::sin(angle / 2)), 0.0f, static_cast<float>(std::cos(angle / 2))};
}

// Quarter turns about y along a straight run.
std::vector<PathKey> quarter_turns(std::size_t count) {
    std::vector<PathKey> keys;
    for (std::size_t k = 0; k < count; ++k)
        keys.push_back({about_y(M_PI / 2 * static_cast<double>(k)), {static_cast<float>(k) * 2.0f, 1.0f, -0.5f}});
    return keys;
}

TEST(KeyPath, ReadsWholeKeysInMemoryOrder) {
    const std::vector<PathKey> keys{{{0.1f, 0.2f, 0.3f, 0.4f}, {1, 2, 3}}, {{-1, 0, 0, 0}, {4, 5, 6}}};
    // 27 extra bytes are one short of a third key and must be ignored. Two keys form one
    // neighbouring pair, hence the single blend.
    const KeyPath read = KeyPath::read_keys(block(keys, 27));
    EXPECT_EQ(read.keys, keys);
    EXPECT_EQ(read.blends.size(), 1u);
    EXPECT_TRUE(KeyPath::read_keys(std::vector<std::uint8_t>(27)).keys.empty());
    EXPECT_FALSE(KeyPath::read_keys(std::vector<std::uint8_t>(27)).sample(0, 1, 0.5f, false).has_value());
}

TEST(KeyPath, SamplesTheEdgeCasesExactly) {
    const KeyPath path{quarter_turns(4)};
    // A range that starts and ends on the same key has no segment to sample.
    EXPECT_FALSE(path.sample(2, 2, 2.0f, false).has_value());
    // A range beyond the stored keys yields nothing instead of reading past them.
    EXPECT_FALSE(path.sample(0, 4, 1.0f, false).has_value());
    // The last index is inclusive: four keys allow 3 but not 4.
    ASSERT_TRUE(path.sample(0, 3, 0.0f, false).has_value());

    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        const char* name;
        float t;
        std::size_t key;
    };
    // Times outside the range hold the nearer end key. NaN compares false with everything, so it
    // needs a definite outcome, and that is the first key.
    const Row rows[] = {{"below first", -5.0f, 0},
                        {"NaN", nan, 0},
                        {"at last", 3.0f, 3},
                        {"past last", 1e30f, 3},
                        {"first key", 0.0f, 0}};
    for (const Row& r : rows) {
        for (const bool smooth : {false, true}) {
            SCOPED_TRACE(fmt::format("{} smooth {}", r.name, smooth));
            const Mat4 m = *path.sample(0, 3, r.t, smooth);
            const PathKey& k = path.keys[r.key];
            EXPECT_EQ(row(m, 3), k.position);
            EXPECT_EQ(m[3][3], 1.0f);
            // The key's own rotation, built with plain products.
            const Quat q = k.rotation;
            // Comparing bits makes even the sign of a zero count, so the expressions here must
            // follow the order of products used by the sampler.
            EXPECT_EQ(bits(m[0][0]), bits(1.0f - (q.y * (q.y * 2.0f) + q.z * (q.z * 2.0f))));
            EXPECT_EQ(bits(m[2][0]), bits((q.y * 2.0f) * q.w + q.x * (q.z * 2.0f)));
        }
    }
}

TEST(KeyPath, LinearPositionsNeverPassTheEndKey) {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> value(-1000.0f, 1000.0f);
    std::uniform_real_distribution<float> frac(0.99f, 1.0f);
    for (int i = 0; i < 20000; ++i) {
        // The fraction stays just below 1 and b is tiny beside a, where rounding hurts most. Near
        // 1000 neighbouring floats are about 0.00006 apart while b is at most 0.001, so a + (b -
        // a) * s can land on the far side of b.
        const float a = value(random), b = value(random) * 1e-6f, s = std::nextafter(1.0f, 0.0f) * frac(random);
        const KeyPath path{{{Quat{}, {a, a, a}}, {Quat{}, {b, b, b}}}};
        const float x = (*path.sample(0, 1, s, false))[3][0];
        if (b >= a)
            EXPECT_LE(x, b);
        else
            EXPECT_GE(x, b);
    }
    // A NaN coordinate stays NaN rather than being clamped to the end key.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const KeyPath path{{{Quat{}, {nan, 0, 0}}, {Quat{}, {1, 0, 0}}}};
    EXPECT_TRUE(std::isnan((*path.sample(0, 1, 0.5f, false))[3][0]));
}

TEST(KeyPath, OppositeQuaternionsTakeLinearWeightsWithTheFirstNegated) {
    const Quat q = about_y(0.7);
    const Quat neg{-q.x, -q.y, -q.z, -q.w};
    const KeyPath path{{{q, {0, 0, 0}}, {neg, {0, 0, 0}}}};
    // At time 0 this is the first key's own rotation, the yardstick for the blends below.
    const Mat4 start = *path.sample(0, 1, 0.0f, false);
    for (const float s : {0.1f, 0.25f, 0.5f, 0.75f}) {
        const Mat4 m = *path.sample(0, 1, s, false);
        // q·(s - 1) + (-q)·s = -q: the same rotation for every s.
        const Quat blended{q.x * -(1.0f - s) + neg.x * s, q.y * -(1.0f - s) + neg.y * s, q.z * -(1.0f - s) + neg.z * s,
                           q.w * -(1.0f - s) + neg.w * s};
        EXPECT_EQ(bits(m[0][0]), bits(1.0f - (blended.y * (blended.y * 2.0f) + blended.z * (blended.z * 2.0f))));
        // Each matrix entry is built from products of two quaternion components, so negating all
        // four changes nothing and -q must give the rotation of q, up to rounding in the weights.
        for (std::size_t r = 0; r < 3; ++r)
            for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(m[r][c], start[r][c], 1e-6) << s;
    }
}

// Eigen's slerp and a double-precision Catmull-Rom as the reference.
TEST(KeyPath, AgreesWithEigenSlerpAndADoubleSpline) {
#if !defined(GW_HAVE_EIGEN)
    GTEST_SKIP() << "Eigen is not installed";
#else
    std::mt19937 random(11);
    std::uniform_real_distribution<double> angle(-3.0, 3.0), coord(-20.0, 20.0), unit(-1.0, 1.0);
    for (int n = 0; n < 200; ++n) {
        std::vector<PathKey> keys;
        for (int k = 0; k < 6; ++k) {
            Eigen::Vector3d axis(unit(random), unit(random), unit(random));
            // A vector this short has no reliable direction to normalise, so a fixed axis replaces
            // it.
            if (axis.norm() < 1e-3) axis = Eigen::Vector3d::UnitY();
            const Eigen::Quaternionf q(
                Eigen::AngleAxisf(static_cast<float>(angle(random)), axis.normalized().cast<float>()));
            keys.push_back({{q.x(), q.y(), q.z(), q.w()},
                            {static_cast<float>(coord(random)), static_cast<float>(coord(random)),
                             static_cast<float>(coord(random))}});
        }
        const KeyPath path{keys};
        for (int j = 0; j < 20; ++j) {
            // Six keys span times 0 to 5. Should the conversion to float round up to exactly 5,
            // the clamped lookup below returns key 5 for both ends and the fraction is 0.
            const float t = static_cast<float>(std::uniform_real_distribution<double>(0.0, 5.0)(random));
            const bool smooth = j % 2 == 0;
            const Mat4 m = *path.sample(0, 5, t, smooth);
            const int i = static_cast<int>(t);
            const double s = static_cast<double>(t - static_cast<float>(i));
            // Clamping repeats the end keys, which gives the spline its missing neighbours: on the
            // first segment p0 equals p1, on the last p3 equals p2.
            auto key = [&](int k) { return keys[static_cast<std::size_t>(std::clamp(k, 0, 5))]; };
            const PathKey k1 = key(i), k2 = key(i + 1);
            // Eigen's constructor takes w first, while Quat stores it last.
            const Eigen::Quaterniond qa(k1.rotation.w, k1.rotation.x, k1.rotation.y, k1.rotation.z);
            const Eigen::Quaterniond qb(k2.rotation.w, k2.rotation.x, k2.rotation.y, k2.rotation.z);
            // Within 0.01 of parallel the game blends linearly, without normalising:
            // that branch is checked against the same blend in double precision.
            const double dot = qa.dot(qb);
            Eigen::Quaterniond blended = qa.slerp(s, qb);
            if (1.0 - std::fabs(dot) <= 0.01) {
                // A negative dot means the two quaternions lie on opposite sides, so the first
                // weight is negated to blend along the shorter way.
                const double wa = dot < 0 ? -(1 - s) : 1 - s;
                blended.coeffs() = qa.coeffs() * wa + qb.coeffs() * s;
            }
            const Eigen::Matrix3d r = blended.toRotationMatrix();  // the same products, unit or not
            for (int a = 0; a < 3; ++a)
                for (int c = 0; c < 3; ++c)  // Mat4 rows are the rotated axes: row a = column a of r.
                    EXPECT_NEAR(m[static_cast<std::size_t>(a)][static_cast<std::size_t>(c)], r(c, a), 1e-5);
            auto coordinate = [](const PathKey& k, int c) {
                return static_cast<double>(c == 0 ? k.position.x : c == 1 ? k.position.y : k.position.z);
            };
            for (int c = 0; c < 3; ++c) {
                const double p0 = coordinate(key(i > 0 ? i - 1 : 0), c), p1 = coordinate(k1, c), p2 = coordinate(k2, c),
                             p3 = coordinate(key(i + 2), c);
                // At s = 0 the spline gives p1, and at s = 1 the terms sum to 0.5 * 2 * p2 = p2,
                // so neighbouring segments meet at the keys.
                const double want = smooth ? 0.5 * (2 * p1 + (p2 - p0) * s + (2 * p0 - 5 * p1 + 4 * p2 - p3) * s * s +
                                                    (3 * p1 - p0 - 3 * p2 + p3) * s * s * s)
                                           : p1 + (p2 - p1) * s;
                // The tolerance grows with the value once it exceeds 1: a coordinate of 20 may
                // differ by 0.0002.
                EXPECT_NEAR(m[3][static_cast<std::size_t>(c)], want, 1e-5 * std::max(1.0, std::fabs(want)));
            }
        }
    }
#endif
}

TEST(KeyPath, BlendsPreparedPairsAsQuatSlerpDoes) {
    std::mt19937 random(17);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f), frac(0.0f, 1.0f);
    for (int n = 0; n < 20000; ++n) {
        // The components are drawn independently, so these are generally not unit quaternions.
        // That is fine here because two ways of computing the same formula are compared, not
        // rotations.
        const Quat qa{unit(random), unit(random), unit(random), unit(random)};
        // Near pairs too, where the blend turns linear.
        const float e = n % 3 == 0 ? 0.05f : 1.0f;
        const Quat qb{qa.x + e * unit(random), qa.y + e * unit(random), qa.z + e * unit(random),
                      qa.w + e * unit(random)};
        const float s = frac(random);
        // key_blend does the work that depends on the pair alone and blend_rotation adds the
        // fraction; splitting the calculation must not alter a single bit.
        const Quat want = quat_slerp(qa, qb, s), got = blend_rotation(key_blend(qa, qb), s);
        ASSERT_EQ(fmt::format("{:08x} {:08x} {:08x} {:08x}", bits(got.x), bits(got.y), bits(got.z), bits(got.w)),
                  fmt::format("{:08x} {:08x} {:08x} {:08x}", bits(want.x), bits(want.y), bits(want.z), bits(want.w)));
    }
    // A prepared path and the same keys unprepared sample alike; edited keys are not taken from stale pairs.
    KeyPath prepared{quarter_turns(4)};
    prepared.prepare();
    // Only the keys are copied, so this path has no prepared pairs to draw on.
    KeyPath plain{prepared.keys};
    EXPECT_EQ(*prepared.sample(0, 3, 1.3f, true), *plain.sample(0, 3, 1.3f, true));
    // Time 1.3 lies between keys 1 and 2, so this edit outdates the very pair the next sample
    // needs. Using the stored blend regardless would make the two paths differ.
    prepared.keys[2].rotation = about_y(0.3);
    plain.keys[2].rotation = about_y(0.3);
    EXPECT_EQ(*prepared.sample(0, 3, 1.3f, true), *plain.sample(0, 3, 1.3f, true));
}

// On a whole key the fraction is 0 and the spline reduces to half of twice that key's position.
// Doubling and halving these values is exact, so equality can be demanded without a tolerance.
TEST(KeyPath, SmoothPositionAtAWholeKeyIsThatKey) {
    const KeyPath path{quarter_turns(5)};
    for (int k = 0; k <= 4; ++k)
        EXPECT_EQ(row(*path.sample(0, 4, static_cast<float>(k), true), 3), path.keys[k].position);
}

}  // namespace
}  // namespace gw::objects
