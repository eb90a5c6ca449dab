/*
 * Checks how two captured states of bone matrices and cameras become the one drawn between them.
 * Matrices follow the row-vector convention: rows 0 to 2 hold the axes, row 3 the translation, so
 * in a product the left factor acts first. The tests climb from reading a quaternion out of a
 * matrix, through blending one transform or row, to the camera pair and the re-anchoring of rows
 * to the drawn camera. Two tests take their reference from Eigen and skip without it; the others
 * use hand-worked values or products of the same matrix helpers.
 */
#include "render/interpolation.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>
#include <random>

#if defined(GW_HAVE_EIGEN)
#include <Eigen/Geometry>
#endif

namespace gw::render {
namespace {

// Every test matrix starts from this one, so a case differs from a plain rotation only in the
// elements it then overwrites.
Mat4 identity_row() { return {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}; }

// The matrix comes by value, so the caller's copy keeps its own translation. The whole fourth row
// is replaced, including the 1 that makes it a point.
Mat4 at(Mat4 m, float x, float y, float z) {
    m[3] = {x, y, z, 1.0f};
    return m;
}

// The rotation of (x, y, z, w), one axis per row as the palette stores it.
Mat4 rotation_row(double x, double y, double z, double w) {
    // Only the 3x3 part is overwritten below; the fourth row and column stay those of the
    // identity.
    Mat4 m = identity_row();
    // The quaternion must have unit length, or the axes come out scaled or skewed. A quarter turn
    // about z has z = w = 0.7071, so the first row is (0, 1, 0): the x axis turns to +y. With rows
    // and columns swapped it would read (0, -1, 0), the turn the other way.
    const double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w)},
                            {2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w)},
                            {2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y)}};
    // The products are formed in double and rounded once here, so each element is within one float
    // rounding of the double result.
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j) m[i][j] = static_cast<float>(r[i][j]);
    return m;
}

// Comparing bit patterns is stricter than comparing floats: 0 and -0 differ, and a result one unit
// in the last place away fails.
std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

#if defined(GW_HAVE_EIGEN)
// The palette's row j is column j of the rotation that acts on column vectors.
Eigen::Matrix3d as_eigen(const Mat4& m) {
    Eigen::Matrix3d r;
    // The indices are swapped on reading, which transposes the palette's rows into Eigen's
    // columns.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r(i, j) = static_cast<double>(m[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)]);
    return r;
}
#endif


TEST(TransformRotation, AgreesWithADoublePrecisionQuaternionOnRandomRotations) {
#if !defined(GW_HAVE_EIGEN)
    GTEST_SKIP() << "Eigen is not installed";
#else
    // The fixed seed repeats the same rotations on each run, so the index printed on a failure
    // leads back to its case.
    std::mt19937 random(1021);
    std::normal_distribution<double> normal;
    double worst = 0;
    for (int n = 0; n < 2000; ++n) {
        Eigen::Quaterniond q(normal(random), normal(random), normal(random), normal(random));
        // Eigen's constructor takes w first, so this makes x the large component and leaves w near
        // 0, almost a half turn about x. The next two lines do the same for y and z. Dividing by w
        // loses precision there, so a reading that relied on w alone would show up in the error.
        if (n % 4 == 1) q = Eigen::Quaterniond(0.01 * normal(random), 1, 0.01 * normal(random), 0.01 * normal(random));
        if (n % 4 == 2) q = Eigen::Quaterniond(0.01 * normal(random), 0.01 * normal(random), 1, 0.01 * normal(random));
        if (n % 4 == 3) q = Eigen::Quaterniond(0.01 * normal(random), 0.01 * normal(random), 0.01 * normal(random), 1);
        q.normalize();
        const Mat4 m = rotation_row(q.x(), q.y(), q.z(), q.w());
        const std::optional<Quat> got = transform_rotation(m);
        ASSERT_TRUE(got) << n;
        // The reference is the quaternion of the float matrix itself.
        Eigen::Quaterniond want(as_eigen(m));
        // A quaternion and its negative are the same rotation, so the reference is flipped to the
        // side of the result before the components are subtracted.
        if (want.coeffs().dot(Eigen::Vector4d(got->x, got->y, got->z, got->w)) < 0) want.coeffs() *= -1;
        const double e[4] = {got->x - want.x(), got->y - want.y(), got->z - want.z(), got->w - want.w()};
        for (const double d : e) worst = std::max(worst, std::fabs(d) / FLT_EPSILON);
    }
    // Components are at most 1: errors counted in units of the last place of 1.
    EXPECT_LE(worst, 4.0);
#endif
}

TEST(TransformRotation, FindsNoRotationInScaledShearedOrMirroredBlocks) {
    struct Row {
        const char* name;
        Mat4 m;
        bool rotation;
    };
    Mat4 sheared = identity_row();
    // The second axis becomes (0.01, 1, 0), whose dot product with the first is 0.01. The 0.0009
    // below gives a tenth of that and must still pass as rounding noise.
    sheared[1][0] = 0.01f;
    Mat4 barely = identity_row();
    barely[1][0] = 0.0009f;
    Mat4 mirrored = identity_row();
    // The axes stay perpendicular and of length 1, so only the handedness (determinant -1) tells
    // this from a rotation.
    mirrored[2][2] = -1.0f;
    Mat4 long_axis = identity_row();
    long_axis[0][0] = 1.0011f;
    Mat4 nan = identity_row();
    // Comparisons with a NaN are false, so a test of the form "error above the limit" would let
    // this matrix through.
    nan[1][1] = std::numeric_limits<float>::quiet_NaN();
    Mat4 scaled = identity_row();
    for (std::size_t i = 0; i < 3; ++i) scaled[i][i] = 2.0f;
    // The half turn about y has the diagonal (-1, 1, -1) and w = 0, so it must be accepted
    // although its trace is -1.
    const Row rows[] = {
        {"identity", identity_row(), true},
        {"uniform scale 2", scaled, false},
        {"axis 1.0011 long", long_axis, false},
        {"shear 0.01", sheared, false},
        {"shear 0.0009", barely, true},
        {"mirror", mirrored, false},
        {"NaN", nan, false},
        {"half turn about y", rotation_row(0, 1, 0, 0), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(transform_rotation(row.m).has_value(), row.rotation);
    }
}

TEST(BlendTransform, SlerpsTheRotationAndBlendsTheTranslation) {
#if !defined(GW_HAVE_EIGEN)
    GTEST_SKIP() << "Eigen is not installed";
#else
    std::mt19937 random(733);
    std::normal_distribution<double> normal;
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    double worst = 0;
    for (int n = 0; n < 1000; ++n) {
        Eigen::Quaterniond qa(normal(random), normal(random), normal(random), normal(random));
        Eigen::Quaterniond qb(normal(random), normal(random), normal(random), normal(random));
        qa.normalize();
        qb.normalize();
        // Nearly parallel pairs blend linearly in the console slerp; those are
        // the console slerp's own tests.
        if (1.0 - std::fabs(qa.dot(qb)) <= 0.02) continue;
        const Mat4 a = at(rotation_row(qa.x(), qa.y(), qa.z(), qa.w()), 1, 2, 3);
        const Mat4 b = at(rotation_row(qb.x(), qb.y(), qb.z(), qb.w()), -1, 4, 0.5f);
        const float t = static_cast<float>(unit(random));
        const Mat4 got = blend_transform(a, b, t);
        // The reference starts from the float matrices that the blend itself receives, so the
        // rounding of the inputs doesn't count as its error. Eigen's slerp takes the shorter arc,
        // and the result must too.
        const Eigen::Quaterniond ea(as_eigen(a)), eb(as_eigen(b));
        const Eigen::Matrix3d want = ea.slerp(static_cast<double>(t), eb).toRotationMatrix();
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                worst = std::max(worst, std::fabs(got[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)] - want(i, j)) /
                                            FLT_EPSILON);
        // Bit equality ties the blend to this form of the formula; a (1 - t) + b t is the same on
        // paper but can round differently. At i = 3 it gives 1 + 0 * t, so the corner stays 1.
        for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(bits(got[3][i]), bits(a[3][i] + (b[3][i] - a[3][i]) * t));
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(got[i][3], 0.0f);
    }
    // The console slerp's own sine and angle (not the rotation's read-back)
    // set this bound; a wrong axis order or sign is off by far more.
    EXPECT_LE(worst, 16.0);
#endif
}

TEST(BlendRow, TakesTheCurrentRowWhenEqualOrJumpedAndBlendsTheRest) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Mat4 scaled = identity_row();
    for (std::size_t i = 0; i < 3; ++i) scaled[i][i] = 2.0f;
    Mat4 scaled3 = scaled;
    for (std::size_t i = 0; i < 3; ++i) scaled3[i][i] = 3.0f;
    Mat4 with_nan = identity_row();
    with_nan[3][0] = nan;
    struct Row {
        const char* name;
        Mat4 previous, current;
        Mat4 want;
    };
    // The jump limit is inclusive: a move of exactly 4 blends to the midpoint 2, while 4.01 takes
    // the current row whole. The move (3, 0, 4) has length 5, although no single coordinate passes
    // 4.
    const Row rows[] = {
        {"equal rows", at(scaled, 1, 1, 1), at(scaled, 1, 1, 1), at(scaled, 1, 1, 1)},
        {"moved 5.0", identity_row(), at(identity_row(), 3, 0, 4), at(identity_row(), 3, 0, 4)},
        {"moved 4.0 blends", identity_row(), at(identity_row(), 4, 0, 0), at(identity_row(), 2, 0, 0)},
        {"moved 4.01 jumps", identity_row(), at(identity_row(), 4.01f, 0, 0), at(identity_row(), 4.01f, 0, 0)},
        // No rotation in either: every element blended, the 3x3 part too.
        {"scaled rows", at(scaled, 0, 0, 0), at(scaled3, 2, 0, 0), at([&] {
             Mat4 m = identity_row();
             // Halfway between the scales 2 and 3. The translation moves by 2, short of a jump,
             // and lands on 1.
             for (std::size_t i = 0; i < 3; ++i) m[i][i] = 2.5f;
             return m;
         }(), 1, 0, 0)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // With factor 0.5 and these values the blends are exact in float, which is what allows the
        // comparison by bits below.
        const Mat4 got = blend_row(row.previous, row.current, 0.5f);
        for (std::size_t i = 0; i < 4; ++i)
            for (std::size_t j = 0; j < 4; ++j) EXPECT_EQ(bits(got[i][j]), bits(row.want[i][j])) << i << j;
    }
    // A row holding a NaN is never equal to itself and its distance is no
    // jump: it is blended, the NaN staying in its own element.
    const Mat4 got = blend_row(with_nan, with_nan, 0.5f);
    EXPECT_TRUE(std::isnan(got[3][0]));
    EXPECT_EQ(got[3][1], 0.0f);
    EXPECT_EQ(got[0][0], 1.0f);
}

TEST(InterpolateCamera, FollowsTheCaptureAndJumpRules) {
    // The starting pose for each row. From yaw 3.0 to -3.0 the short way crosses pi and is 2 pi -
    // 6 = 0.283 long, so halfway is 3.0 + 0.142 = 3.1416; a plain average would give 0 and face
    // backwards.
    const CameraPose a{.x = 0, .y = 1, .z = 0, .yaw = 3.0f, .pitch = 0.2f, .fov = 1.0f};
    struct Row {
        const char* name;
        CameraPose current;
        CameraPose want;
    };
    const Row rows[] = {
        {"yaw across pi", {.x = 0, .y = 1, .z = 0, .yaw = -3.0f, .pitch = 0.4f, .fov = 0.9f},
         {.x = 0, .y = 1, .z = 0, .yaw = 3.1415927f, .pitch = 0.3f, .fov = 0.95f}},
        {"moved 4.0 blends", {.x = 4, .y = 1, .z = 0, .yaw = 3.0f, .pitch = 0.2f, .fov = 1.0f},
         {.x = 2, .y = 1, .z = 0, .yaw = 3.0f, .pitch = 0.2f, .fov = 1.0f}},
        {"moved 4.5 jumps", {.x = 0, .y = 5.5f, .z = 0, .yaw = 1.0f, .pitch = 0.2f, .fov = 1.0f},
         {.x = 0, .y = 5.5f, .z = 0, .yaw = 1.0f, .pitch = 0.2f, .fov = 1.0f}},
        {"fov 0.2 blends", {.x = 0, .y = 1, .z = 0, .yaw = 3.0f, .pitch = 0.2f, .fov = 0.8f},
         {.x = 0, .y = 1, .z = 0, .yaw = 3.0f, .pitch = 0.2f, .fov = 0.9f}},
        {"fov 0.21 jumps", {.x = 0, .y = 1, .z = 0, .yaw = 3.0f, .pitch = 0.2f, .fov = 1.21f},
         {.x = 0, .y = 1, .z = 0, .yaw = 3.0f, .pitch = 0.2f, .fov = 1.21f}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::optional<CameraPose> previous, current;
        // Starting with both slots empty, this call fills only current. The next one moves that
        // pose to previous and stores the row's pose, which completes the pair to blend.
        interpolate_camera(previous, current, a, 0.5f, true, true);
        const DrawnCamera drawn = interpolate_camera(previous, current, row.current, 0.5f, true, true);
        EXPECT_EQ(previous, a);
        EXPECT_EQ(current, row.current);
        // The factor is handed back unchanged in the jump rows too; there only the pose switches
        // to the current one, yaw included.
        EXPECT_EQ(drawn.t, 0.5f);
        EXPECT_FLOAT_EQ(drawn.camera.x, row.want.x);
        EXPECT_FLOAT_EQ(drawn.camera.y, row.want.y);
        EXPECT_FLOAT_EQ(drawn.camera.yaw, row.want.yaw);
        EXPECT_FLOAT_EQ(drawn.camera.pitch, row.want.pitch);
        EXPECT_FLOAT_EQ(drawn.camera.fov, row.want.fov);
    }
}

TEST(InterpolateCamera, DrawsTheLiveCameraWhenOffOrUntilTwoCaptures) {
    const CameraPose a{.x = 1}, b{.x = 2}, live{.x = 3};
    std::optional<CameraPose> previous, current;
    // The first frame captures even without a palette capture: no current yet.
    DrawnCamera drawn = interpolate_camera(previous, current, a, 0.25f, false, true);
    EXPECT_EQ(drawn.camera, a);
    EXPECT_EQ(drawn.t, 0.25f);
    EXPECT_FALSE(previous);
    // No capture this frame: the two stay, the drawn camera is their blend.
    drawn = interpolate_camera(previous, current, b, 0.25f, true, true);
    // The live pose at x = 3 isn't captured and must not show: the result is halfway between the
    // captured 1 and 2.
    drawn = interpolate_camera(previous, current, live, 0.5f, false, true);
    EXPECT_EQ(previous, a);
    EXPECT_EQ(current, b);
    EXPECT_EQ(drawn.camera.x, 1.5f);
    // Off: live, factor 1, whatever t is; the captures still move.
    drawn = interpolate_camera(previous, current, live, 0.5f, true, false);
    EXPECT_EQ(drawn.camera, live);
    EXPECT_EQ(drawn.t, 1.0f);
    EXPECT_EQ(previous, b);
    EXPECT_EQ(current, live);
}

TEST(CameraFrame, IsTheInverseOfTheView) {
    const CameraPose pose{.x = 3, .y = -2, .z = 7, .yaw = 0.7f, .pitch = -0.3f, .fov = 1};
    // The frame takes camera space to world space and acts first; the view brings it back, so the
    // product is the identity up to rounding.
    const Mat4 product = console_mat4_mul(camera_frame(pose), camera_view(pose));
    const Mat4 id = identity_row();
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j) EXPECT_NEAR(product[i][j], id[i][j], 2e-6) << i << j;
    // Forward is the frame's third axis, the position its translation.
    const Mat4 c = camera_frame(pose);
    EXPECT_EQ(c[2][0], pose.forward().x);
    EXPECT_EQ(c[2][1], pose.forward().y);
    EXPECT_EQ(c[1][2], pose.up().z);
    EXPECT_EQ(c[3][2], 7.0f);
}

// A row fixed in the camera's space (the held weapon) in both captures is
// drawn fixed in the drawn camera's space, however far the camera turned.
TEST(ReanchorViewRows, KeepsTheHeldWeaponFixedToTheDrawnCamera) {
    const CameraPose p{.x = 0, .y = 1.5f, .z = 0, .yaw = 0.2f, .pitch = 0.1f, .fov = 1};
    const CameraPose c{.x = 0.5f, .y = 1.5f, .z = 0.2f, .yaw = 0.9f, .pitch = -0.2f, .fov = 1};
    std::optional<CameraPose> previous = p, current = c;
    // The capture flag is off, so p and c stay as the pair. They are about 0.54 apart, well within
    // the jump limit, so d is a true blend.
    const CameraPose d = interpolate_camera(previous, current, c, 0.5f, false, true).camera;
    // The quaternion holds the sine and cosine of 15 degrees, a turn of 30 degrees about y.
    const Mat4 in_camera = at(rotation_row(0.0, 0.2588190, 0.0, 0.9659258), 0.3f, -0.2f, 0.8f);
    Mat4 scaled = in_camera;
    scaled[0][0] = 1.5f;  // no rotation: the row keeps its world blend
    const std::vector<Mat4> prev = {console_mat4_mul(in_camera, camera_frame(p)), console_mat4_mul(scaled, camera_frame(p)),
                                    at(identity_row(), 0, 0, 0)};
    const std::vector<Mat4> cur = {console_mat4_mul(in_camera, camera_frame(c)), console_mat4_mul(scaled, camera_frame(c)),
                                   at(identity_row(), 0, 0, 9)};
    std::vector<Mat4> blended = cur;
    const Mat4 marker = at(identity_row(), 42, 42, 42);
    // The marker stands in for an earlier world blend. It survives only if the row without a
    // rotation isn't written at all.
    blended[1] = marker;
    // Row 7 lies past the three matrices and must be ignored.
    const std::vector<std::uint64_t> rows = {0, 1, 2, 7};
    reanchor_view_rows(blended, prev, cur, 0.5f, p, c, d, rows);
    const Mat4 want = console_mat4_mul(in_camera, camera_frame(d));
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j) EXPECT_NEAR(blended[0][i][j], want[i][j], 2e-5) << i << j;
    EXPECT_EQ(blended[1], marker);
    EXPECT_EQ(blended[2], cur[2]);  // jumped 9 in camera space: the current world row
}

TEST(ReanchorCameraInstances, FollowsTheDrawnCameraAndLeavesHiddenRows) {
    const CameraPose p{.x = 0, .y = 0, .z = 0, .yaw = 0.0f, .pitch = 0.0f, .fov = 1};
    const CameraPose c{.x = 30, .y = 0, .z = 0, .yaw = 1.0f, .pitch = 0.0f, .fov = 1};
    // Written out by hand as the midpoint, because poses 30 apart count as a jump for
    // interpolate_camera.
    const CameraPose d{.x = 15, .y = 0, .z = 0, .yaw = 0.5f, .pitch = 0.0f, .fov = 1};
    const Mat4 in_camera = at(identity_row(), 0, 0, 2);
    // The second instance is parked far below in the previous capture only. Blending it halfway
    // would draw it near y = -5000 for a frame, so it has to keep its current row.
    const Mat4 hidden = at(identity_row(), 0, -10000, 0);
    const std::vector<Mat4> prev = {console_mat4_mul(in_camera, camera_frame(p)), hidden};
    const std::vector<Mat4> cur = {console_mat4_mul(in_camera, camera_frame(c)), console_mat4_mul(in_camera, camera_frame(c))};
    std::vector<Mat4> blended = cur;
    const std::vector<std::uint64_t> rows = {0, 1};
    reanchor_camera_instances(blended, prev, cur, 0.5f, p, c, d, rows);
    // No jump rule here: 30 apart in the world, the same place in camera space.
    const Mat4 want = console_mat4_mul(in_camera, camera_frame(d));
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j) EXPECT_NEAR(blended[0][i][j], want[i][j], 2e-5) << i << j;
    EXPECT_EQ(blended[1], cur[1]);
}

TEST(InterpolateTransforms, BlendsOnlyTheListedRows) {
    const std::vector<Mat4> prev = {at(identity_row(), 0, 0, 0), at(identity_row(), 0, 0, 0), at(identity_row(), 0, 0, 0)};
    const std::vector<Mat4> cur = {at(identity_row(), 2, 0, 0), at(identity_row(), 2, 0, 0), at(identity_row(), 2, 0, 0)};
    std::vector<Mat4> blended = cur;
    // Index 9 is past the end and must be skipped. Row 1 moved as well but is in neither list, so
    // it keeps its current x of 2, while rows 0 and 2 reach 0.25 * 2 = 0.5.
    const std::vector<std::uint32_t> changed = {0, 9};
    const std::vector<std::uint64_t> view = {2};
    interpolate_transforms(blended, prev, cur, changed, view, 0.25f);
    EXPECT_EQ(blended[0][3][0], 0.5f);
    EXPECT_EQ(blended[1][3][0], 2.0f);
    EXPECT_EQ(blended[2][3][0], 0.5f);
    // The range starts at row 1 and runs past the three rows, so it's cut to the two that exist;
    // halfway from 0 to 2 gives 1.
    const std::vector<Mat4> collected = collect_interpolated_matrices(1, 5, prev, cur, 0.5f);
    ASSERT_EQ(collected.size(), 2u);
    EXPECT_EQ(collected[0][3][0], 1.0f);
}

}  // namespace
}  // namespace gw::render
