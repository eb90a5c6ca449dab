// Key sampling and the stream update that places what a stream binds.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "game/script/script_player.hpp"
#include "script_rig.hpp"

#include "support/game/console_sum_model.hpp"

namespace gw::script {
namespace {

using test::script_of;
using test::ScriptAsm;
using test::ScriptKey;
using test::ScriptRig;

// Checks how a stream's keys are sampled at its clock, and how the result then places the entities
// that the stream has bound. The sampling tests build a player through player_with, set its clock
// by hand and call sample_stream_keys directly, comparing with fixed values or with a double
// precision model. The update tests assemble a small script instead, start it on a rig and tick
// it, then read the matrices, colours, events and recorded world calls. In those, the base matrix
// and flags are set between start and the tick whose effect is read.
constexpr std::uint32_t KEYS_SCRIPT_ID = 0x06003000;

// The defaults give value A of 1, value B of 0 and the identity rotation, so a test names only
// what it varies. A sample returns A as its scale and B as its extra.
ScriptKey key(float frame, std::array<float, 3> pos, float a = 1.0f, float b = 0.0f,
              std::array<float, 4> rot = {0, 0, 0, 1}) {
    ScriptKey k;
    k.frame = frame;
    k.position = pos;
    k.a = a;
    k.b = b;
    k.rotation = rot;
    return k;
}

// A player whose stream 0 has the keys as its whole track.
ScriptPlayer player_with(const std::vector<ScriptKey>& keys, bool spline, float now, ScriptRig& rig) {
    test::ScriptFile f = script_of(1000, {ScriptAsm{}});
    f.keys = keys;
    f.streams[0].first_key = 0;
    // The range is inclusive, so three keys give last_key 2. The keys must not be empty: size 0
    // would wrap to 0xFFFF here.
    f.streams[0].last_key = static_cast<std::uint16_t>(keys.size() - 1);
    rig.add(KEYS_SCRIPT_ID, f);
    ScriptPlayer p = rig.start(KEYS_SCRIPT_ID);
    // Bit 0x02 of the key flags selects the spline; with it clear the sampler interpolates
    // linearly.
    p.streams[0].key_flags = spline ? 0x02 : 0;
    // Both fields are written on the copy that is returned, and no tick runs, so the sampler sees
    // exactly this clock.
    p.streams[0].now = now;
    return p;
}

// Matrices hold their translation in row 3, as row vectors need.
Vec3 translation(const KeySample& s) { return {s.matrix[3][0], s.matrix[3][1], s.matrix[3][2]}; }

// The clock is floored before the lookup: 5.75 becomes 5, halfway from key 0 to key 10, so x is 5
// and A is 1 + (3 - 1) * 0.5 = 2. Outside the track the nearest end key holds, and the spline must
// not extrapolate there either.
TEST(ScriptKeys, SamplesTheEdgeFramesOfATrack) {
    ScriptRig rig;
    const std::vector<ScriptKey> keys{key(0, {0, 0, 0}, 1, 0), key(10, {10, 0, 0}, 3, 5), key(20, {10, 20, 0}, 5, 0)};
    struct Row {
        const char* name;
        float now;
        bool spline;
        Vec3 pos;
        float a;
    };
    const Row rows[] = {
        {"before the first key", -3.0f, false, {0, 0, 0}, 1},
        {"halfway, floored", 5.75f, false, {5, 0, 0}, 2},
        {"after the last key", 40.0f, false, {10, 20, 0}, 5},
        {"after the last key, spline", 40.0f, true, {10, 20, 0}, 5},
        {"before the first key, spline", -1.0f, true, {0, 0, 0}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptPlayer p = player_with(keys, row.spline, row.now, rig);
        const auto s = sample_stream_keys(p, 0);
        ASSERT_TRUE(s);
        EXPECT_EQ(translation(*s), row.pos);
        EXPECT_EQ(s->scale, row.a);
    }
    // A frame 0.001 above t is reached: t = 9 samples key 1 exactly when its frame is 9.001.
    std::vector<ScriptKey> near = keys;
    // The literal repeats the sampler's sum of t and 0.001 in float, so that the comparison is an
    // exact tie and counts as reached.
    near[1].frame = 9.0f + 0.001f;
    ScriptPlayer p = player_with(near, false, 9.5f, rig);
    // Were key 1 not yet reached, the first interval would give 10 * 9 / 9.001, about 9.9989. That
    // misses 10 by about 0.0011, just over the tolerance, so widening the tolerance would make
    // this check blind.
    EXPECT_NEAR(sample_stream_keys(p, 0)->matrix[3][0], 10.0f, 1e-3);  // not 9 from the first interval
    // One key: that key whatever the clock, linear or spline.
    for (const bool spline : {false, true}) {
        // The clock is far past the only key here and far before it below. There is no interval to
        // divide by in either case, and B must come through as well as the position.
        ScriptPlayer one = player_with({key(5, {1, 2, 3}, 2, 7)}, spline, 100.0f, rig);
        const auto s = sample_stream_keys(one, 0);
        EXPECT_EQ(translation(*s), (Vec3{1, 2, 3}));
        EXPECT_EQ(s->extra, 7.0f);
        one.streams[0].now = -100.0f;
        EXPECT_EQ(translation(*sample_stream_keys(one, 0)), (Vec3{1, 2, 3}));
    }
    // Empty tracks: last below first, or past the table.
    p = player_with(keys, false, 0, rig);
    // Three keys end at index 2, so 3 is the first index outside the table. The sampler must
    // return nothing instead of clamping the range.
    p.streams[0].last_key = 3;
    EXPECT_FALSE(sample_stream_keys(p, 0));
    p.streams[0].first_key = 2;
    p.streams[0].last_key = 1;
    EXPECT_FALSE(sample_stream_keys(p, 0));
}

// The sampler's formulas in double precision, slerp included.
struct Reference {
    // Double precision keeps the model's own rounding far below the tolerances used to compare it
    // with the float sampler.
    std::array<double, 3> pos;
    std::array<double, 4> rot;
    double a, b;
};

std::array<double, 4> slerp_d(std::array<double, 4> p, std::array<double, 4> q, double t) {
    double dot = p[0] * q[0] + p[1] * q[1] + p[2] * q[2] + p[3] * q[3];
    double w0 = 1 - t, w1 = t;
    // Nearly parallel quaternions keep the linear weights, since sin(th) goes to 0 and the
    // division would break down. At a dot of 0 and t = 0.5 the angle is 90 degrees and both
    // weights are about 0.7071.
    if (1 - std::fabs(dot) > 0.01) {
        const double th = std::acos(std::fabs(dot));
        w0 = std::sin(th - t * th) / std::sin(th);
        w1 = std::sin(t * th) / std::sin(th);
    }
    // q and -q are the same rotation. The angle was taken from the absolute dot, so flipping the
    // first weight makes the blend follow the shorter arc.
    if (dot < 0) w0 = -w0;
    return {p[0] * w0 + q[0] * w1, p[1] * w0 + q[1] * w1, p[2] * w0 + q[2] * w1, p[3] * w0 + q[3] * w1};
}

// Finds the last key reached, picks four control points and their weights for the mode, then
// applies the same weights to position, A and B. Rotation is handled apart. The keys must be in
// ascending frame order, because the search stops at the first one not yet reached.
Reference reference(const std::vector<ScriptKey>& keys, bool spline, double now) {
    const int n = static_cast<int>(keys.size()) - 1;
    const double t = std::floor(now);
    int i = 0;
    while (i <= n && keys[static_cast<std::size_t>(i)].frame <= t + 0.001) ++i;
    // k is -1 before the first key and n from the last key on. Both lie outside the intervals,
    // where f stays 0.
    const int k = i - 1;
    auto K = [&](int j) -> const ScriptKey& { return keys[static_cast<std::size_t>(j)]; };
    auto q = [&](int j) {
        return std::array<double, 4>{K(j).rotation[0], K(j).rotation[1], K(j).rotation[2], K(j).rotation[3]};
    };
    const bool inside = k >= 0 && k < n;
    const double f = inside ? (t - K(k).frame) / (double{K(k + 1).frame} - K(k).frame) : 0.0;
    Reference r{};
    std::array<int, 4> pt{};
    std::array<double, 4> w{};
    if (!spline) {
        const int a = k < 0 ? 0 : inside ? k : n, b = k < 0 ? 0 : inside ? k + 1 : n;
        // Linear mode fills the same four slots as the spline, with the interval's ends in slots 1
        // and 2 and zero weight on the outer two. That lets the sums and the slerp below serve
        // both modes.
        pt = {a, a, b, b};
        w = {0, 1 - f, f, 0};
    } else if (!inside) {
        // Outside the intervals the four slots name the same end key, so the slerp blends a
        // rotation with itself.
        pt.fill(std::clamp(k, 0, n));
        w = {0, 1, 0, 0};
    } else {
        // The neighbours are clamped to the track, so the first interval uses key 0 twice and the
        // last one uses key n twice.
        pt = {std::max(k - 1, 0), k, k + 1, std::min(k + 2, n)};
        const double f2 = f * f, f3 = f2 * f;
        // These are the Catmull-Rom weights, which sum to 1. At f = 0.5 they are -0.0625, 0.5625,
        // 0.5625 and -0.0625; at f = 0 only the second is nonzero, so the curve passes through its
        // keys.
        w = {f2 - (f + f3) / 2, 1 - 2.5 * f2 + 1.5 * f3, 0.5 * f + 2 * f2 - 1.5 * f3, (f3 - f2) / 2};
    }
    for (int c = 0; c < 3; ++c)
        for (int j = 0; j < 4; ++j) r.pos[c] += w[j] * K(pt[j]).position[c];
    for (int j = 0; j < 4; ++j) {
        r.a += w[j] * K(pt[j]).a;
        r.b += w[j] * K(pt[j]).b;
    }
    // Rotation is a slerp between the interval's two ends even in spline mode; the outer control
    // points take no part.
    r.rot = slerp_d(q(pt[1]), q(pt[2]), f);
    return r;
}

TEST(ScriptKeys, SamplingMatchesADoublePrecisionReference) {
    // A fixed seed repeats the same generator sequence on each run, so a failing round can be run
    // again.
    std::mt19937 rng(3402);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    ScriptRig rig;
    int checked = 0;
    for (int round = 0; round < 400; ++round) {
        std::vector<ScriptKey> keys;
        float frame = std::floor(u(rng) * 5.0f);
        const int count = 1 + static_cast<int>(rng() % 6);
        for (int j = 0; j < count; ++j) {
            std::array<float, 4> q{u(rng), u(rng), u(rng), u(rng)};
            const float len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
            // The slerp takes the dot product as a cosine, which holds only for unit quaternions.
            for (float& c : q) c /= len;
            keys.push_back(key(frame, {u(rng) * 10, u(rng) * 10, u(rng) * 10}, 1 + u(rng), u(rng), q));
            // Each step is at least one whole frame, so frames rise strictly and no interval has
            // zero length. After the loop frame lies past the last key.
            frame += 1.0f + std::floor((u(rng) + 1.0f) * 6.0f);
        }
        for (const bool spline : {false, true}) {
            // The clock can start as low as -5 and can run beyond the last key, so rounds fall
            // before, inside and after the track, mostly at fractional times that exercise the
            // floor.
            const float now = std::floor(u(rng) * 5.0f) + (u(rng) + 1.0f) * (frame + 4.0f) / 2.0f;
            ScriptPlayer p = player_with(keys, spline, now, rig);
            const auto s = sample_stream_keys(p, 0);
            ASSERT_TRUE(s);
            const Reference r = reference(keys, spline, now);
            SCOPED_TRACE(fmt::format("round {} spline {} now {}", round, spline, now));
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(s->matrix[3][static_cast<std::size_t>(c)], r.pos[static_cast<std::size_t>(c)], 1e-5 * 20);
            EXPECT_NEAR(s->scale, r.a, 1e-5);
            EXPECT_NEAR(s->extra, r.b, 1e-5);
            // The rotation through the matrix it builds.
            const double x = r.rot[0], y = r.rot[1], z = r.rot[2], w = r.rot[3];
            // Comparing matrices instead of quaternions makes the sign irrelevant, since q and -q
            // build the same matrix. The layout is for row vectors: a quarter turn about z, with z
            // = w = 0.7071, has the first row 0, 1, 0.
            const double want[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w)},
                                       {2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w)},
                                       {2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y)}};
            for (std::size_t i = 0; i < 3; ++i)
                for (std::size_t j = 0; j < 3; ++j) EXPECT_NEAR(s->matrix[i][j], want[i][j], 1e-5);
            ++checked;
            // Stops at the first bad sample, while the trace still names its round, mode and
            // clock.
            if (HasFailure()) return;
        }
    }
    // 400 rounds in two modes; a loop that ended early would show here.
    EXPECT_EQ(checked, 800);
}

TEST(ScriptKeys, SplineOnTheFirstIntervalUsesKeyZeroTwice) {
    // With P0 = P1 = key 0 the first interval's value at f = 0.5 is
    // (w0 + w1)·A0 + w2·A1 + w3·A2.
    ScriptRig rig;
    const std::vector<ScriptKey> keys{key(0, {0, 0, 0}, 2), key(10, {0, 0, 0}, 4), key(20, {0, 0, 0}, 100)};
    ScriptPlayer p = player_with(keys, true, 5.0f, rig);
    const float f = 0.5f, f2 = f * f, f3 = f * f2;
    const float w0 = f2 - (f + f3) * 0.5f, w1 = (-2.5f * f2 + 1.0f) + 1.5f * f3;
    const float w2 = ((0.5f * f + f2) + f2) - 1.5f * f3, w3 = (f3 - f2) * 0.5f;
    // With f = 0.5 this is (-0.0625 + 0.5625) * 2 + 0.5625 * 4 - 0.0625 * 100 = 1 + 2.25 - 6.25 =
    // -3. The large value on key 2 makes the fourth weight count: without it the result would be
    // 3.25.
    const float want = ((w0 * 2.0f + w1 * 2.0f) + w2 * 4.0f) + w3 * 100.0f;
    EXPECT_EQ(float_bits(sample_stream_keys(p, 0)->scale), float_bits(want));
}

TEST(ScriptKeys, QuaternionMatrixMatchesTheConsoleSumModelBitForBit) {
#if !defined(GW_HAVE_MPFR)
    GTEST_SKIP() << "MPFR is not installed";
#else
    test::ConsoleSumModel m;
    std::mt19937 rng(1034);
    // The components are deliberately not normalised. key_matrix has to apply the plain formula to
    // whatever it is given, so a normalising step inside it would change the bits and fail.
    std::uniform_real_distribution<float> u(-1.5f, 1.5f);
    int failures = 0;
    for (int i = 0; i < 100000 && failures < 10; ++i) {
        const float x = u(rng), y = u(rng), z = u(rng), w = u(rng);
        const float x2 = x + x, y2 = y + y, z2 = z + z;
        // Only sums and differences go through the model; products and the doublings are ordinary
        // float operations. The nesting of the sums is part of what is checked, since another
        // order can round differently.
        const float want[3][3] = {{m.sub(1.0f, m.add(y * y2, z * z2)), m.add(x * y2, z2 * w), m.sub(x * z2, y2 * w)},
                                  {m.sub(x * y2, z2 * w), m.sub(1.0f, m.add(x * x2, z * z2)), m.add(y * z2, x2 * w)},
                                  {m.add(x * z2, y2 * w), m.sub(y * z2, x2 * w), m.sub(1.0f, m.add(x * x2, y * y2))}};
        const Mat4 got = key_matrix({x, y, z, w}, {1, 2, 3});
        for (std::size_t r = 0; r < 3; ++r)
            for (std::size_t c = 0; c < 3; ++c)
                if (float_bits(got[r][c]) != float_bits(want[r][c]) && ++failures <= 10)
                    ADD_FAILURE() << fmt::format("q ({}, {}, {}, {}) element {},{}: {:#010x} want {:#010x}", x, y, z, w,
                                                 r, c, float_bits(got[r][c]), float_bits(want[r][c]));
        // Checks the parts that do not depend on the quaternion: the translation row with its
        // final 1, and a zero in the fourth column. A mismatch only raises the count, so it
        // surfaces in the final check without a message of its own.
        if (got[0][3] != 0.0f || got[3] != std::array<float, 4>{1, 2, 3, 1}) ++failures;
    }
    EXPECT_EQ(failures, 0);
#endif
}

// Stream update.

Mat4 translate(float x, float y, float z) {
    Mat4 m = IDENTITY_MATRIX;
    m[3] = {x, y, z, 1};
    return m;
}

// An actor with an id takes the base matrix unless a camera is in use and it has no parent. An
// actor without an id never takes it when its type is 0x19; otherwise it loses it only in the row
// with a camera, the listed script and no parent.
TEST(ScriptKeys, BaseMatrixRuleForActors) {
    struct Row {
        const char* name;
        std::uint32_t actor_id;
        std::uint8_t type;
        bool camera;
        std::optional<std::uint8_t> parent;
        std::uint32_t script;
        bool moved;
    };
    const Row rows[] = {
        {"id, no camera", 5, 0x19, false, {}, KEYS_SCRIPT_ID, true},
        {"id, camera, no parent", 5, 0x10, true, {}, KEYS_SCRIPT_ID, false},
        {"id, camera, parent", 5, 0x10, true, 1, KEYS_SCRIPT_ID, true},
        {"no id, camera", 0, 0x10, true, {}, KEYS_SCRIPT_ID, true},
        {"no id, camera, type 0x19", 0, 0x19, true, {}, KEYS_SCRIPT_ID, false},
        {"no id, camera, listed script", 0, 0x10, true, {}, 0x0600062F, false},
        {"no id, camera, listed script, parent", 0, 0x10, true, 1, 0x0600062F, true},
        {"no id, type 0x19", 0, 0x19, false, {}, KEYS_SCRIPT_ID, false},
        {"no id, type 0x19, parent", 0, 0x19, false, 1, KEYS_SCRIPT_ID, false},
        {"no id", 0, 0x10, false, {}, KEYS_SCRIPT_ID, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptRig rig;
        test::ScriptFile f = script_of(100, {ScriptAsm{}.actor(row.actor_id, row.type, {}, row.parent), ScriptAsm{}});
        f.keys = {key(0, {1, 0, 0})};
        f.streams[0].first_key = f.streams[0].last_key = 0;
        rig.add(row.script, f);
        rig.start(row.script);
        // The base moves only y and the key only x, so the two checks below separate them: y tells
        // whether the base was applied, and x must be 1 in either case.
        rig.player.base_matrix = translate(0, 100, 0);
        // Set by hand, because the script binds no camera itself.
        rig.player.camera_used = row.camera ? 1 : 0;
        rig.tick();
        const ActorEntity* a = rig.scene.entities[0].get<ActorEntity>();
        EXPECT_EQ(a->matrix[3][1], row.moved ? 100.0f : 0.0f);
        EXPECT_EQ(a->matrix[3][0], 1.0f);
    }
}

TEST(ScriptKeys, ParentChainFollowsAnimatedObjectsAndEndsOnACycle) {
    ScriptRig rig;
    // Only z is moved here, and the keys move only x and y, so each source can be told apart in
    // the result.
    rig.world.parent_matrices[0x77] = translate(0, 0, 1000);
    // A stream updates only while it has code left: each waits at its end.
    test::ScriptFile f =
        script_of(100, {ScriptAsm{}.actor(5, 1, {}, 1, false).wait(99), ScriptAsm{}.actor(6, 1, {}, 0).wait(99),
                        ScriptAsm{}.anim(0x77, 3, 0).wait(99), ScriptAsm{}.point(1, 2).wait(99)});
    f.keys = {key(0, {1, 0, 0}, 2.0f), key(0, {0, 10, 0})};
    f.streams[0].first_key = f.streams[0].last_key = 0;
    f.streams[1].first_key = f.streams[1].last_key = 1;
    f.streams[3].first_key = f.streams[3].last_key = 1;
    rig.add(KEYS_SCRIPT_ID, f);
    rig.start(KEYS_SCRIPT_ID);
    rig.tick();
    rig.tick();
    // Stream 0 hangs from 1, which hangs from 0: two steps, then the walk stops.
    const ActorEntity* a = rig.scene.entities[0].get<ActorEntity>();
    // Only the stream's own A reaches the scale. Stream 0 also turns up as a parent further along
    // the chain, yet its A of 2 neither multiplies this again nor stretches the translation.
    EXPECT_EQ(a->matrix[0][0], 2.0f);  // scaled by value A
    // One step per stream (four): parents 1, 0, 1, 0 add (0, 10), (1, 0), (0, 10), (1, 0).
    EXPECT_EQ(a->matrix[3][0], 3.0f);
    EXPECT_EQ(a->matrix[3][1], 20.0f);
    // The point entity hangs from the animated object through the world's parent matrix.
    const PointEntity* p = rig.scene.entities[3].get<PointEntity>();
    // Key 1 supplies y = 10 and the animated object supplies z = 1000.
    EXPECT_EQ((Vec3{p->x, p->y, p->z}), (Vec3{0, 10, 1000}));
    EXPECT_EQ(rig.world.calls.back(), "parent 3 77 1");
}

TEST(ScriptKeys, CameraTakesTheTrackAloneWithItsAspectParameter) {
    ScriptRig rig;
    test::ScriptFile f = script_of(100, {ScriptAsm{}.camera(0, 1)});
    f.keys = {key(0, {4, 5, 6}, 3.0f)};
    rig.add(KEYS_SCRIPT_ID, f);
    rig.start(KEYS_SCRIPT_ID);
    rig.player.base_matrix = translate(0, 100, 0);
    rig.player.rate = 0.5f;
    rig.tick();
    const CameraEntity* c = rig.scene.entities[0].get<CameraEntity>();
    // The base's y of 100 is absent and the key's A of 3 does not scale the matrix, so the camera
    // gets the bare track position.
    EXPECT_EQ(c->matrix, translate(4, 5, 6));
    // The first factor is half of the key's A of 3. Bits are compared, so the product must round
    // exactly as written here.
    EXPECT_EQ(float_bits(c->parameter), float_bits(1.5f * float_from_bits(0x3FAAAAABu)));
}

TEST(ScriptKeys, PointColourBlendsTheKeyBytesWithoutPassingTheTarget) {
    ScriptRig rig;
    ScriptKey k0 = key(0, {1, 2, 3}, 0.5f), k1 = key(10, {1, 2, 3}, 0.5f);
    k0.colour = std::array<std::uint8_t, 4>{0, 200, 100, 9};
    k1.colour = std::array<std::uint8_t, 4>{255, 100, 100, 9};
    test::ScriptFile f = script_of(100, {ScriptAsm{}.wait(3).point(1).wait(99)});
    f.keys = {k0, k1};
    f.streams[0].first_key = 0;
    f.streams[0].last_key = 1;
    rig.add(KEYS_SCRIPT_ID, f);
    rig.start(KEYS_SCRIPT_ID);
    rig.player.base_matrix = translate(0, 100, 0);
    // The fifth tick runs at time 4, which is f = 0.4 between the keys at 0 and 10.
    for (int t = 0; t < 5; ++t) rig.tick();  // bound at 3, placed at 4
    const PointEntity* p = rig.scene.entities[0].get<PointEntity>();
    // Bytes at f = 0.4: 102, 160, 100; stored in the order 2, 1, 0.
    EXPECT_EQ(p->colour, (std::array<std::uint8_t, 3>{100, 160, 102}));
    EXPECT_NEAR(p->x, 1.0f, 1e-5);
    // The key's y of 2 plus the base's 100: unlike a camera, a point takes the base matrix.
    EXPECT_NEAR(p->y, 102.0f, 1e-4);
    EXPECT_NEAR(p->z, 3.0f, 1e-5);
    EXPECT_NEAR(p->level, 0.5f, 1e-6);
    EXPECT_EQ(p->updated, 1);
}

TEST(ScriptKeys, AnimatedObjectStepsItsFramesAndRaisesItsSounds) {
    ScriptRig rig;
    rig.world.frames[0x77] = 4;
    rig.world.matrices[0x77] = translate(7, 7, 7);
    rig.world.cues[0x77] = {{2, 0x501}, {3, 0x502}};
    rig.world.foot_codes[0x77] = {1, 2};
    rig.world.spans[0x77] = {{8, 9}};
    rig.add(KEYS_SCRIPT_ID, script_of(100, {ScriptAsm{}.anim(0x77, 0x33, 1).wait(99)}));
    rig.start(KEYS_SCRIPT_ID);
    // Index t holds the events of tick t + 1.
    std::vector<std::vector<ScriptEvent>> per_tick;
    for (int t = 0; t < 6; ++t) per_tick.push_back(rig.tick());
    EXPECT_TRUE(per_tick[0].empty());
    // Tick 2: frame 2 (from 0, not started): cue at 2, feet, span.
    EXPECT_EQ(per_tick[1], (std::vector<ScriptEvent>{
                               {ev::CueSound{0u, 0x501}}, {ev::Footsteps{0u, {1, 2}}}, {ev::SoundSpan{8, 9}}}));
    // The previous tick ended on frame 2, so the cue at 2 is not raised again and only the one at
    // 3 follows.
    EXPECT_EQ(per_tick[2][0], (ScriptEvent{ev::CueSound{0u, 0x502}}));
    const AnimEntity* a = rig.scene.entities[0].get<AnimEntity>();
    EXPECT_EQ(a->frames, 4.0f);  // limited to the object's frame count
    EXPECT_EQ(a->second_matrix, translate(7, 7, 7));
    EXPECT_EQ(rig.world.calls[0], "matrix 33 77 2");
    EXPECT_EQ(rig.world.calls[1], "cues 77 0 2");
    EXPECT_EQ(rig.world.calls[3], "spans 77 1 52");
    // By now the frame is held at the count of 4, so the window is empty and neither cues nor feet
    // are raised. The span is raised regardless.
    EXPECT_EQ(per_tick[5], (std::vector<ScriptEvent>{{ev::SoundSpan{8, 9}}}));  // feet only over a window
}

TEST(ScriptKeys, FastForwardMovesActorsAndPointsButNotCamerasAnimationsOrSubPlayers) {
    ScriptRig rig;
    rig.add(KEYS_SCRIPT_ID + 1, script_of(100, {ScriptAsm{}.line(5, 5).wait(1).line(6, 6)}));
    test::ScriptFile f = script_of(
        100, {ScriptAsm{}.actor(1, 2).wait(99), ScriptAsm{}.camera(0, 1).wait(99), ScriptAsm{}.point(1).wait(99),
              ScriptAsm{}.anim(0x77, 1, 0).wait(99), ScriptAsm{}.nested(KEYS_SCRIPT_ID + 1).wait(99)});
    f.keys = {key(0, {1, 0, 0})};
    // The streams share the one key, so each placed entity ends up at x = 1.
    for (auto& s : f.streams) s.first_key = s.last_key = 0;
    rig.add(KEYS_SCRIPT_ID, f);
    rig.start(KEYS_SCRIPT_ID);
    rig.tick();
    ASSERT_EQ(rig.subs.size(), 1u);
    rig.world.calls.clear();
    // The first tick has already placed these entities. Resetting them shows which ones the
    // fast-forward tick writes again, just as clearing the calls shows whether it asks the world
    // for anything.
    rig.scene.entities[0].get<ActorEntity>()->matrix = IDENTITY_MATRIX;
    rig.scene.entities[1].get<CameraEntity>()->matrix = IDENTITY_MATRIX;
    rig.scene.entities[2].get<PointEntity>()->x = 0;
    rig.player.skip = SKIP_FAST_FORWARD;
    rig.tick();
    EXPECT_EQ(rig.scene.entities[0].get<ActorEntity>()->matrix[3][0], 1.0f);
    EXPECT_EQ(rig.scene.entities[2].get<PointEntity>()->x, 1.0f);
    EXPECT_EQ(rig.scene.entities[1].get<CameraEntity>()->matrix, IDENTITY_MATRIX);
    EXPECT_TRUE(rig.world.calls.empty());
    EXPECT_TRUE(rig.events.empty());  // the sub-player's second line waits
    // The parent has ticked twice, but the sub-player's clock did not move during the
    // fast-forward.
    EXPECT_EQ(rig.subs[0]->time, 1.0f);
}

}  // namespace
}  // namespace gw::script
