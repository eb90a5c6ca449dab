#include "game/player/gun_queries.hpp"

#include <algorithm>
#include <cmath>

#include "core/console_convert.hpp"
#include "formats/exe/weapon.hpp"
#include "formats/exe/weapon_preference.hpp"
#include "formats/model/character.hpp"
#include "game/anim/anim_set.hpp"
#include "game/anim/slot_body.hpp"
#include "game/objects/props.hpp"
#include "game/player/gun_constants.hpp"
#include "game/player/held_item_pose.hpp"
#include "game/player/player_state.hpp"
#include "game/tick/tick.hpp"
#include "game/world/world.hpp"

namespace gw::player {

namespace {

// Flags of the word at 0x68 that the trigger gate reads.
constexpr std::uint32_t FALLS_TO_VARIANT = 0x10;

constexpr std::uint8_t RELOAD_PHASE = 6, RELOAD_END_PHASE = 7;

// A projectile of the player's still in flight: no target, not yet stopped.
constexpr std::int64_t NO_TARGET = -1;
constexpr std::uint8_t STOPPED = 2;

// Weapons that never give way to another when they run dry (51 charges
// itself; 74 to 82 are gadgets).
bool keeps_empty_weapon(std::uint8_t w) { return w == 1 || w == 50 || w == 51 || (w >= 74 && w <= 82); }

// The firing phase ends on the weapon's idle script.
void end_firing_phase(PlayerState& p, const WeaponTable& table) {
    p.gun = {table.idle_script(p.weapon.current), 0.0f, 1.0f};
    p.phase_active = 0;
}

// Steps a running wind-up or wind-down; a completed wind-up sets the latch.
void step_firing_phase(PlayerSim& sim) {
    PlayerState& p = sim.player;
    const std::optional<std::uint16_t> frames = gun_script_frames(sim.gun_scripts, p.phase_script);
    const float f = frames ? static_cast<float>(*frames) : 0.0f;
    const float top = std::max(f - 1.0f, 0.0f);
    if (p.phase_winding_up) {
        p.gun.time = std::min(p.gun.time + p.gun.rate, top);
        if (f <= 1.0f || p.gun.time >= f - 1.0f) {
            p.trigger_latch = 1;
            end_firing_phase(p, sim.weapon_table());
        }
        return;
    }
    const float s = p.gun.time + p.gun.rate;
    p.gun.time = p.gun.rate < 0.0f ? std::max(s, 0.0f) : std::min(s, top);
    if (f <= 1.0f || p.gun.time <= 0.0f || p.gun.time >= f - 1.0f) end_firing_phase(p, sim.weapon_table());
}

// Whether the trigger may not fire now: a switch runs (a variant swap of a
// weapon that is not automatic excepted), an automatic weapon reloads, or a
// one-shot automatic has fired its script and its latch is clear.
bool trigger_blocked(const PlayerState& p, std::uint32_t flags) {
    const WeaponState& w = p.weapon;
    if (w.switch_state != switch_state::IDLE)
        return !(w.switch_state == switch_state::VARIANT_SWAP && (flags & AUTOMATIC) == 0);
    if ((flags & AUTOMATIC) == 0) return false;
    if (w.gun_phase == RELOAD_PHASE || w.gun_phase == RELOAD_END_PHASE) return true;
    if ((flags & ONE_SHOT_PER_SCRIPT) != 0 && w.fired) return p.trigger_latch == 0;
    return false;
}

}  // namespace

std::vector<std::uint16_t> collect_free_gun_slots(std::span<const objects::Shot> shots, const WeaponTable& table) {
    std::vector<std::uint16_t> groups;
    for (const objects::Shot& s : shots)
        if (s.owner == NO_TARGET && s.flight < STOPPED) groups.push_back(table.id_hi(s.weapon));
    return groups;
}

bool fire_trigger_gate(PlayerSim& sim, bool trigger_held) {
    PlayerState& p = sim.player;
    if (p.phase_active == 1) step_firing_phase(sim);
    const WeaponTable& table = sim.weapon_table();
    const std::uint8_t current = p.weapon.current;
    const bool blocked = trigger_blocked(p, table.word_68(current));
    if (blocked && p.trigger_latch != 0) p.pull_fired = 1;
    if (table.word_b8(current) != 0) {
        // A weapon with a firing phase fires only on the latch its wind-up set.
        if (!(trigger_held && p.trigger_latch != 0)) p.trigger_latch = 0;
        if (blocked) {
            p.trigger_latch = 0;
            return false;
        }
        return p.trigger_latch != 0;
    }
    p.trigger_latch = trigger_held && !blocked ? 1 : 0;
    return p.trigger_latch != 0;
}

WeaponChoice out_of_ammo_choice(const PlayerSim& sim) {
    const WeaponState& w = sim.player.weapon;
    const std::uint8_t c = w.current;
    if (keeps_empty_weapon(c)) return {false, c};
    const WeaponTable& table = sim.weapon_table();
    const objects::Inventory& inv = sim.drones.inventory;
    const std::vector<std::int16_t> clips = effective_clips(table, inv.loaded);
    const std::vector<std::uint16_t> live = collect_free_gun_slots(sim.drones.shots, table);
    const RoundContext ctx{inv.rounds, clips, table, live};
    if ((table.word_68(c) & FALLS_TO_VARIANT) != 0) {
        // Such a weapon turns to its own variant first.
        const auto next = static_cast<std::uint8_t>(c + table.variant(c));
        if (gun_round_for_view(ctx, next)) return {true, next};
    }
    return first_preferred_weapon(w, WEAPON_PREFERENCE, inv.held, ctx);
}

std::vector<std::int16_t> effective_clips(const WeaponTable& table, std::span<const std::int16_t> clips) {
    std::vector<std::int16_t> out(clips.begin(), clips.end());
    // Upward through the copy itself: a variant whose group lies below it reads
    // that group's entry as already rewritten.
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::uint16_t group = table.id_hi(i);
        if (group == i || group >= out.size() || i >= table.weapons.size()) continue;
        if (table.variant(i) == 0 || table.ammo_type(i) != table.ammo_type(group)) continue;
        out[i] = out[group];
    }
    return out;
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

namespace {

// The current weapon's model at the gun-script player's frame: its attachment
// points, its bones and the held item's frame; none when a piece is missing.
std::optional<FirstPersonPose::Posed> pose_first_person(const PlayerSim& sim) {
    if (sim.pose == nullptr || sim.gun_scripts == nullptr) return std::nullopt;
    const anim::PoseAssets& pose = *sim.pose;
    const WeaponTable& table = sim.weapon_table();
    const std::uint8_t current = sim.player.weapon.current;
    if (current >= table.weapons.size()) return std::nullopt;
    const CharacterSkin* skin = find_in(pose.skins, table.model_id(current));
    if (skin == nullptr) return std::nullopt;
    const Skeleton* skeleton = find_in(pose.skeletons, skin->skeleton);
    if (skeleton == nullptr) return std::nullopt;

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
    auto bones = rooted_bones(std::move(*channels), *skin);
    if (!bones) return std::nullopt;
    return FirstPersonPose::Posed{attach_points(*skin), std::move(*bones), first_person_item_transform(sim)};
}

}  // namespace

std::optional<Mat4> FirstPersonPose::attachment(std::uint32_t kind) {
    if (!posed_) posed_ = pose_first_person(sim_);
    if (!*posed_) return std::nullopt;
    const Posed& p = **posed_;
    const auto point = std::find_if(p.points.begin(), p.points.end(),
                                    [&](const AttachPoint& a) { return a.kind == kind && a.bone >= 0; });
    if (point == p.points.end() || static_cast<std::size_t>(point->bone) >= p.bones.size()) return std::nullopt;
    const Mat4 a = quat_to_matrix(point->rotation, point->offset);
    const Mat4 m = console_mat4_mul(a, p.bones[static_cast<std::size_t>(point->bone)]);
    return console_mat4_mul(m, p.view);
}

std::optional<Mat4> first_person_anim(const PlayerSim& sim, std::uint32_t kind) {
    return FirstPersonPose(sim).attachment(kind);
}

namespace {

// A guard's body as the view ray sees it: an upright cylinder from a metre
// below its position, 1.8 high and 0.4 wide.
constexpr float GUARD_FOOT_DROP = 1.0f, GUARD_HEIGHT = 1.8f, GUARD_RADIUS = 0.4f;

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

GuidanceState new_guidance_state(Vec3 direction) {
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    if (!(length > 1e-9f)) return {.direction = {0.0f, 1.0f, 0.0f}};
    return {.direction = {direction.x / length, direction.y / length, direction.z / length}};
}

std::uint32_t remap_gun_sound(std::uint32_t id, std::uint8_t weapon) {
    struct Remap {
        std::uint32_t id;
        std::uint8_t first, last;  // the weapons that play it as `played`
        std::uint32_t played;
    };
    static constexpr std::array<Remap, 8> REMAPS{{
        {0x001, 7, 7, 0x002},
        {0x001, 9, 9, 0x002},
        {0x004, 22, 23, 0x604},
        {0x0FA, 20, 20, 0x1FB},
        {0x106, 30, 35, 0x284},
        {0x1E1, 16, 16, 0x602},
        {0x403, 3, 3, 0x002},
        {0x403, 5, 5, 0x002},
    }};
    for (const Remap& r : REMAPS)
        if (r.id == id && weapon >= r.first && weapon <= r.last) return r.played;
    return id;
}

bool gun_sound_looped(const std::vector<ai::SoundRow>* sounds, std::uint32_t id) {
    if (sounds == nullptr) return false;
    const std::uint32_t index = id & 0xFFFFFu;
    return index < sounds->size() && (*sounds)[index].flags0 == 1;
}

std::vector<std::uint32_t> fire_script_sounds(const PlayerSim& sim, std::uint8_t weapon) {
    std::vector<std::uint32_t> out;
    const WeaponTable& table = sim.weapon_table();
    if (weapon >= table.weapons.size() || sim.gun_scripts == nullptr) return out;
    for (const std::uint32_t script : {table.word_b0(weapon), table.word_at(weapon, ALT_FIRE_WORD)}) {
        if (script == 0) continue;
        const auto found = sim.gun_scripts->find(script);
        if (found == sim.gun_scripts->end()) continue;
        for (const SequenceRecord& step : found->second.records) {
            // A sound step names its frame and then its sound; a shorter one names none.
            if (step.kind != 1 || step.values.size() < 2) continue;
            const std::uint32_t id = remap_gun_sound(step.values[1], weapon);
            if (gun_sound_looped(sim.sounds, id)) out.push_back(id);
        }
    }
    return out;
}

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
                                       std::span<const std::uint64_t> candidates) {
    std::vector<bool> out;
    out.reserve(entries.size());
    for (const auto& [tag, handle] : entries)
        out.push_back(tag != 1 || std::ranges::find(candidates, handle) != candidates.end());
    return out;
}

}  // namespace gw::player
