#include "game/player/gun_queries.hpp"

#include <algorithm>

#include "core/console_convert.hpp"
#include "formats/exe/weapon.hpp"
#include "formats/model/character.hpp"
#include "game/anim/anim_set.hpp"
#include "game/anim/slot_body.hpp"
#include "game/objects/props.hpp"
#include "game/player/held_item_pose.hpp"
#include "game/player/player_state.hpp"
#include "game/tick/tick.hpp"
#include "game/world/world.hpp"

namespace gw::player {

bool fire_trigger_gate(PlayerSim&, bool trigger_held) { return trigger_held; }

WeaponChoice out_of_ammo_choice(const PlayerSim&) { return {}; }

std::vector<std::int16_t> effective_clips(const WeaponTable&, std::span<const std::int16_t> clips) {
    return {clips.begin(), clips.end()};
}

namespace {

template <class Map, class Key>
const typename Map::mapped_type* find_in(const Map& map, Key key) {
    const auto found = map.find(key);
    return found == map.end() ? nullptr : &found->second;
}

// A sequence step with its start, end and sequence number; a shorter one is
// passed over rather than read past its values.
bool sequence_step(const SequenceRecord& r) { return r.kind == 0 && r.values.size() >= 3; }

// Model-space bones of the skin from one sampled frame, the root kept at the
// model's origin.
std::optional<std::vector<Mat4>> rooted_bones(std::vector<BonePose> channels, const CharacterSkin& skin) {
    if (!channels.empty()) channels[0].translation = {};
    auto bones = pose_matrices(channels, skin);
    if (!bones) return std::nullopt;
    return std::move(*bones);
}

}  // namespace

std::optional<Mat4> first_person_anim(const PlayerSim& sim, std::uint32_t kind) {
    if (sim.pose == nullptr || sim.gun_scripts == nullptr) return std::nullopt;
    const anim::PoseAssets& pose = *sim.pose;
    const WeaponTable& table = sim.weapon_table();
    const std::uint8_t current = sim.player.weapon.current;
    if (current >= table.weapons.size()) return std::nullopt;
    const CharacterSkin* skin = find_in(pose.skins, table.model_id(current));
    if (skin == nullptr) return std::nullopt;
    const Skeleton* skeleton = find_in(pose.skeletons, skin->skeleton);
    if (skeleton == nullptr) return std::nullopt;

    const std::vector<AttachPoint> points = attach_points(*skin);
    const auto point =
        std::find_if(points.begin(), points.end(), [&](const AttachPoint& a) { return a.kind == kind && a.bone >= 0; });
    if (point == points.end()) return std::nullopt;

    const SequenceTable* script = find_in(*sim.gun_scripts, sim.player.gun.script);
    if (script == nullptr) return std::nullopt;
    // Frames count from 1; a NaN time reads as frame 0.
    const auto frame =
        static_cast<std::uint16_t>(std::min<std::uint32_t>(saturate_u32(sim.player.gun.time + 1.0f), 0xFFFF));
    const SequenceRecord* step = nullptr;
    const SequenceRecord* last = nullptr;
    for (const SequenceRecord& r : script->records) {
        if (!sequence_step(r)) continue;
        last = &r;
        if (r.values[0] <= frame && frame <= r.values[1]) {
            step = &r;
            break;
        }
    }
    if (step == nullptr) step = last;
    if (step == nullptr) return std::nullopt;

    const std::uint16_t start = step->values[0];
    const AnimChannelBlock* seq = find_in(pose.seqs, anim::SEQUENCE_ID_BASE | step->values[2]);
    if (seq == nullptr || seq->skeleton != skin->skeleton) return std::nullopt;
    const std::uint32_t local = (frame < start ? 0u : std::uint32_t{frame} - start) + 1u;

    auto channels = sample_bone_poses(*skeleton, *seq, *skin, local);
    if (!channels) return std::nullopt;
    const auto bones = rooted_bones(std::move(*channels), *skin);
    if (!bones || static_cast<std::size_t>(point->bone) >= bones->size()) return std::nullopt;

    const Mat4 a = quat_to_matrix(point->rotation, point->offset);
    const Mat4 m = console_mat4_mul(a, (*bones)[static_cast<std::size_t>(point->bone)]);
    return console_mat4_mul(m, first_person_item_transform(sim));
}

namespace {

// A guard's body as the view ray sees it: an upright cylinder from a metre
// below its position, 1.8 high and 0.4 wide.
constexpr float GUARD_FOOT_DROP = 1.0f, GUARD_HEIGHT = 1.8f, GUARD_RADIUS = 0.4f;
constexpr float VIEW_REACH = 50.0f;

bool in_view_test(const objects::Drone& g) { return g.in_play == 1 && g.awake != 0 && g.drawn != 0 && g.dead == 0; }

}  // namespace

std::optional<GuardUnderView> guard_under_view(const PlayerSim& sim, Vec3 eye, Vec3 view) {
    const Vec3 end{eye.x + VIEW_REACH * view.x, eye.y + VIEW_REACH * view.y, eye.z + VIEW_REACH * view.z};
    const float wall = sim.world != nullptr ? sim.world->first_hit(eye, end).value_or(1.0f) : 1.0f;
    std::optional<GuardUnderView> best;
    const std::vector<objects::Drone>& guards = sim.drones.guards;
    for (std::size_t i = 0; i < guards.size(); ++i) {
        const objects::Drone& g = guards[i];
        if (!in_view_test(g)) continue;
        const objects::Cylinder body{.x = g.pos.x,
                                     .base = g.pos.y - GUARD_FOOT_DROP,
                                     .z = g.pos.z,
                                     .height = GUARD_HEIGHT,
                                     .radius = GUARD_RADIUS};
        const objects::SegmentHit hit = objects::segment_hits_cylinder(eye, end, body);
        // Strictly nearer only: of two guards at the same distance the earlier stays.
        if (hit.hit && hit.t < wall && (!best || hit.t < best->fraction)) best = GuardUnderView{i, hit.t};
    }
    return best;
}

GuidanceState new_guidance_state(Vec3 direction) { return {.direction = direction}; }

std::uint32_t remap_gun_sound(std::uint32_t id, std::uint8_t) { return id; }

std::vector<std::uint32_t> fire_script_sounds(const PlayerSim&, std::uint8_t) { return {}; }

namespace {

// The player's own skin, by level.
std::uint32_t player_skin(std::uint32_t level_id) {
    if (level_id >= 0x07000001 && level_id <= 0x07000004) return 0x05000009;
    if (level_id == 0x07000007 || level_id == 0x07000008) return 0x0500000D;
    if (level_id == 0x0700001B) return 0x0500007C;
    return 0x05000007;
}

// The bones the guards aim at, in the order the points are kept.
constexpr std::array<std::size_t, 7> BODY_POINT_BONES = {2, 3, 5, 49, 55, 19, 35};
constexpr std::size_t BODY_POINT_MIN_BONES = 56;

}  // namespace

std::optional<std::array<Vec3, 7>> player_body_points(const PlayerSim& sim) {
    if (sim.multiplayer || sim.pose == nullptr || sim.body_anim == nullptr) return std::nullopt;
    const SlotPoints s = local_slot_points(sim.slot);
    if (s.posture != 0) return std::nullopt;
    const anim::PoseAssets& pose = *sim.pose;
    const CharacterSkin* skin = find_in(pose.skins, player_skin(sim.drones.level_id));
    if (skin == nullptr) return std::nullopt;
    const Skeleton* skeleton = find_in(pose.skeletons, skin->skeleton);
    if (skeleton == nullptr) return std::nullopt;
    auto channels = anim::body_layers_pose(pose.scripts, pose.seqs, *sim.body_anim, *skeleton, *skin);
    if (!channels) return std::nullopt;
    const auto bones = rooted_bones(std::move(*channels), *skin);
    if (!bones || bones->size() < BODY_POINT_MIN_BONES) return std::nullopt;

    const Mat4 w = rotation_from_angles({0.0f, s.heading, 0.0f}, s.floor);
    std::array<Vec3, 7> points{};
    for (std::size_t i = 0; i < BODY_POINT_BONES.size(); ++i) {
        const Mat4 m = console_mat4_mul((*bones)[BODY_POINT_BONES[i]], w);
        points[i] = {m[3][0], m[3][1], m[3][2]};
    }
    return points;
}

std::vector<bool> collect_held_matches(std::span<const std::pair<std::uint64_t, std::uint64_t>> entries,
                                       std::span<const std::uint64_t>) {
    return std::vector<bool>(entries.size(), true);
}

}  // namespace gw::player
