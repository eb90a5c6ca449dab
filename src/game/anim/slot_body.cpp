#include "game/anim/slot_body.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/host_libm.hpp"
#include "game/anim/anim_set.hpp"
#include "game/anim/bone_parents.hpp"
#include "game/anim/distance_curve.hpp"

namespace gw::anim {
namespace {

// The walk is timed along z alone, and over every frame: a walk cycle's last
// frame is a step of its own.
constexpr std::uint32_t WALK_AXIS_Z = 0x4;
constexpr std::uint8_t EVERY_FRAME = 1;
// A cycle shorter than this is taken as this long, so the phase's remainder is
// always defined.
constexpr float MIN_CYCLE = 0.001f;
// Lengths at or below this count as no direction at all.
constexpr float DEGENERATE = 0.000001f;

constexpr float HUMAN_PITCH_MIN = float_from_bits(0xBFC90FDBu);  // -1.5707964
constexpr float HUMAN_PITCH_MAX = float_from_bits(0x3FA2A974u);  // 1.2707963
constexpr float BOT_LIMIT = float_from_bits(0x3F666666u);        // 0.9

constexpr std::uint8_t PARENT_BITS = 0x7F;
constexpr std::size_t SPINE_BONE = 2;

// Frame counts below 3 count as 2 in the walk-to-run frame mapping, so it
// never divides by zero or less.
float mapped_frames(std::uint16_t frames) { return frames < 3 ? 2.0f : static_cast<float>(frames); }

// The clamp written as comparisons that a NaN fails, so it passes through.
float clamp_to(float v, float lo, float hi) {
    if (v < lo) v = lo;
    if (v > hi) v = hi;
    return v;
}

Vec3 sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 scaled(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
Vec3 divided(Vec3 a, float s) { return {a.x / s, a.y / s, a.z / s}; }
float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float length(Vec3 a) { return std::sqrt(dot(a, a)); }
Vec3 translation(const Mat4& m) { return {m[3][0], m[3][1], m[3][2]}; }

// True when `bone` is `ancestor` or hangs below it. A parent list that loops
// or names a bone past its end would otherwise never end the walk: it stops
// after one step per listed bone, and a parent past the list ends it.
bool hangs_below(std::size_t bone, std::size_t ancestor, std::span<const std::uint8_t> parents) {
    for (std::size_t step = 0; step < parents.size(); ++step) {
        if (bone == ancestor) return true;
        if (bone >= parents.size()) return false;
        const std::uint8_t parent = parents[bone] & PARENT_BITS;
        if (parent == NO_PARENT) return false;
        bone = parent;
    }
    return false;
}

std::optional<ChannelList> walk_pose(const world::SequenceTables& scripts, const world::AnimationTable& seqs,
                                     const Skeleton& skeleton, const CharacterSkin& skin, std::uint32_t walk,
                                     std::uint32_t run, float run_weight, float phase) {
    const auto walk_script = scripts.find(walk);
    if (walk_script == scripts.end()) return std::nullopt;
    const std::vector<SequenceRecord>& steps = walk_script->second.records;
    const auto step = std::find_if(steps.begin(), steps.end(), [](const SequenceRecord& r) { return r.kind == 0; });
    // A step without its three values names no sequence.
    if (step == steps.end() || step->values.size() < 3) return std::nullopt;
    const auto sequence = seqs.find(SEQUENCE_ID_BASE | step->values[2]);
    if (sequence == seqs.end()) return std::nullopt;
    const std::optional<DistanceCurve> curve = root_distance_curve(sequence->second, WALK_AXIS_Z, EVERY_FRAME);
    if (!curve) return std::nullopt;

    const float cycle = std::fmax(curve->total, MIN_CYCLE);
    float distance = std::fmod(phase, cycle);
    if (distance < 0.0f) distance += cycle;
    const float walk_frame = std::fmax(curve_frame_at(*curve, distance, 0.0f, true), 1.0f);
    std::optional<ChannelList> out = sample_script(scripts, seqs, skeleton, skin, walk, walk_frame);
    if (!out) return std::nullopt;

    const auto run_script = scripts.find(run);
    if (run == walk || run_script == scripts.end()) return out;
    // The run plays at the same fraction of its frames as the walk, each step
    // rounded in this order.
    float a = walk_frame + -1.0f;
    const float b = mapped_frames(walk_script->second.value) + -1.0f;
    a = a / b;
    const float c = mapped_frames(run_script->second.value) + -1.0f;
    const float run_frame = c * a + 1.0f;
    const std::optional<ChannelList> ran = sample_script(scripts, seqs, skeleton, skin, run, run_frame);
    if (ran) blend_channels(*out, *ran, world::clamp_unit(run_weight));
    return out;
}

}  // namespace

std::optional<ChannelList> body_layers_pose(const world::SequenceTables& scripts, const world::AnimationTable& seqs,
                                            const script::BodyAnimLayers& body, const Skeleton& skeleton,
                                            const CharacterSkin& skin) {
    if (body.layers.empty()) return std::nullopt;
    const std::vector<float> weights = script::BodyAnimLayers::blend_weights(body.layers);
    ChannelList out;
    for (std::size_t i = 0; i < body.layers.size(); ++i) {
        const script::AnimLayer& layer = body.layers[i];
        std::optional<ChannelList> sample =
            layer.kind == LAYER_WALK
                ? walk_pose(scripts, seqs, skeleton, skin, layer.anim, layer.anim2, layer.move_weight, body.move_phase)
                : sample_script(scripts, seqs, skeleton, skin, layer.anim, layer.time);
        if (!sample) return std::nullopt;
        if (out.empty())
            out = std::move(*sample);
        else
            blend_channels(out, *sample, world::clamp_unit(weights[i]));
    }
    return out;
}

std::optional<AimAngles> aim_spine(std::span<Mat4> pose, std::span<const std::uint8_t> parents,
                                   const std::optional<AimHand>& hand, float yaw, float pitch, bool bot) {
    const std::size_t m = pose.size();
    if (m <= SPINE_BONE || !hand || hand->bone < 0 || static_cast<std::size_t>(hand->bone) >= m) return std::nullopt;
    if (parents.size() <= SPINE_BONE) return std::nullopt;
    const std::size_t k = parents[SPINE_BONE] & PARENT_BITS;
    // A parent past the pose has no matrix to measure the spine from.
    if (k == NO_PARENT || k >= m) return std::nullopt;

    const Vec3 pivot = translation(pose[SPINE_BONE]);
    const Vec3 spine = sub(pivot, translation(pose[k]));
    const float f = length(spine);
    // Written so that a NaN length counts as degenerate too.
    if (!(f > DEGENERATE)) return std::nullopt;
    const Mat4 held = console_mat4_mul(hand->matrix, pose[static_cast<std::size_t>(hand->bone)]);
    const Vec3 g{held[0][0], held[0][1], held[0][2]};
    const float t = length(g);
    if (!(t > DEGENERATE)) return std::nullopt;

    const Vec3 s = divided(spine, f);
    const Vec3 h = divided({-g.x, -g.y, -g.z}, t);  // the weapon points along its first row's back
    Vec3 across = cross(s, h);
    const float across_length = length(across);
    if (!(across_length > DEGENERATE)) return std::nullopt;
    across = divided(across, across_length);

    const float sin_yaw = host_sinf(yaw), cos_yaw = host_cosf(yaw);
    const float sin_pitch = host_sinf(pitch), cos_pitch = host_cosf(pitch);
    const Vec3 target{sin_yaw * cos_pitch, sin_pitch, cos_yaw * cos_pitch};

    AimAngles angles;
    if (bot) {
        angles.pitch = clamp_to(signed_angle_about(across, h, target), -BOT_LIMIT, BOT_LIMIT);
        angles.twist = clamp_to(signed_angle_about(s, h, target), -BOT_LIMIT, BOT_LIMIT);
    } else {
        angles.pitch = clamp_to(signed_angle_about(across, h, target), HUMAN_PITCH_MIN, HUMAN_PITCH_MAX);
    }
    const Mat4 turn = console_mat4_mul(axis_angle_matrix(across, angles.pitch), axis_angle_matrix(s, angles.twist));

    for (std::size_t j = 0; j < m; ++j) {
        if (!hangs_below(j, SPINE_BONE, parents)) continue;
        Mat4 about = pose[j];
        about[3][0] = about[3][0] - pivot.x;
        about[3][1] = about[3][1] - pivot.y;
        about[3][2] = about[3][2] - pivot.z;
        Mat4 turned = console_mat4_mul(about, turn);
        turned[3][0] = turned[3][0] + pivot.x;
        turned[3][1] = turned[3][1] + pivot.y;
        turned[3][2] = turned[3][2] + pivot.z;
        pose[j] = turned;
    }
    return angles;
}

float signed_angle_about(Vec3 n, Vec3 a, Vec3 b) {
    const Vec3 a_flat = sub(a, scaled(n, dot(a, n)));
    const Vec3 b_flat = sub(b, scaled(n, dot(b, n)));
    return host_atan2f(dot(n, cross(a_flat, b_flat)), dot(a_flat, b_flat));
}

Mat4 axis_angle_matrix(Vec3 axis, float angle) {
    const float c = host_cosf(angle), s = host_sinf(angle);
    const float d = 1.0f - c;
    const float x = axis.x, y = axis.y, z = axis.z;
    return {{
        {x * x * d + c, x * y * d + s * z, x * z * d - s * y, 0.0f},
        {x * y * d - s * z, y * y * d + c, y * z * d + s * x, 0.0f},
        {x * z * d + s * y, y * z * d - s * x, z * z * d + c, 0.0f},
        {0.0f, 0.0f, 0.0f, 1.0f},
    }};
}

std::optional<script::ClipInfo> script_length_lookup(const world::SequenceTables& scripts, std::uint32_t script) {
    const auto found = scripts.find(script);
    if (found == scripts.end()) return std::nullopt;
    return script::ClipInfo{found->second.value, found->second.flag};
}

}  // namespace gw::anim
