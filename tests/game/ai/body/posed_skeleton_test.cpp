// A guard's posed skeleton and the questions asked of it, against
// double-precision oracles of the same geometry.
#include "game/ai/body/posed_skeleton.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <map>

#include "support/game/ai/body/pose_kit.hpp"
#include "support/game/kit/characters.hpp"

namespace gw::ai {
namespace {

using test::PoseKit;

// ---------------------------------------------------------------------------
// Double-precision geometry for the oracles.

using DMat = std::array<std::array<double, 4>, 4>;
// Positions and directions share this type. Whether the translation row applies is decided by the
// helper used: point adds it, while row_of and minus deal in bare directions.
struct DVec {
    double x = 0, y = 0, z = 0;
};

// Every float converts to double exactly, so the oracles start from the very values the code
// produced and add no rounding of their own at this step.
DMat widen(const Mat4& m) {
    DMat d{};
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 4; ++c) d[r][c] = m[r][c];
    return d;
}

// Vectors are rows here, so mul(a, b) applies a first and b second; swapping the arguments changes
// the result. The value-initialised r matters because the loops accumulate into it with +=.
DMat mul(const DMat& a, const DMat& b) {
    DMat r{};
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j)
            for (std::size_t k = 0; k < 4; ++k) r[i][j] += a[i][k] * b[k][j];
    return r;
}

// Rows of the rotation a quaternion makes of a row vector, with translation t.
DMat quat_matrix(double x, double y, double z, double w, DVec t = {}) {
    // The quaternion must have unit length, as nothing here normalises it. Its sense agrees with
    // yaw_matrix: for a quarter turn about y, y = w = 0.7071, the first row comes out as (0, 0,
    // -1), the same as yaw_matrix gives.
    return {{{1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y), 0},
             {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x), 0},
             {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y), 0},
             {t.x, t.y, t.z, 1}}};
}

// A positive angle carries forward, (0, 0, 1), toward +x: the third row is (sin a, 0, cos a). The
// translation is applied after the turn, so t is in the outer space and is not rotated.
DMat yaw_matrix(double a, DVec t = {}) {
    const double s = std::sin(a), c = std::cos(a);
    return {{{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {t.x, t.y, t.z, 1}}};
}

DVec translation(const DMat& m) { return {m[3][0], m[3][1], m[3][2]}; }
DVec translation(const Mat4& m) { return {m[3][0], m[3][1], m[3][2]}; }
// Row r is where the matrix sends axis r. It carries any scale the matrix has, so callers that
// need a pure direction pass it through unit.
DVec row_of(const DMat& m, std::size_t r) { return {m[r][0], m[r][1], m[r][2]}; }
DVec minus(DVec a, DVec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
DVec plus(DVec a, DVec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
DVec times(DVec a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(DVec a, DVec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double norm(DVec a) { return std::sqrt(dot(a, a)); }
DVec cross(DVec a, DVec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// The argument must not be zero: 1 / 0 gives infinity, and infinity times 0 turns the components
// into NaN.
DVec unit(DVec a) { return times(a, 1 / norm(a)); }
// Treats p as a row vector with an implied fourth component of 1, so the translation row is added
// whole. The last column is ignored, which is right for matrices that end in (0, 0, 0, 1).
DVec point(const DVec& p, const DMat& m) {
    return {p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0], p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1],
            p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2]};
}

// The guard's placement in double: its heading at the model height the pose gives.
DMat placement(const objects::Drone& g, float root_height) {
    // The height is taken from model_height itself, so tests that use this placement do not check
    // the height independently. ModelStandsAtTheHeightItsRootGives does that with fixed numbers.
    // Only the heading turns the model; the torso and head angles are already in the model bones.
    return yaw_matrix(g.facing, {g.pos.x, model_height(g, root_height), g.pos.z});
}

// The tolerance is absolute for entries up to 1 in size and relative above that. At 1e-5 an
// expected 4.0 may be off by 4e-5, which allows for float spacing growing with the value, while
// small entries near 0 do not demand impossible precision.
void expect_matrix_near(const Mat4& got, const DMat& want, double tolerance) {
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 4; ++c)
            EXPECT_NEAR(got[r][c], want[r][c], tolerance * std::max(1.0, std::fabs(want[r][c])))
                << "row " << r << " column " << c;
}

// Stricter than comparing floats with ==: 0.0 and -0.0 differ here. It is meant for bones that
// must be left untouched, where even multiplying by an identity matrix could disturb a bit.
void expect_same_bits(const Mat4& a, const Mat4& b) {
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 4; ++c)
            EXPECT_EQ(std::bit_cast<std::uint32_t>(a[r][c]), std::bit_cast<std::uint32_t>(b[r][c]))
                << "row " << r << " column " << c;
}

// The upright body's bones that hang on bone 2 (bone 2 itself included).
bool upper_body(std::size_t bone) { return bone >= 2 && bone < 50; }

// ---------------------------------------------------------------------------

TEST(GuardPose, TorsoTwistTurnsTheUpperBodyAboutBone2) {
    const PoseKit k;
    struct Row {
        float yaw, pitch, heading;
    };
    // The first two rows turn one angle alone, the last two both together, where the order of yaw
    // and pitch shows. The headings differ because the pitch axis depends on them.
    const Row rows[] = {{0.4f, 0.0f, 0.7f}, {0.0f, 0.3f, 0.7f}, {-0.5f, 0.25f, 2.0f}, {0.2f, -0.35f, -1.0f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "yaw " << row.yaw << " pitch " << row.pitch << " heading " << row.heading);
        objects::Drone g = k.guard(PoseKit::skin_id(60), PoseKit::script_id(60, 0.9f), 3.0f, {0, 0, 0}, row.heading);
        // The base pose is taken before the angles are set. pose_bones reads them from the guard,
        // so moving this call below the assignments would leave nothing to compare against.
        const std::optional<PosedSkeleton> base = pose_bones(g, k.assets, true);
        g.twist = row.yaw;
        g.aim_pitch = row.pitch;
        const std::optional<PosedSkeleton> twisted = pose_bones(g, k.assets, true);
        ASSERT_TRUE(base && twisted);
        ASSERT_EQ(twisted->bones.size(), 60u);
        EXPECT_EQ(twisted->root_height, base->root_height);

        // The pitch is halved because a quaternion holds the sine and cosine of half the angle.
        // The pitch axis is (cos h, 0, -sin h), the x row of yaw_matrix(h), where h is the heading
        // plus the twist. For heading 0.7, yaw 0 and pitch 0.3 this gives p = 0.15 and the
        // quaternion (0.114, 0, -0.096, 0.989). The yaw is the left factor of t, so it is applied
        // first.
        const double h = static_cast<double>(row.heading) + row.yaw, p = row.pitch * 0.5;
        const DMat t =
            mul(yaw_matrix(row.yaw), quat_matrix(std::cos(h) * std::sin(p), 0, -std::sin(h) * std::sin(p), std::cos(p)));
        // Read from the untwisted pose: the turn is about the place where bone 2 stood before it.
        const DVec pivot = translation(base->bones[2]);
        for (std::size_t b = 0; b < 60; ++b) {
            SCOPED_TRACE(b);
            // Bones outside the branch must come back bit for bit, not merely close, so the turn
            // may not be run over them even with a negligible effect.
            if (!upper_body(b)) {
                expect_same_bits(twisted->bones[b], base->bones[b]);
                continue;
            }
            DMat m = widen(base->bones[b]);
            // Shifting the pivot to the origin, turning, and shifting back makes the rotation act
            // about bone 2. Without the shift the upper body would swing about the model's origin.
            // For bone 2 itself the shifted translation is zero, so it turns in place.
            m[3] = {m[3][0] - pivot.x, m[3][1] - pivot.y, m[3][2] - pivot.z, 1};
            m = mul(m, t);
            m[3] = {m[3][0] + pivot.x, m[3][1] + pivot.y, m[3][2] + pivot.z, 1};
            expect_matrix_near(twisted->bones[b], m, 1e-5);
        }
        // The pivot itself never moves.
        for (std::size_t c = 0; c < 3; ++c) EXPECT_EQ(twisted->bones[2][3][c], base->bones[2][3][c]);
    }
}

TEST(GuardPose, TorsoAnglesWithinAHairLeaveEveryBone) {
    const PoseKit k;
    struct Row {
        float yaw, pitch;
        bool moves;
    };
    // An angle of exactly 0.0001 still counts as none, and 0.00011 of either sign in either angle
    // moves the body. In the second row both angles sit at the limit; together they have length
    // 0.00014, so the row holds only if each angle is compared on its own.
    const Row rows[] = {{0.0001f, 0.0f, false},  {-0.0001f, 0.0001f, false}, {0.00011f, 0.0f, true},
                        {0.0f, -0.00011f, true}, {0.0f, 0.0001f, false}};
    objects::Drone g = k.guard(PoseKit::skin_id(56), PoseKit::script_id(56, 0.9f));
    const std::optional<PosedSkeleton> base = pose_bones(g, k.assets, true);
    ASSERT_TRUE(base);
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "yaw " << row.yaw << " pitch " << row.pitch);
        // Both angles are overwritten in every row, so the shared guard carries nothing over from
        // the row before.
        g.twist = row.yaw;
        g.aim_pitch = row.pitch;
        const std::optional<PosedSkeleton> got = pose_bones(g, k.assets, true);
        ASSERT_TRUE(got);
        // Compares the whole bone list at once: a row that must not move allows no difference in
        // any bone, while a row that moves needs just one.
        EXPECT_EQ(got->bones != base->bones, row.moves);
    }
}

TEST(GuardPose, AncestorWalksEndOnACyclicParentList) {
    // Bones 3 and 4 name each other and bone 5 a parent past the list; none
    // of them follows the animation, so the skin poses from its rest records.
    test::kit::AnimKit anim;
    const test::kit::SkeletonDesc body = test::kit::character_skeleton(6);
    test::kit::SkinDesc skin = test::kit::chain_skin(0x05000300, body);
    skin.bone_map = {0xFF, 0x80, 0x81, 0x04, 0x03, 0x64};
    skin.parts = {0x20};
    anim.skeleton(body).skin(skin);
    anim.sequence({.number = 1, .frame_count = 4, .skeleton = 6, .channels = test::kit::channel_count(body),
                   .rule = test::kit::cast_rule(1)});
    anim.script({.id = 0x06000300, .length = 4, .steps = {test::kit::sequence_step(1, 4, 1)}});
    const CollisionBones none;
    const anim::PoseAssets assets{anim.scripts(), anim.sequences(), anim.skins(), anim.skeletons(), none};

    const PoseKit k;
    objects::Drone g = k.guard(0x05000300, 0x06000300, 1.0f);
    const std::optional<PosedSkeleton> base = pose_bones(g, assets, true);
    g.twist = 0.5f;
    g.aim_pitch = 0.2f;
    g.head_yaw = 0.3f;
    // The head angle is set but the flag is false, so bone 5 has no reason of its own to change.
    // Whatever moves here comes from the torso angles alone.
    const std::optional<PosedSkeleton> twisted = pose_bones(g, assets, false);
    ASSERT_TRUE(base && twisted);
    ASSERT_EQ(twisted->bones.size(), 6u);
    // Going up from bone 3 or 4 never meets bone 2, and bone 5 leaves the list at its first step,
    // so none of them belongs to the turned branch. A walk that failed to stop on the loop would
    // hang the test instead of failing an expectation.
    for (const std::size_t b : {0u, 1u, 3u, 4u, 5u}) {
        SCOPED_TRACE(b);
        expect_same_bits(twisted->bones[b], base->bones[b]);
    }
    EXPECT_NE(twisted->bones[2], base->bones[2]);
}

TEST(GuardPose, HeadTwistTurnsBone5AloneAndOnlyWhenAsked) {
    const PoseKit k;
    objects::Drone g = k.guard(PoseKit::skin_id(60), PoseKit::script_id(60, 0.9f), 5.0f);
    g.twist = 0.3f;
    g.aim_pitch = -0.2f;
    // The torso is already turned in this reference pose, so later differences come from the head
    // angles and nothing else.
    const std::optional<PosedSkeleton> still = pose_bones(g, k.assets, true);
    g.head_yaw = 0.5f;
    g.head_pitch = 0.4f;
    const std::optional<PosedSkeleton> off = pose_bones(g, k.assets, false);
    const std::optional<PosedSkeleton> on = pose_bones(g, k.assets, true);
    ASSERT_TRUE(still && off && on);
    // With the flag off, the head angles must have no effect at all, so this compares against a
    // pose made before they were set.
    EXPECT_EQ(off->bones, still->bones);
    for (std::size_t b = 0; b < 60; ++b) {
        SCOPED_TRACE(b);
        if (b != 5) expect_same_bits(on->bones[b], still->bones[b]);
    }
    // The head turns about its own origin: the translation row stays exactly the same while the
    // axes change.
    EXPECT_EQ(on->bones[5][3], still->bones[5][3]);
    EXPECT_NE(on->bones[5][0], still->bones[5][0]);
}

// The head's world forward (bone 5's third row) against the direction from
// the head to a target that lies in the plane of the turn or of the nod: the
// head angles found for the target turn the head onto it.
TEST(GuardPose, HeadLookAnglesTurnTheHeadTowardTheTarget) {
    const PoseKit k;
    struct Row {
        double turn, nod;  // the target's direction from the head: across the neck, then up it
        float yaw, pitch;  // the angles expected
    };
    const Row rows[] = {{0.6, 0, 0.6f, 0}, {-0.9, 0, -0.9f, 0}, {0, 0.4, 0, 0.4f}, {0, -0.5, 0, -0.5f},
                        {1.05, 0, 1.05f, 0}};
    for (const float facing : {0.7f, -2.5f}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(::testing::Message() << "turn " << row.turn << " nod " << row.nod << " facing " << facing);
            objects::Drone g = k.guard(PoseKit::skin_id(60), PoseKit::script_id(60, 0.9f), 4.0f, {2, 1, -1}, facing);
            g.twist = 0.25f;
            g.aim_pitch = 0.1f;
            // Posed without head angles, because the expected turn and nod are measured from the
            // head as the animation and torso leave it.
            const std::optional<PosedSkeleton> pose = pose_bones(g, k.assets, false);
            ASSERT_TRUE(pose);
            const DVec head = translation(pose->bones[5]);
            // These three directions form the frame in which the target is described: n runs up
            // the neck from bone 2 to the head, f is the head's forward, and across is the side a
            // positive turn goes to. With n along y and f along z, across is +x, the same sense as
            // yaw_matrix. They are expected to be nearly perpendicular; otherwise across is
            // shorter than 1.
            const DVec n = unit(minus(head, translation(pose->bones[2])));
            const DVec f = unit(row_of(widen(pose->bones[5]), 2));
            const DVec across = cross(n, f);
            // The turn is made in the plane of f and across, then the nod tilts the result toward
            // n. For turn 0.6 and nod 0 the direction is 0.825 f + 0.565 across.
            const DVec dir =
                plus(times(plus(times(f, std::cos(row.turn)), times(across, std::sin(row.turn))), std::cos(row.nod)),
                     times(n, std::sin(row.nod)));
            // The direction was built in model space, but head_look_angles takes a world position,
            // so the target is set 3 units from the head and then carried through the guard's
            // placement.
            const DVec target = point(plus(head, times(dir, 3.0)), placement(g, pose->root_height));

            const auto angles = head_look_angles(g, k.assets, {static_cast<float>(target.x),
                                                               static_cast<float>(target.y),
                                                               static_cast<float>(target.z)});
            ASSERT_TRUE(angles);
            EXPECT_NEAR(angles->first, row.yaw, 0.02);
            EXPECT_NEAR(angles->second, row.pitch, 0.02);

            // Feeding the angles back closes the loop: they must agree with the table and also,
            // through world_bones, really point the head. A sign error shared by the table and the
            // angles would show here.
            g.head_yaw = angles->first;
            g.head_pitch = angles->second;
            const std::optional<std::vector<Mat4>> world = world_bones(g, k.assets);
            ASSERT_TRUE(world);
            const DVec forward = unit(row_of(widen((*world)[5]), 2));
            const DVec to_target = unit(minus(target, translation((*world)[5])));
            // Rounding can push the dot product of two unit vectors slightly above 1, where acos
            // returns NaN and the comparison fails; the min prevents that. The bound of 0.02
            // radians is a little over one degree.
            EXPECT_LT(std::acos(std::min(1.0, dot(forward, to_target))), 0.02);
        }
    }
}

TEST(GuardPose, HeadLookAnglesStayWithinTheNecksReach) {
    const PoseKit k;
    struct Row {
        double turn, nod, distance;
        float yaw, pitch;
    };
    // The turn is held to 1.1 on either side, the nod to between -0.6 and 1.0. The two give up
    // differently: a turn of 2.0 is already behind the forward plane and still yields 1.1, whereas
    // a nod of 2.0, with cosine -0.42, yields nothing. A nod of 1.5 has cosine 0.07, so it is
    // still in front and is clamped.
    const Row rows[] = {
        {2.7, 0, 3, 0.0f, 0.0f},     // far behind: no turn
        {2.0, 0, 3, 1.1f, 0.0f},     // beyond the reach: the reach
        {-2.0, 0, 3, -1.1f, 0.0f},   //
        {0, -0.8, 3, 0.0f, -0.6f},   // a nod of 0.8 down the neck stops at 0.6
        {0, 1.5, 3, 0.0f, 1.0f},     // and 1.5 up it at 1.0
        {0, 2.0, 3, 0.0f, 0.0f},     // behind the head's forward axis: no nod
        {0.3, 0.3, 0.45, 0.0f, 0.0f} // nearer than 0.5 in both planes: neither
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "turn " << row.turn << " nod " << row.nod);
        const objects::Drone g = k.guard(PoseKit::skin_id(60), PoseKit::script_id(60, 0.9f), 4.0f);
        const std::optional<PosedSkeleton> pose = pose_bones(g, k.assets, false);
        ASSERT_TRUE(pose);
        const DVec head = translation(pose->bones[5]);
        const DVec n = unit(minus(head, translation(pose->bones[2])));
        const DVec f = unit(row_of(widen(pose->bones[5]), 2));
        const DVec dir = plus(times(plus(times(f, std::cos(row.turn)), times(cross(n, f), std::sin(row.turn))),
                                    std::cos(row.nod)),
                              times(n, std::sin(row.nod)));
        // The distance matters in the last row: at 0.45 from the head, neither in-plane distance
        // can exceed 0.45, so both fall under 0.5 and both angles stay 0 although the direction
        // itself is within reach.
        const DVec target = point(plus(head, times(dir, row.distance)), placement(g, pose->root_height));
        const auto angles = head_look_angles(
            g, k.assets, {static_cast<float>(target.x), static_cast<float>(target.y), static_cast<float>(target.z)});
        ASSERT_TRUE(angles);
        // The tolerance can be much tighter than in the previous test because the expected values
        // are limits or zero, not angles measured from the geometry.
        EXPECT_NEAR(angles->first, row.yaw, 1e-6);
        EXPECT_NEAR(angles->second, row.pitch, 1e-6);
    }
}

TEST(GuardPose, ModelStandsAtTheHeightItsRootGives) {
    const PoseKit k;
    // Measured from the guard's height of 2, roots 0.1, 0.9 and 1.5 shift the model by -0.8, -0.12
    // and +0.48. A root of 0 shifts nothing, and neither does a baked height, even with the root
    // at 1.5.
    struct Row {
        float root;
        bool baked;
        float y;
    };
    // The guard stands at height 2.
    const Row rows[] = {{0.0f, false, 2.0f}, {0.1f, false, 1.2f}, {1.5f, false, 2.48f},
                        {0.9f, false, 1.88f}, {1.5f, true, 2.0f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "root " << row.root << " baked " << row.baked);
        objects::Drone g = k.guard(PoseKit::skin_id(56), PoseKit::script_id(56, row.root), 1.0f, {1, 2, 3});
        g.height_baked = row.baked ? 1 : 0;
        const std::optional<PosedSkeleton> pose = pose_bones(g, k.assets, true);
        ASSERT_TRUE(pose);
        // The reported root height is the animation's own value, also when the height is baked;
        // leaving it out of the placement is up to model_height.
        EXPECT_EQ(pose->root_height, row.root);
        EXPECT_FLOAT_EQ(model_height(g, pose->root_height), row.y);
        // The root stands at the model's origin, so it lands on the placement.
        const std::optional<std::vector<Mat4>> world = world_bones(g, k.assets);
        ASSERT_TRUE(world);
        EXPECT_FLOAT_EQ((*world)[0][3][1], row.y);
    }
}

TEST(GuardPose, SamplesTheBaseAFrameOnAndTheLayersAtTheirOwnFrame) {
    const PoseKit k;
    const test::kit::ChannelRule rule = test::upright_rule(0.9f);
    const test::kit::ChannelRule layer_rule = test::upright_rule(0.9f, 0.1f);
    objects::Drone g = k.guard(PoseKit::skin_id(6), PoseKit::script_id(6, 0.9f), 2.0f);
    const std::optional<anim::ChannelList> base = sample_guard_channels(g, k.assets);
    ASSERT_TRUE(base);
    ASSERT_EQ(base->size(), 6u);
    // Bones 0-5 hold still; the root turn alone tells nothing of the frame, so
    // the frame is read on a 60-bone body's bone 6 (its x turn grows by 0.002 a frame).
    objects::Drone tall = k.guard(PoseKit::skin_id(60), PoseKit::script_id(60, 0.9f), 2.0f);
    const std::optional<anim::ChannelList> tall_base = sample_guard_channels(tall, k.assets);
    ASSERT_TRUE(tall_base);
    // The guard's time is 2 but the expected sample is frame 3, one frame on. The channel index
    // counts six channels to a bone, so 6 * 6 + 3 is bone 6's first rotation channel. A
    // neighbouring frame would be off by 0.002, which the exact comparison catches.
    EXPECT_EQ((*tall_base)[6].rotation.x, rule(6 * 6 + 3, 3));

    const auto& skeleton = k.anim.skeletons().at(60);
    const auto& skin = k.anim.skins().at(PoseKit::skin_id(60));
    const anim::Sampler sampler = anim::direct_sampler(skeleton, skin);
    struct Row {
        float left, length, turn, weight;
    };
    // The weight is the fade left over its length, held between 0 and 1: 4 / 8 gives 0.5 and 12 /
    // 8 is cut to 1. A length of zero or less gives 0 and is never divided by, and a fade already
    // below zero gives 0 too.
    const Row rows[] = {{4, 8, 0, 0.5f}, {12, 8, 0.5f, 1}, {3, 0, -0.25f, 0}, {-1, 8, 0, 0}, {3, -2, 0, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "left " << row.left << " length " << row.length);
        const objects::BlendLayer layer{.sequence = PoseKit::layer_script_id(60), .time = 5.0f, .step = 1.0f,
                                        .fade_left = row.left, .fade_length = row.length, .turn = row.turn};
        const std::optional<anim::LayerSample> s = sample_anim_layer(layer, k.assets, skeleton, sampler);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->weight, row.weight);
        // The layer's time is 5 and frame 5 is expected, not 6: layers do not get the extra frame
        // that the base does. This is checked in every row, so it also shows that the layer's turn
        // leaves bone 6 alone.
        EXPECT_EQ(s->channels[6].rotation.y, layer_rule(6 * 6 + 4, 5));
        if (row.turn == 0.0f) {
            EXPECT_EQ(s->channels[0].rotation.y, 0.15f);
        } else {
            // The expected root rotation is the layer's script sampled plainly at the same time
            // and then yawed by the turn. The third row has weight 0 and is still turned, so the
            // turn does not depend on the weight.
            EXPECT_EQ(s->channels[0].rotation, quat_apply_yaw(anim::sample_script(k.assets.scripts, k.assets.seqs,
                                                                                   skeleton, skin, layer.sequence, 5.0f)
                                                                  ->front()
                                                                  .rotation,
                                                              row.turn));
        }
    }

    // A layer that names no script is left out; the pose stands without it.
    tall.blend_layers.push_back({.sequence = 0x06FFFFFF, .time = 1.0f, .fade_left = 8.0f, .fade_length = 8.0f});
    EXPECT_EQ(sample_guard_channels(tall, k.assets), tall_base);
    // This layer is added behind the unknown one, which stays in the list. The pose must change
    // now, so a layer that cannot be found is skipped without ending the blend for those after it.
    tall.blend_layers.push_back({.sequence = PoseKit::layer_script_id(60), .time = 1.0f, .fade_left = 8.0f,
                                 .fade_length = 8.0f});
    EXPECT_NE(sample_guard_channels(tall, k.assets), tall_base);
}

TEST(GuardPose, NothingPosesWithoutItsAssetsOrABaseAnimation) {
    const PoseKit k;
    struct Row {
        const char* name;
        std::uint32_t skin, script;
        std::uint32_t present;
    };
    // Each row breaks a single condition and leaves the other two good, so every failure has one
    // cause.
    const Row rows[] = {
        {"no base animation", PoseKit::skin_id(60), PoseKit::script_id(60, 0.9f), 0},
        {"unknown skin", 0x05000999, PoseKit::script_id(60, 0.9f), 1},
        {"unknown script", PoseKit::skin_id(60), 0x06000999, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        objects::Drone g = k.guard(row.skin, row.script, 2.0f);
        g.anim_present = row.present;
        // corpse_capsule refuses a living guard anyway. Marking the guard dead makes sure that its
        // empty result below comes from the missing pose.
        g.dead = 1;
        EXPECT_FALSE(pose_bones(g, k.assets, true));
        EXPECT_FALSE(world_bones(g, k.assets));
        EXPECT_FALSE(attachment_matrix(g, k.assets, 0));
        EXPECT_FALSE(corpse_capsule(g, k.assets));
        EXPECT_FALSE(head_look_angles(g, k.assets, {0, 0, 0}));
        EXPECT_TRUE(hit_volumes(g, k.assets).empty());
        // The segment runs straight up through the guard's position, where the low sphere would be
        // struck even without a pose. The kit's guard must therefore have that sphere off for this
        // to hold.
        EXPECT_FALSE(segment_hit(g, k.assets, g.pos, {g.pos.x, g.pos.y + 2, g.pos.z}).hit);
    }
    // A skin whose skeleton is not loaded.
    std::map<std::uint8_t, Skeleton> no_skeletons;
    // Everything but the skeletons is taken from the working assets, so the skin and script are
    // found and the failure can come only from the skeleton lookup.
    const anim::PoseAssets bare{k.assets.scripts, k.assets.seqs, k.assets.skins, no_skeletons, k.assets.collision_bones};
    EXPECT_FALSE(pose_bones(k.guard(PoseKit::skin_id(60), PoseKit::script_id(60, 0.9f)), bare, true));
    // Fewer than 6 bones: no head to look with.
    const test::kit::AnimKit cast = test::kit::character_cast();
    const anim::PoseAssets small{cast.scripts(), cast.sequences(), cast.skins(), cast.skeletons(), k.collision};
    // Three bones are enough to pose but not to look: the head is bone 5, so the list needs at
    // least 6. The pair of expectations keeps the two conditions apart.
    const objects::Drone three = k.guard(test::kit::cast_skin(3), test::kit::cast_script(3, test::kit::CastScript::Walk), 2.0f);
    EXPECT_TRUE(pose_bones(three, small, true));
    EXPECT_FALSE(head_look_angles(three, small, {0, 0, 0}));
}

TEST(GuardPose, WorldBonesAreTheModelBonesPlaced) {
    const PoseKit k;
    for (const float root : PoseKit::ROOT_HEIGHTS) {
        SCOPED_TRACE(root);
        objects::Drone g = k.guard(PoseKit::skin_id(60), PoseKit::script_id(60, root), 6.0f, {1.5f, 2, -3}, -1.2f);
        g.twist = 0.2f;
        g.head_yaw = -0.3f;
        // world_bones takes no flag, so the pose it is compared with is made with head angles
        // applied. With false here, bone 5 would not match, since head_yaw is set.
        const std::optional<PosedSkeleton> pose = pose_bones(g, k.assets, true);
        const std::optional<std::vector<Mat4>> world = world_bones(g, k.assets);
        ASSERT_TRUE(pose && world);
        ASSERT_EQ(world->size(), pose->bones.size());
        const DMat w = placement(g, pose->root_height);
        for (std::size_t b = 0; b < world->size(); ++b) {
            SCOPED_TRACE(b);
            // The bone's own matrix comes first and the placement second, as rows are multiplied
            // from the left.
            expect_matrix_near((*world)[b], mul(widen(pose->bones[b]), w), 1e-5);
        }
    }
}

TEST(GuardPose, AttachmentPointsHangOnTheirWorldBones) {
    const PoseKit k;
    const std::vector<AttachPoint> points = PoseKit::attach_points();
    // index is what the caller asks for, one less than the kind searched for. point is the
    // position in the kit's list of the entry that should be found, or empty when nothing should
    // be.
    struct Row {
        std::uint8_t index;
        std::optional<std::size_t> point;
    };
    // Index 0 asks for kind 1: the first such point hangs on no bone and is
    // passed over. Kind 2 hangs past the skeleton; kind 6 is not there.
    const Row rows[] = {{0, 1}, {1, std::nullopt}, {2, 3}, {5, std::nullopt}};
    objects::Drone g = k.guard(PoseKit::skin_id(60), PoseKit::script_id(60, 0.1f), 3.0f, {-4, 1, 2}, 2.2f);
    g.aim_pitch = 0.3f;
    const std::optional<std::vector<Mat4>> world = world_bones(g, k.assets);
    ASSERT_TRUE(world);
    for (const Row& row : rows) {
        SCOPED_TRACE(int{row.index});
        const std::optional<Mat4> got = attachment_matrix(g, k.assets, row.index);
        // Stopping on a mismatch is what allows the lines below to dereference row.point: after
        // the check, got having a value means that point has one too.
        ASSERT_EQ(got.has_value(), row.point.has_value());
        if (!got) continue;
        const AttachPoint& p = points[*row.point];
        const DMat local = quat_matrix(p.rotation.x, p.rotation.y, p.rotation.z, p.rotation.w,
                                       {p.offset.x, p.offset.y, p.offset.z});
        // The point's rotation and offset are relative to its bone, so they are applied before the
        // bone's world matrix. The bone number indexes the list unchecked here, so a point
        // expected in the table must name a real bone.
        expect_matrix_near(*got, mul(local, widen((*world)[static_cast<std::size_t>(p.bone)])), 1e-5);
    }
    // A skin without attachment points has none.
    EXPECT_FALSE(attachment_matrix(k.guard(PoseKit::skin_id(56), PoseKit::script_id(56, 0.1f)), k.assets, 0));
}

TEST(GuardPose, ADeadGuardLiesInACapsuleFromItsHeadTowardItsFeet) {
    const PoseKit k;
    struct Row {
        float root;
        float radius;
    };
    // Only the root at 0.1 narrows the capsule to 0.2. A root of exactly 0 keeps 0.4, just as it
    // leaves the model height unshifted.
    const Row rows[] = {{0.0f, 0.4f}, {0.1f, 0.2f}, {0.9f, 0.4f}, {1.5f, 0.4f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.root);
        objects::Drone g = k.guard(PoseKit::skin_id(56), PoseKit::script_id(56, row.root), 7.0f, {3, 0.5f, 1}, 1.3f);
        EXPECT_FALSE(corpse_capsule(g, k.assets));  // living
        g.dead = 1;
        const std::optional<Capsule> c = corpse_capsule(g, k.assets);
        const std::optional<PosedSkeleton> pose = pose_bones(g, k.assets, true);
        ASSERT_TRUE(c && pose);
        const DMat w = placement(g, pose->root_height);
        const DVec head = translation(mul(widen(pose->bones[5]), w));
        const DVec hip = translation(mul(widen(pose->bones[51]), w));
        const DVec foot = translation(mul(widen(pose->bones[55]), w));
        const DVec v = minus(head, foot);
        const DVec u = unit(v);
        // Half the head-to-foot distance normally decides the length. The head-to-hip half takes
        // over when the body is folded and its feet lie near its head, so the capsule does not
        // shrink to almost nothing.
        const double m = std::max(norm(v) * 0.5, norm(minus(head, hip)) * 0.5);
        const DVec base{g.pos.x, model_height(g, pose->root_height), g.pos.z};
        // Both ends lie on the line through the placed root along the foot-to-head direction, not
        // on the bones themselves. With m = 0.8 the first end is 0.4 toward the head and the
        // second 0.4 toward the feet, so the ends are m apart.
        const DVec first = plus(base, times(u, 0.4)), second = plus(base, times(u, 0.4 - m));
        EXPECT_NEAR(c->first.x, first.x, 1e-5);
        EXPECT_NEAR(c->first.y, first.y, 1e-5);
        EXPECT_NEAR(c->first.z, first.z, 1e-5);
        EXPECT_NEAR(c->second.x, second.x, 1e-5);
        EXPECT_NEAR(c->second.y, second.y, 1e-5);
        EXPECT_NEAR(c->second.z, second.z, 1e-5);
        EXPECT_FLOAT_EQ(c->radius, row.radius);
    }
    // The foot is bone 55, so 56 bones are the fewest that can give a capsule. This body has one
    // less: it poses, and is dead, but gets none.
    objects::Drone short_body = k.guard(PoseKit::skin_id(55), PoseKit::script_id(55, 0.9f));
    short_body.dead = 1;
    EXPECT_TRUE(pose_bones(short_body, k.assets, true));
    EXPECT_FALSE(corpse_capsule(short_body, k.assets));
}

TEST(GuardPose, HitVolumesComeFromTheSkinsCollisionList) {
    const PoseKit k;
    const objects::Drone human = k.guard(PoseKit::skin_id(60), PoseKit::script_id(60, 0.9f));
    // Same animation as the human, different skin. Since the volume counts and sizes differ below,
    // they must come from the skin's collision list and not from the skeleton or the script.
    const objects::Drone astronaut = k.guard(ASTRONAUT_SKIN, PoseKit::script_id(60, 0.9f));
    const std::vector<anim::HitVolume> h = hit_volumes(human, k.assets);
    const std::vector<anim::HitVolume> a = hit_volumes(astronaut, k.assets);
    ASSERT_EQ(h.size(), 2u);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(h[1].size_x, 0.12f);
    EXPECT_EQ(h[1].bone, 5);
    EXPECT_EQ(a[0].size_x, 0.3f);
    // Both stand on the same world bones: the head volume is oriented as the head.
    const std::optional<std::vector<Mat4>> world = world_bones(human, k.assets);
    ASSERT_TRUE(world);
    EXPECT_EQ(h[1].matrix[0], (*world)[4][0]);
}

// ---------------------------------------------------------------------------
// Segments against a guard.

// Whether p lies in the volume, in double.
bool inside(const anim::HitVolume& v, DVec p) {
    // The volume is a box turned by its matrix. The offset from its centre is projected on each
    // axis and compared with the half size there. The axes are normalised first, so a scaled
    // matrix does not change the box's size, and a point exactly on a face counts as inside.
    const DMat m = widen(v.matrix);
    const DVec rel = minus(p, translation(m));
    const double half[3] = {v.size_x, v.size_y, v.depth};
    for (std::size_t r = 0; r < 3; ++r)
        if (std::fabs(dot(rel, unit(row_of(m, r)))) > half[r]) return false;
    return true;
}

TEST(GuardSegmentHit, StrikesTheFirstVolumeTheSegmentEnters) {
    const PoseKit k;
    const objects::Drone g = k.guard(PoseKit::skin_id(60), PoseKit::script_id(60, 0.9f), 2.0f, {1, 0, 1}, 0.4f);
    const std::vector<anim::HitVolume> volumes = hit_volumes(g, k.assets);
    ASSERT_EQ(volumes.size(), 2u);
    // The segments are built from the volumes' actual centres, so the rows keep crossing or
    // missing them if the kit's pose changes a little.
    const Vec3 chest{volumes[0].matrix[3][0], volumes[0].matrix[3][1], volumes[0].matrix[3][2]};
    const Vec3 head{volumes[1].matrix[3][0], volumes[1].matrix[3][1], volumes[1].matrix[3][2]};
    struct Row {
        const char* name;
        Vec3 start, end;
    };
    const Row rows[] = {
        {"across the chest", {chest.x - 1.5f, chest.y + 0.01f, chest.z - 0.2f}, {chest.x + 1.5f, chest.y, chest.z + 0.3f}},
        {"down onto the head", {head.x + 0.02f, head.y + 1.5f, head.z}, {head.x, head.y - 0.3f, head.z + 0.01f}},
        // On through the chest: the chest's volume comes first in the list.
        {"down through both", {head.x + 0.02f, head.y + 1.5f, head.z}, {head.x, head.y - 1.5f, head.z + 0.01f}},
        {"beside the body", {chest.x + 0.9f, chest.y, chest.z - 1.0f}, {chest.x + 0.9f, chest.y, chest.z + 1.0f}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SegmentHit got = segment_hit(g, k.assets, row.start, row.end);
        // The volumes are tried in their order: the first that the segment
        // enters anywhere, and the first sample inside it.
        std::optional<std::pair<double, std::uint16_t>> want;
        const DVec s{row.start.x, row.start.y, row.start.z};
        const DVec d = minus(DVec{row.end.x, row.end.y, row.end.z}, s);
        // Once a sample is found, the !want condition also ends the loops for the later volumes,
        // so list order wins over distance along the segment. The samples are 1 / 20000 = 0.00005
        // apart, so the first one inside lags the true entry by less than the 0.0001 allowed
        // below.
        for (const anim::HitVolume& v : volumes)
            for (int i = 0; i <= 20000 && !want; ++i)
                if (inside(v, plus(s, times(d, i / 20000.0)))) want = std::pair{i / 20000.0, v.bone};
        ASSERT_EQ(got.hit, want.has_value());
        if (!want) continue;
        // The part reported is the bone number of the volume struck, not its position in the list.
        EXPECT_EQ(got.part, want->second);
        EXPECT_NEAR(got.t, want->first, 1e-4);
    }
}

TEST(GuardSegmentHit, PassesByBeyondReachAndStrikesTheLowSphereWhenTheGuardHasOne) {
    const PoseKit k;
    // No base animation, so no volumes: only the low sphere (0.3 around 0.3 above the position) is left.
    objects::Drone g = k.guard(PoseKit::skin_id(60), PoseKit::script_id(60, 0.9f), 2.0f, {2, 1, -1});
    g.anim_present = 0;
    struct Row {
        float miss;  // the segment's distance from the sphere's centre
        bool low_sphere;
        bool hit;
    };
    // The misses 0.29 and 0.31 close in on the radius of 0.3 from both sides. The last row repeats
    // the first one's line with the sphere off, so its hit there was the sphere's doing.
    const Row rows[] = {{0.25f, true, true}, {0.29f, true, true}, {0.31f, true, false}, {0.25f, false, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "miss " << row.miss << " sphere " << row.low_sphere);
        g.low_hit_sphere = row.low_sphere ? 1 : 0;
        // Over the centre 0.6 of the way along.
        const Vec3 start{g.pos.x - 1.2f, g.pos.y + 0.3f + row.miss, g.pos.z - 2.4f};
        // From start to end x grows by 2 and z by 4, so at 0.6 they have covered 1.2 and 2.4 and
        // stand right over the centre. The segment is level, so its nearest distance to the centre
        // is exactly miss.
        const Vec3 end{g.pos.x + 0.8f, g.pos.y + 0.3f + row.miss, g.pos.z + 1.6f};
        const SegmentHit got = segment_hit(g, k.assets, start, end);
        EXPECT_EQ(got.hit, row.hit);
        if (!row.hit) continue;
        EXPECT_EQ(got.part, LOW_SPHERE_PART);
        // The fraction is that of the closest approach, not of the entry into the sphere. With a
        // miss of 0.25 the segment would enter at about 0.563, well outside this tolerance.
        EXPECT_NEAR(got.t, 0.6, 1e-6);
    }
    // A point segment at the sphere's centre: fraction 0.
    const Vec3 c{g.pos.x, g.pos.y + 0.3f, g.pos.z};
    g.low_hit_sphere = 1;
    // With equal ends the segment's length is zero, and dividing by it would give NaN. The result
    // is expected to be fraction 0 exactly.
    EXPECT_EQ(segment_hit(g, k.assets, c, c), (SegmentHit{true, LOW_SPHERE_PART, 0.0f}));
}

TEST(GuardSegmentHit, NothingFartherThanReachFromThePositionIsStruck) {
    // The giant's head volume spans about 1.9 to 2.9 above its position,
    // straight up: a segment across it at 2.5 passes beyond the reach.
    const PoseKit k;
    objects::Drone g = k.guard(PoseKit::GIANT_SKIN, PoseKit::script_id(56, 0.9f), 2.0f, {1, 0, 1}, 0.0f);
    // The sphere is on but reaches only 0.6 above the position, so neither segment can touch it
    // and a hit here must come from a volume.
    g.low_hit_sphere = 1;
    const std::vector<anim::HitVolume> volumes = hit_volumes(g, k.assets);
    ASSERT_EQ(volumes.size(), 2u);
    // Guards the premise of the test: the guard stands at height 0, so the matrix height is also
    // the height above its position. If the head sat lower, the upper segment could miss the box
    // itself and prove nothing about reach.
    ASSERT_GT(volumes[1].matrix[3][1], 2.1f);
    // Both heights cross the head volume, so reach alone tells them apart. At 2.0 the segment
    // passes about 2.0 from the position and strikes; at 2.5 it never comes nearer than 2.5 and
    // passes. The 2.1 below merely separates these two cases.
    for (const float height : {2.0f, 2.5f}) {
        SCOPED_TRACE(height);
        const Vec3 start{g.pos.x - 1.0f, g.pos.y + height, g.pos.z + 0.01f};
        const Vec3 end{g.pos.x + 1.0f, g.pos.y + height, g.pos.z};
        const SegmentHit got = segment_hit(g, k.assets, start, end);
        EXPECT_EQ(got.hit, height < 2.1f);
        if (got.hit) {
            EXPECT_EQ(got.part, 5);
        }
    }
}

}  // namespace
}  // namespace gw::ai
