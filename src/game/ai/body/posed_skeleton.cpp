/*
 * Turns a guard's animation record into bone matrices and answers geometric questions from them.
 * The chain is: channels are sampled and blended, the root translation is taken out, the matrices
 * are built, the torso and then the head are twisted, and the placement matrix carries the result
 * into the world. Matrices act on row vectors with the translation in row 3, so the left factor of
 * a product applies first. A missing skin, skeleton or base sample travels up the chain as an
 * empty answer. The guard is only read, so a query can run at any time without changing a later
 * one.
 */
#include "game/ai/body/posed_skeleton.hpp"

#include <algorithm>
#include <cmath>

#include "core/host_libm.hpp"
#include "formats/model/character.hpp"
#include "game/ai/body/vec3_ops.hpp"
#include "game/ai/cover.hpp"
#include "game/anim/anim_layers.hpp"

namespace gw::ai {
namespace {

// A bone map byte keeps the parent in its low seven bits, so the top bit must be masked off before
// the compare: 0x7F and 0xFF both mean no parent.
constexpr std::uint8_t PARENT_MASK = 0x7F, NO_PARENT = 0x7F;
constexpr std::size_t SPINE = 2, HEAD = 5;
// CAPSULE_BONES is one past FOOT, the highest index corpse_capsule reads, so its size test covers
// the head and hip bones too.
constexpr std::size_t HIP_LEFT = 51, FOOT = 55, CAPSULE_BONES = 56;
constexpr float TWIST_THRESHOLD = 0.0001f;
constexpr float HEAD_AXIS_FLOOR = 0.000001f;
constexpr float LOOK_FLOOR = 0.000000001f;
constexpr float LOOK_REACH_SQUARED = 0.25f;
constexpr float CAPSULE_END = 0.4f;
constexpr float CAPSULE_FLOOR = 0.0001f;
// 2.1 squared in single precision.
constexpr float SEGMENT_REACH_SQUARED = float_from_bits(0x408D1EB7u);  // 4.4099994
constexpr float LOW_SPHERE_LIFT = 0.3f;
constexpr float LOW_SPHERE_RADIUS_SQUARED = 0.09f;
constexpr float LOW_SPHERE_LENGTH_FLOOR = 1e-9f;

Vec3 translation(const Mat4& m) { return {m[3][0], m[3][1], m[3][2]}; }
Vec3 row(const Mat4& m, std::size_t r) { return {m[r][0], m[r][1], m[r][2]}; }
Vec3 plus(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 scaled(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
Vec3 divided(Vec3 a, float s) { return {a.x / s, a.y / s, a.z / s}; }
float length(Vec3 a) { return std::sqrt(dot(a, a)); }
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// Whether `bone` is `top` or hangs below it. The walk takes at most one step
// per bone, so a parent list that loops ends it, and so does a parent past
// the list.
bool hangs_from(std::span<const std::uint8_t> bone_map, std::size_t bone, std::size_t top) {
    // With parents 4 to 3 and 3 to 2, bone 4 reaches top 2 on the third test and answers true. A
    // bone beyond the map answers false, which leaves its matrix unturned in twist_torso.
    std::size_t b = bone;
    for (std::size_t steps = 0; steps <= bone_map.size(); ++steps) {
        if (b == top) return true;
        if (b >= bone_map.size()) return false;
        const std::uint8_t parent = bone_map[b] & PARENT_MASK;
        if (parent == NO_PARENT) return false;
        b = parent;
    }
    return false;
}

// The quaternion of a turn by twice `half` about a unit axis, in the console's products.
Quat axis_turn(Vec3 axis, float half) {
    const SineCosine sc = console_sin_cos(half);
    return {rtz_mul(axis.x, sc.sin), rtz_mul(axis.y, sc.sin), rtz_mul(axis.z, sc.sin), sc.cos};
}

// The upper body (bone 2 and every bone below it) turned about bone 2 by the
// torso yaw and pitched by the torso pitch. The pitch axis follows the body's
// heading plus the yaw although the turn is made in model space: a pitched
// torso's pose depends on the heading, as the game's does.
void twist_torso(std::vector<Mat4>& bones, std::span<const std::uint8_t> bone_map, float heading, float yaw,
                 float pitch) {
    // The pivot is copied before the loop because the loop rewrites bone 2 itself; reading it
    // afresh would rely on the rewritten matrix for the later bones.
    const Vec3 pivot = translation(bones[SPINE]);
    const SineCosine y = console_sin_cos(yaw);
    const Mat4 turn{{{y.cos, 0.0f, flip_sign(y.sin), 0.0f},
                     {0.0f, 1.0f, 0.0f, 0.0f},
                     {y.sin, 0.0f, y.cos, 0.0f},
                     {0.0f, 0.0f, 0.0f, 1.0f}}};
    const SineCosine h = console_sin_cos(console_add(heading, yaw));
    const SineCosine p = console_sin_cos(rtz_mul(pitch, 0.5f));
    // The pitch axis is horizontal and square to the heading plus yaw: at a sum of 0 it is the x
    // axis. The quaternion takes half the pitch, hence the 0.5 above.
    const Quat q{rtz_mul(h.cos, p.sin), rtz_mul(0.0f, p.sin), rtz_mul(flip_sign(h.sin), p.sin), p.cos};
    const Mat4 t = console_mat4_mul(turn, rotation_from_quaternion(q));
    for (std::size_t b = 0; b < bones.size(); ++b) {
        if (!hangs_from(bone_map, b, SPINE)) continue;
        Mat4 m = bones[b];
        // The pivot is moved to the origin, the turn is applied, and the pivot is moved back, so
        // bone 2 keeps its place and the bones below it swing around it.
        m[3] = {m[3][0] - pivot.x, m[3][1] - pivot.y, m[3][2] - pivot.z, m[3][3]};
        m = console_mat4_mul(m, t);
        m[3] = {m[3][0] + pivot.x, m[3][1] + pivot.y, m[3][2] + pivot.z, m[3][3]};
        bones[b] = m;
    }
}

// The head (bone 5 alone) nodded about its side axis and turned about the
// neck's direction from bone 2; its position stays.
void twist_head(std::vector<Mat4>& bones, float yaw, float pitch) {
    const Vec3 d = minus(translation(bones[HEAD]), translation(bones[SPINE]));
    const float dl = length(d);
    // With the head on top of bone 2, or facing along the neck, there is no axis to turn about.
    // The head then stays as it was instead of being divided by a length near zero.
    if (dl <= HEAD_AXIS_FLOOR) return;
    const Vec3 a = cross(d, row(bones[HEAD], 2));
    const float al = length(a);
    if (al <= HEAD_AXIS_FLOOR) return;
    // axis_turn takes half angles, so both factors are 0.5. The minus sign makes a positive pitch
    // turn the opposite way about the side axis, and head_look_angles flips its result to match.
    const Mat4 nod = rotation_from_quaternion(axis_turn(divided(a, al), rtz_mul(-0.5f, pitch)));
    const Mat4 turn = rotation_from_quaternion(axis_turn(divided(d, dl), rtz_mul(0.5f, yaw)));
    Mat4 r = bones[HEAD];
    // The position is cleared so that the products turn the head in place. Only the three axis
    // rows are copied back, which leaves row 3 of the bone untouched.
    r[3] = {0.0f, 0.0f, 0.0f, 1.0f};
    const Mat4 out = console_mat4_mul(console_mat4_mul(r, nod), turn);
    for (std::size_t k = 0; k < 3; ++k) bones[HEAD][k] = out[k];
}

// The pointer looks into the asset map and owns nothing; it is null when the map has no entry for
// the guard's character.
const CharacterSkin* find_skin(const objects::Drone& guard, const anim::PoseAssets& assets) {
    const auto it = assets.skins.find(guard.character_id);
    return it == assets.skins.end() ? nullptr : &it->second;
}

// A root height of 0.9 gives 0.88, and 0.1 gives the least value of 0.2. Both the standing height
// and the corpse radius go through here.
float above_floor(float root_height) { return std::max(root_height - 0.02f, 0.2f); }

// Adding x and z before y can differ from dot() in the last bits, so the two are not
// interchangeable where a result sits right at a limit.
float squared_horizontal_first(Vec3 a, Vec3 b) { return (a.x * b.x + a.z * b.z) + a.y * b.y; }

// The fraction of the segment start + t·d nearest to p, within [0, 1]; 0 when
// the segment's squared length `l` is at most `floor`.
float nearest_fraction(Vec3 start, Vec3 d, float l, Vec3 p, float floor) {
    // The early return also keeps a segment of zero length out of the division; its start then
    // stands for the nearest point.
    if (l <= floor) return 0.0f;
    return std::clamp(squared_horizontal_first(minus(p, start), d) / l, 0.0f, 1.0f);
}

}  // namespace

std::optional<anim::LayerSample> sample_anim_layer(const objects::BlendLayer& layer, const anim::PoseAssets& assets,
                                                   const Skeleton& skeleton, const anim::Sampler& sampler) {
    std::optional<anim::ChannelList> s =
        anim::build_anim_set(assets.scripts, assets.seqs, skeleton, layer.sequence, layer.time, sampler);
    if (!s) return std::nullopt;
    // Only the front channel, the root, is turned; the other channels follow it once the matrices
    // are built.
    if (layer.turn != 0.0f && !s->empty()) s->front().rotation = quat_apply_yaw(s->front().rotation, layer.turn);
    // With 3 of 12 left the layer weighs 0.25. A fade length of 0 gives weight 0 and avoids the
    // division.
    const float weight = layer.fade_length > 0.0f ? world::clamp_unit(layer.fade_left / layer.fade_length) : 0.0f;
    return anim::LayerSample{std::move(*s), weight};
}

std::optional<anim::ChannelList> sample_guard_channels(const objects::Drone& guard, const anim::PoseAssets& assets,
                                                       anim::SampleCache* cache) {
    const CharacterSkin* skin = find_skin(guard, assets);
    if (skin == nullptr) return std::nullopt;
    const auto skeleton = assets.skeletons.find(skin->skeleton);
    if (skeleton == assets.skeletons.end()) return std::nullopt;
    if (guard.anim_present != 1) return std::nullopt;
    const anim::Sampler sampler = cache != nullptr ? anim::cached_sampler(*cache, skeleton->second, *skin)
                                                   : anim::direct_sampler(skeleton->second, *skin);
    // The base is sampled at anim_frame + 1, while a layer uses its own time as it stands. Unlike
    // a layer, a base that cannot be sampled ends the whole pose.
    std::optional<anim::ChannelList> base = anim::build_anim_set(assets.scripts, assets.seqs, skeleton->second,
                                                                 guard.anim_resource, guard.anim_frame + 1.0f, sampler);
    if (!base) return std::nullopt;
    std::vector<anim::LayerSample> layers;
    // A layer that yields no sample is skipped, and the rest keep their order for the blend.
    for (const objects::BlendLayer& l : guard.blend_layers)
        if (std::optional<anim::LayerSample> s = sample_anim_layer(l, assets, skeleton->second, sampler))
            layers.push_back(std::move(*s));
    return anim::blend_layers(std::move(*base), layers);
}

std::optional<PosedSkeleton> pose_bones(const objects::Drone& guard, const anim::PoseAssets& assets, bool head_twist,
                                        anim::SampleCache* cache) {
    const CharacterSkin* skin = find_skin(guard, assets);
    if (skin == nullptr) return std::nullopt;
    std::optional<anim::ChannelList> channels = sample_guard_channels(guard, assets, cache);
    if (!channels) return std::nullopt;
    PosedSkeleton out;
    if (!channels->empty()) {
        // The height must be saved before the translation is cleared. The matrices are then built
        // at the origin, and model_height brings the height back at placement; the root's sideways
        // travel is dropped.
        out.root_height = channels->front().translation.y;
        channels->front().translation = {};
    }
    FormatResult<std::vector<Mat4>> bones = pose_matrices(*channels, *skin);
    if (!bones) return std::nullopt;
    out.bones = std::move(*bones);
    const std::size_t n = out.bones.size();
    // The torso goes first, because twist_head takes the neck direction from the bones as the
    // torso twist left them. The size tests guard the fixed indices 2 and 5.
    if ((std::fabs(guard.twist) > TWIST_THRESHOLD || std::fabs(guard.aim_pitch) > TWIST_THRESHOLD) && n > SPINE)
        twist_torso(out.bones, skin->bone_map, guard.facing, guard.twist, guard.aim_pitch);
    if (head_twist && (std::fabs(guard.head_yaw) > TWIST_THRESHOLD || std::fabs(guard.head_pitch) > TWIST_THRESHOLD) &&
        n > HEAD)
        twist_head(out.bones, guard.head_yaw, guard.head_pitch);
    return out;
}

float model_height(const objects::Drone& guard, float root_height) {
    if (guard.height_baked != 0) return guard.pos.y;
    // With pos.y 5 and a root height of 0.9 the model stands at 4 + 0.88 = 4.88; with 0.1 it
    // stands at 4.2. A root height of exactly 0 gives 5, the guard's own height.
    return (guard.pos.y - 1.0f) + (root_height == 0.0f ? 1.0f : above_floor(root_height));
}

Mat4 placement_matrix(const objects::Drone& guard, float root_height) {
    return rotation_from_angles({0.0f, guard.facing, 0.0f}, {guard.pos.x, model_height(guard, root_height), guard.pos.z});
}

std::optional<std::vector<Mat4>> world_bones(const objects::Drone& guard, const anim::PoseAssets& assets) {
    std::optional<PosedSkeleton> posed = pose(guard, assets);
    if (!posed) return std::nullopt;
    const Mat4 w = placement_matrix(guard, posed->root_height);
    // The placement is the right factor, so each bone is posed in model space first and carried
    // into the world after that.
    for (Mat4& b : posed->bones) b = console_mat4_mul(b, w);
    return std::move(posed->bones);
}

std::optional<Mat4> attachment_matrix(const objects::Drone& guard, const anim::PoseAssets& assets,
                                      std::uint8_t index) {
    const CharacterSkin* skin = find_skin(guard, assets);
    if (skin == nullptr) return std::nullopt;
    const std::vector<AttachPoint> points = attach_points(*skin);
    // The index is widened before the addition, so 255 asks for kind 256 and does not wrap to 0.
    const std::uint32_t kind = std::uint32_t{index} + 1;
    const auto point =
        std::ranges::find_if(points, [kind](const AttachPoint& p) { return p.kind == kind && p.bone >= 0; });
    if (point == points.end()) return std::nullopt;
    const std::optional<std::vector<Mat4>> bones = world_bones(guard, assets);
    if (!bones) return std::nullopt;
    const auto bone = static_cast<std::size_t>(point->bone);
    if (bone >= bones->size()) return std::nullopt;
    // The point's own rotation and offset apply first, within the bone's frame; the bone's world
    // matrix then places them.
    return console_mat4_mul(quat_to_matrix(point->rotation, point->offset), (*bones)[bone]);
}

std::optional<Capsule> corpse_capsule(const objects::Drone& guard, const anim::PoseAssets& assets) {
    if (guard.dead == 0) return std::nullopt;
    const std::optional<PosedSkeleton> posed = pose(guard, assets);
    if (!posed || posed->bones.size() < CAPSULE_BONES) return std::nullopt;
    const Mat4 w = placement_matrix(guard, posed->root_height);
    const auto placed = [&](std::size_t b) { return translation(console_mat4_mul(posed->bones[b], w)); };
    const Vec3 head = placed(HEAD), hip = placed(HIP_LEFT), foot = placed(FOOT);
    const Vec3 v = minus(head, foot);
    const float vl = length(v);
    if (vl < CAPSULE_FLOOR) return std::nullopt;
    const Vec3 u = divided(v, vl);
    // u points from foot to head. The ends lie on a line through the guard's placed position, not
    // through the bones, which supply only the direction and the lengths. With head and foot 1.6
    // apart and a nearer hip, m is 0.8, so the ends sit 0.4 toward the head and 0.4 toward the
    // feet.
    const float half = vl * 0.5f;
    const float l = length(minus(head, hip)) * 0.5f;
    const float m = std::isnan(l) ? half : std::max(half, l);
    const Vec3 base{guard.pos.x, model_height(guard, posed->root_height), guard.pos.z};
    // The radius stays between 0.2 and 0.4: a root height of 0.32 gives 0.3, and one of 0.9 is
    // held at 0.4.
    const float r =
        posed->root_height == 0.0f ? CAPSULE_END : std::min(above_floor(posed->root_height), CAPSULE_END);
    return Capsule{plus(base, scaled(u, CAPSULE_END)), plus(base, scaled(u, CAPSULE_END - m)), r};
}

std::optional<std::pair<float, float>> head_look_angles(const objects::Drone& guard, const anim::PoseAssets& assets,
                                                        Vec3 target) {
    // The head twist is off so that the angles are measured from the untwisted head; otherwise the
    // current head angles would feed into the new ones.
    const std::optional<PosedSkeleton> posed = pose_bones(guard, assets, false);
    if (!posed || posed->bones.size() <= HEAD) return std::nullopt;
    const Vec3 spine = translation(posed->bones[SPINE]), head = translation(posed->bones[HEAD]);
    const Vec3 forward = row(posed->bones[HEAD], 2);
    const Vec3 neck = minus(head, spine);
    const float neck_length = length(neck);
    if (neck_length < HEAD_AXIS_FLOOR) return std::nullopt;
    const Vec3 n = divided(neck, neck_length);
    const Vec3 side = cross(n, forward);
    const float side_length = length(side);
    if (side_length < HEAD_AXIS_FLOOR) return std::nullopt;
    const float forward_length = length(forward);
    if (forward_length < LOOK_FLOOR) return std::nullopt;
    const Vec3 f = divided(forward, forward_length);

    // The target in model space, from the head. The heading's sine and cosine
    // are the host library's here, not the console's.
    const Vec3 d = minus(target, {guard.pos.x, model_height(guard, posed->root_height), guard.pos.z});
    const float s = host_sinf(guard.facing), c = host_cosf(guard.facing);
    // The heading is undone here: at a facing of a quarter turn, a target one unit along world x
    // lands one unit along model z, which is straight ahead.
    const Vec3 look = minus({d.x * c - d.z * s, d.y, d.x * s + d.z * c}, head);

    float yaw = 0.0f;
    // Removing the part along the neck leaves the direction the yaw can act on. A target closer
    // than 0.5 to the neck's axis keeps yaw 0, since its direction there would swing with tiny
    // movements.
    const Vec3 across = minus(look, scaled(n, dot(look, n)));
    const float across_length = length(across);
    if (across_length >= LOOK_FLOOR && dot(across, across) >= LOOK_REACH_SQUARED) {
        const Vec3 a = divided(across, across_length);
        // Rounding can push the dot product just past 1, so it is clamped before the arc cosine.
        // The arc cosine carries no sign; the cross product against the neck supplies it.
        yaw = console_acos(std::clamp(dot(a, f), -1.0f, 1.0f));
        if (dot(n, cross(f, a)) < 0.0f) yaw = flip_sign(yaw);
    }
    float pitch = 0.0f;
    const Vec3 k = divided(side, side_length);
    const Vec3 up = minus(look, scaled(k, dot(look, k)));
    const float up_length = length(up);
    if (up_length >= LOOK_FLOOR && dot(up, up) >= LOOK_REACH_SQUARED) {
        const Vec3 a = divided(up, up_length);
        const float along = dot(a, f);
        // A target behind the face keeps pitch 0. As `along` is not negative here, only its upper
        // side needs a limit.
        if (along >= 0.0f) {
            pitch = console_acos(std::min(along, 1.0f));
            if (dot(k, cross(f, a)) < 0.0f) pitch = flip_sign(pitch);
        }
    }
    // A yaw of 1.5 stops at 1.1, while 2.8, almost straight behind, returns the head to the
    // middle.
    const float out_yaw = std::fabs(yaw) > 2.6f ? 0.0f : std::clamp(yaw, -1.1f, 1.1f);
    // A raw pitch of -1.4 leaves as 1.0, 0.3 as -0.3 and 0.9 as -0.6.
    const float lowest = std::max(pitch, -1.0f);
    const float out_pitch = lowest > 0.6f ? -0.6f : flip_sign(lowest);
    return std::pair{out_yaw, out_pitch};
}

std::vector<anim::HitVolume> hit_volumes(const objects::Drone& guard, const anim::PoseAssets& assets) {
    const CharacterSkin* skin = find_skin(guard, assets);
    if (skin == nullptr) return {};
    const std::optional<std::vector<Mat4>> bones = world_bones(guard, assets);
    if (!bones) return {};
    const std::vector<CollisionBone>& list =
        guard.character_id == ASTRONAUT_SKIN ? assets.collision_bones.astronaut : assets.collision_bones.human;
    return anim::build_hit_volumes(list, *bones, *skin);
}

SegmentHit segment_hit(const objects::Drone& guard, const anim::PoseAssets& assets, Vec3 start, Vec3 end) {
    const Vec3 d = minus(end, start);
    const float l = squared_horizontal_first(d, d);
    // This cheap distance test spares posing the guard for segments that pass far away. The low
    // sphere lies within 0.6 of the position, so the 2.1 limit cannot cut it off.
    const float t = nearest_fraction(start, d, l, guard.pos, 0.0f);
    const Vec3 off = minus(plus(start, scaled(d, t)), guard.pos);
    if (squared_horizontal_first(off, off) > SEGMENT_REACH_SQUARED) return {};

    const std::vector<anim::HitVolume> volumes = hit_volumes(guard, assets);
    std::vector<AiBox> boxes;
    boxes.reserve(volumes.size());
    for (const anim::HitVolume& v : volumes)
        boxes.push_back({.axes = {row(v.matrix, 0), row(v.matrix, 1), row(v.matrix, 2)},
                         .centre = translation(v.matrix),
                         .half = {v.size_x, v.size_y, v.depth},
                         .id = v.bone});
    // The boxes are tested before the low sphere, so a body part wins even when the sphere would
    // be met earlier on the segment. The direction is passed at full length, not as a unit vector.
    if (const std::optional<BoxHit> h = box_segment_hit(start, d, boxes)) return {true, h->id, h->t};

    if (guard.low_hit_sphere == 0) return {};
    const Vec3 c{guard.pos.x, guard.pos.y + LOW_SPHERE_LIFT, guard.pos.z};
    // The fraction reported for the sphere is the segment's nearest point to the centre, not the
    // point where it enters the surface.
    const float tc = nearest_fraction(start, d, l, c, LOW_SPHERE_LENGTH_FLOOR);
    const Vec3 miss = minus(plus(start, scaled(d, tc)), c);
    if (squared_horizontal_first(miss, miss) <= LOW_SPHERE_RADIUS_SQUARED) return {true, LOW_SPHERE_PART, tc};
    return {};
}

}  // namespace gw::ai
