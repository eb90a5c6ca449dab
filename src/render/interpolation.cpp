/*
 * Draws frames that fall between two captures by blending the camera and the palette rows with a
 * factor t, where 0 gives the previous capture and 1 the current one. interpolate_camera keeps the
 * pair of camera poses and picks the camera and t for the frame. interpolate_transforms writes the
 * world-space blend of the listed rows into blended; the two reanchor functions then overwrite
 * some rows with a blend made in camera space, so they need to run after it. blend_row holds the
 * rule for a single row.
 */
#include "render/interpolation.hpp"

#include <algorithm>
#include <cmath>

namespace gw::render {
namespace {

constexpr float PI = 3.1415927f;
constexpr float TWO_PI = 6.2831855f;

float el(const Mat4& m, int i) { return m[static_cast<std::size_t>(i / 4)][static_cast<std::size_t>(i % 4)]; }
float& el(Mat4& m, int i) { return m[static_cast<std::size_t>(i / 4)][static_cast<std::size_t>(i % 4)]; }

float distance(float dx, float dy, float dz) { return std::sqrt(dx * dx + dy * dy + dz * dz); }

float translation_distance(const Mat4& a, const Mat4& b) {
    return distance(b[3][0] - a[3][0], b[3][1] - a[3][1], b[3][2] - a[3][2]);
}

// Exact equality of all 16 elements; a NaN compares unequal, so such a row
// is always blended (and jumps only by its translation).
bool rows_equal(const Mat4& a, const Mat4& b) {
    for (int i = 0; i < 16; ++i)
        if (!(el(a, i) == el(b, i))) return false;
    return true;
}

Mat4 lerp_elements(const Mat4& a, const Mat4& b, float t) {
    Mat4 out;
    for (int i = 0; i < 16; ++i) el(out, i) = el(a, i) + (el(b, i) - el(a, i)) * t;
    return out;
}

// mul(row, frame) applies the row first, then the frame: the console's product.
Mat4 mul(const Mat4& a, const Mat4& b) { return console_mat4_mul(a, b); }

}  // namespace

DrawnCamera interpolate_camera(std::optional<CameraPose>& previous, std::optional<CameraPose>& current,
                               const CameraPose& live, float t, bool captured, bool on) {
    // The first call has no current pose, so it stores live even without captured and leaves
    // previous empty. The shift comes before the test of on, which keeps the pair up to date while
    // blending is off.
    if (captured || !current) {
        previous = current;
        current = live;
    }
    if (!on) return {live, 1.0f};
    if (!previous || !current) return {live, t};
    const CameraPose& p = *previous;
    const CameraPose& c = *current;
    // Only the camera skips its blend here: t goes back unchanged for the palette rows, which have
    // their own jump test. A move of exactly 4.0 is still blended.
    if (distance(c.x - p.x, c.y - p.y, c.z - p.z) > JUMP_DISTANCE || std::fabs(c.fov - p.fov) > FOV_JUMP)
        return {c, t};
    const float s = 1.0f - t;
    // From yaw 3.0 to -3.0 the raw difference is -6.0; adding one turn makes it about 0.283, so t
    // = 0.5 gives a yaw of about 3.14 and not 0, the opposite direction.
    float d = c.yaw - p.yaw;
    while (d > PI) d -= TWO_PI;
    while (d < -PI) d += TWO_PI;
    CameraPose out;
    out.x = s * p.x + t * c.x;
    out.y = s * p.y + t * c.y;
    out.z = s * p.z + t * c.z;
    out.yaw = p.yaw + t * d;
    out.pitch = p.pitch + t * (c.pitch - p.pitch);
    out.fov = p.fov + t * (c.fov - p.fov);
    return {out, t};
}

std::optional<Quat> transform_rotation(const Mat4& m) {
    const float m0 = el(m, 0), m1 = el(m, 1), m2 = el(m, 2);
    const float m4 = el(m, 4), m5 = el(m, 5), m6 = el(m, 6);
    const float m8 = el(m, 8), m9 = el(m, 9), m10 = el(m, 10);
    const auto unit = [](float a, float b, float c) { return std::fabs(std::sqrt(a * a + b * b + c * c) - 1.0f) <= 0.001f; };
    // A scaled row fails here, for example one of length 1.01, and so does a row with a NaN, whose
    // comparison is false.
    if (!unit(m0, m1, m2) || !unit(m4, m5, m6) || !unit(m8, m9, m10)) return std::nullopt;
    const auto square = [](float a0, float a1, float a2, float b0, float b1, float b2) {
        return std::fabs(a0 * b0 + a1 * b1 + a2 * b2) <= 0.001f;
    };
    if (!square(m0, m1, m2, m4, m5, m6) || !square(m0, m1, m2, m8, m9, m10) || !square(m4, m5, m6, m8, m9, m10))
        return std::nullopt;
    // Three unit rows at right angles have a determinant near 1 for a rotation and near -1 for a
    // mirror image, so the 0.5 limit tells them apart.
    const float det = m0 * (m5 * m10 - m6 * m9) + m1 * (m6 * m8 - m4 * m10) + m2 * (m4 * m9 - m5 * m8);
    // Also false for a NaN determinant.
    if (!(det >= 0.5f)) return std::nullopt;
    const float trace = m0 + m5 + m10;
    // The branches differ in which component comes from the root: it must not be near zero,
    // because the others are divided by s, four times that component. Identity has trace 3, giving
    // s = 4 and w = 1; a half turn about x has trace -1 and takes the next branch, giving s = 4
    // and x = 1.
    if (trace > 0.0f) {
        const float s = 2.0f * std::sqrt(trace + 1.0f);
        return Quat{(m6 - m9) / s, (m8 - m2) / s, (m1 - m4) / s, s / 4.0f};
    }
    if (m0 > m5 && m0 > m10) {
        const float s = 2.0f * std::sqrt(1.0f + m0 - m5 - m10);
        return Quat{s / 4.0f, (m1 + m4) / s, (m2 + m8) / s, (m6 - m9) / s};
    }
    if (m5 > m10) {
        const float s = 2.0f * std::sqrt(1.0f + m5 - m0 - m10);
        return Quat{(m1 + m4) / s, s / 4.0f, (m6 + m9) / s, (m8 - m2) / s};
    }
    const float s = 2.0f * std::sqrt(1.0f + m10 - m0 - m5);
    return Quat{(m2 + m8) / s, (m6 + m9) / s, s / 4.0f, (m1 - m4) / s};
}

Mat4 blend_transform(const Mat4& a, const Mat4& b, float t) {
    const std::optional<Quat> qa = transform_rotation(a);
    const std::optional<Quat> qb = transform_rotation(b);
    if (!qa || !qb) return lerp_elements(a, b, t);
    const Quat q = quat_slerp(*qa, *qb, t);
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    Mat4 out = lerp_elements(a, b, t);  // elements 12-15
    // These rows replace the blended ones, which leaves 0 in elements 3, 7 and 11; only row 3
    // survives from the element blend.
    out[0] = {1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + z * w), 2.0f * (x * z - y * w), 0.0f};
    out[1] = {2.0f * (x * y - z * w), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + x * w), 0.0f};
    out[2] = {2.0f * (x * z + y * w), 2.0f * (y * z - x * w), 1.0f - 2.0f * (x * x + y * y), 0.0f};
    return out;
}

Mat4 blend_row(const Mat4& previous, const Mat4& current, float t) {
    if (rows_equal(previous, current)) return current;
    if (translation_distance(previous, current) > JUMP_DISTANCE) return current;
    return blend_transform(previous, current, t);
}

void interpolate_transforms(std::span<Mat4> blended, std::span<const Mat4> previous, std::span<const Mat4> current,
                            std::span<const std::uint32_t> changed_rows, std::span<const std::uint64_t> view_rows,
                            float t) {
    const std::size_t n = std::min({blended.size(), previous.size(), current.size()});
    for (const std::uint32_t i : changed_rows)
        if (i < n) blended[i] = blend_row(previous[i], current[i], t);
    for (const std::uint64_t i : view_rows)
        if (i < n) blended[i] = blend_row(previous[i], current[i], t);
}

void reanchor_view_rows(std::span<Mat4> blended, std::span<const Mat4> previous, std::span<const Mat4> current,
                        float t, const CameraPose& previous_camera, const CameraPose& current_camera,
                        const CameraPose& drawn_camera, std::span<const std::uint64_t> view_rows) {
    const Mat4 vp = camera_view(previous_camera), vc = camera_view(current_camera);
    const Mat4 cd = camera_frame(drawn_camera);
    const std::size_t n = std::min({blended.size(), previous.size(), current.size()});
    for (const std::uint64_t i : view_rows) {
        if (i >= n) continue;
        const Mat4 q = mul(previous[i], vp), r = mul(current[i], vc);
        // The jump is measured in camera space: if camera and weapon move 10 units together, q and
        // r have the same translation and the row is still blended.
        if (translation_distance(q, r) > JUMP_DISTANCE) {
            blended[i] = current[i];
            continue;
        }
        // Without a rotation in either camera space the row keeps its
        // world-space blend.
        if (!transform_rotation(q) || !transform_rotation(r)) continue;
        blended[i] = mul(blend_transform(q, r, t), cd);
    }
}

void reanchor_camera_instances(std::span<Mat4> blended, std::span<const Mat4> previous,
                               std::span<const Mat4> current, float t, const CameraPose& previous_camera,
                               const CameraPose& current_camera, const CameraPose& drawn_camera,
                               std::span<const std::uint64_t> instance_rows) {
    const Mat4 vp = camera_view(previous_camera), vc = camera_view(current_camera);
    const Mat4 cd = camera_frame(drawn_camera);
    const std::size_t n = std::min({blended.size(), previous.size(), current.size()});
    for (const std::uint64_t i : instance_rows) {
        if (i >= n) continue;
        // Blending a row parked at -10000 with one at height 0 would give -5000 at t = 0.5, which
        // no longer counts as hidden. The negated form also skips a NaN height.
        if (!(previous[i][3][1] > HIDDEN_ROW_Y) || !(current[i][3][1] > HIDDEN_ROW_Y)) continue;
        const Mat4 q = mul(previous[i], vp), r = mul(current[i], vc);
        blended[i] = mul(lerp_elements(q, r, t), cd);
    }
}

std::vector<Mat4> collect_interpolated_matrices(std::uint64_t first, std::uint64_t last,
                                                std::span<const Mat4> previous, std::span<const Mat4> current,
                                                float t) {
    std::vector<Mat4> out;
    const std::uint64_t end = std::min<std::uint64_t>({last, previous.size(), current.size()});
    // The subtraction is unsigned, so it is made only for a non-empty range. With last past the
    // tables the result is shorter than last - first.
    if (first < end) out.reserve(end - first);
    for (std::uint64_t i = first; i < end; ++i) out.push_back(blend_row(previous[i], current[i], t));
    return out;
}

}  // namespace gw::render
