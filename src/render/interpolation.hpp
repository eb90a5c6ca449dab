// Drawing between ticks: the camera and the skin palette's rows of the last
// two captures, blended by the tick clock's fraction. Anything that moved more
// than 4.0 between the captures is drawn where it is now; rows of the held
// weapon and camera-space instances are blended in the camera's frame so they
// stay fixed to the drawn camera.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/console_math.hpp"
#include "render/camera.hpp"

namespace gw::render {

// Moving more than this between two captures is a jump, drawn without blending.
inline constexpr float JUMP_DISTANCE = 4.0f;
inline constexpr float FOV_JUMP = 0.2f;
// A row at or below this height is a hidden row of the palette.
inline constexpr float HIDDEN_ROW_Y = -9999.0f;

struct DrawnCamera {
    CameraPose camera;
    float t = 0.0f;  // the factor the palette is blended with
};

// A capture (`captured`, or no current camera yet) moves current to previous
// and takes `live` as current; then the drawn camera: live when off (factor
// 1.0) or until two captures exist, the current one across a jump, else the
// blend (the yaw the short way round, not wrapped back into a range).
DrawnCamera interpolate_camera(std::optional<CameraPose>& previous, std::optional<CameraPose>& current,
                               const CameraPose& live, float t, bool captured, bool on);

// The rotation of the upper 3x3 block when it is one (unit columns at right
// angles, determinant at least 0.5), by the trace method and not normalised.
std::optional<Quat> transform_rotation(const Mat4& m);

// Rotations slerped and translation blended when both have one; otherwise
// every element blended.
Mat4 blend_transform(const Mat4& a, const Mat4& b, float t);

// One palette row: equal rows (every element, a NaN never equal) and rows
// whose translation jumped give the current row, all others the blend.
Mat4 blend_row(const Mat4& previous, const Mat4& current, float t);

// The row rule over the changed rows, then over the view rows.
void interpolate_transforms(std::span<Mat4> blended, std::span<const Mat4> previous, std::span<const Mat4> current,
                            std::span<const std::uint32_t> changed_rows, std::span<const std::uint64_t> view_rows,
                            float t);

// The held weapon's rows, blended in the two captures' camera spaces and put
// back in the drawn camera's frame.
void reanchor_view_rows(std::span<Mat4> blended, std::span<const Mat4> previous, std::span<const Mat4> current,
                        float t, const CameraPose& previous_camera, const CameraPose& current_camera,
                        const CameraPose& drawn_camera, std::span<const std::uint64_t> view_rows);

// Camera-space instances, blended element by element in camera space; rows
// hidden in either capture are left alone.
void reanchor_camera_instances(std::span<Mat4> blended, std::span<const Mat4> previous,
                               std::span<const Mat4> current, float t, const CameraPose& previous_camera,
                               const CameraPose& current_camera, const CameraPose& drawn_camera,
                               std::span<const std::uint64_t> instance_rows);

// One matrix per index of [first, last) through the row rule: the blended
// rows of an index range, for the frame render.
std::vector<Mat4> collect_interpolated_matrices(std::uint64_t first, std::uint64_t last,
                                                std::span<const Mat4> previous, std::span<const Mat4> current,
                                                float t);

}  // namespace gw::render
