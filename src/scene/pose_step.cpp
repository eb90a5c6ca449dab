/*
 * Builds one CharPose per skinned model of the scene, in list order, and a matching list of hidden
 * flags. pose_scene_characters first moves out the poses the guard jobs left in their slots and
 * hands the other indices to pose_one, where the first source that fits the character decides.
 * Poses from a model's own tracks share sampled frames through a FrameSampleCache; a sample is
 * free of root height and placement, so each character adds its own root matrix. A step that fails
 * yields no_pose() instead of being skipped, which keeps the result index equal to the character
 * index.
 */
#include "scene/pose_step.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/profiler.hpp"
#include "formats/exe/weapon.hpp"
#include "formats/model/character.hpp"
#include "game/anim/anim_set.hpp"
#include "game/player/held_item_pose.hpp"
#include "game/sim/sim.hpp"
#include "scene/mp_body.hpp"
#include "scene/palette_items.hpp"
#include "scene/posing.hpp"
#include "scene/scene.hpp"
#include "scene/visibility.hpp"

namespace gw::scene {
namespace {

// Takes over model-space bones. The root is kept apart and not multiplied into bones or skin, so
// placing the character elsewhere changes only root.
CharPose posed(std::vector<Mat4> bones, const SkinnedModel& character, const Mat4& root) {
    CharPose out;
    // The skinning matrices are read from bones, so they must be made before the move below
    // empties it.
    out.skin = sample_channels_into(bones, character);
    out.bones = std::move(bones);
    out.root = root;
    return out;
}

// Bones from the channels as sampled (translation of the root kept), placed
// at the character's own placement.
CharPose placed_pose(const std::optional<anim::ChannelList>& channels, const SkinnedModel& character) {
    // Both callers pass the sampler's result on unchecked, so a failed sample ends here.
    if (!channels) return no_pose();
    std::optional<std::vector<Mat4>> bones = pose_from_channels(*channels, character);
    if (!bones) return no_pose();
    // No stand_lift is applied: the animation's own height is still in channel 0, and
    // character.transform is used as it stands.
    return posed(std::move(*bones), character, character.transform);
}

// The local player's body while it sits on a mounted gun: the slot's own
// animation at its frame, the root's height dropped, at the slot's position.
CharPose pose_player_body(const sim::Sim& sim, const SkinnedModel& character) {
    // The eye itself is not used, only whether there is one; off a mounted gun the body has no
    // pose.
    if (!mounted_gun_eye(sim)) return no_pose();
    if (!sim.local_slot.body) return no_pose();
    const world::Body& body = *sim.local_slot.body;
    const Skeleton skeleton = model_skeleton(character);
    // A NaN frame reads as the first one, like a negative frame.
    const float frame = body.anim_time > 0.0f ? body.anim_time : 0.0f;
    std::optional<anim::ChannelList> channels =
        anim::sample_script(sim.assets.scripts, sim.assets.seqs, skeleton, character.skin, body.anim_id, frame);
    if (!channels) return no_pose();
    (void)take_root_height(*channels);
    // Channel 0 has lost its whole translation by now, x and z as well as y, so body.position
    // alone decides where the body stands.
    std::optional<std::vector<Mat4>> bones = pose_from_channels(*channels, character);
    if (!bones) return no_pose();
    return posed(std::move(*bones), character, rotation_from_angles({0.0f, body.heading, 0.0f}, body.position));
}

// A level object's character playing the object's script: at its fraction
// of the script, or looping with the frame counter.
CharPose pose_animated_object(const sim::Sim& sim, std::uint64_t object_key, const SkinnedModel& character) {
    const std::vector<objects::AnimatedObject>& records = sim.drones.animated_objects;
    const auto record = std::ranges::find(records, object_key, &objects::AnimatedObject::object_key);
    if (record == records.end()) return no_pose();
    const auto script = sim.assets.scripts.find(record->script);
    if (script == sim.assets.scripts.end()) return no_pose();
    // A length of 0 counts as 1, because fmod by 0 would give a NaN frame.
    const float n = script->second.value == 0 ? 1.0f : static_cast<float>(script->second.value);
    // For fractions from 0 to 1 both branches give frames 1 to n. With n = 30 a fraction of 0.5
    // gives floor(15) + 1 = 16, and 1.0 is held to 29 + 1 = 30 instead of 31. The looping branch
    // turns counter 29 into frame 30 and counter 30 into frame 1 again.
    const float frame = record->fraction_driven != 0
                            ? std::min(std::floor(record->fraction * n), n - 1.0f) + 1.0f
                            : std::fmod(static_cast<float>(sim.drones.frame_counter), n) + 1.0f;
    const Skeleton skeleton = model_skeleton(character);
    return placed_pose(
        anim::sample_script(sim.assets.scripts, sim.assets.seqs, skeleton, character.skin, record->script, frame),
        character);
}

CharPose pose_cutscene_actor(const sim::Sim& sim, const SkinnedModel& character) {
    // The palette check in pose_one and character_hidden_flags use the same three keys to decide
    // whether an actor is present, so the lookups must stay alike.
    const std::optional<ActorPose> actor =
        cutscene_actor_poses(sim, character.actor_key(), character.actor_sub_key(), character.character_id());
    if (!actor) return no_pose();
    const Skeleton skeleton = model_skeleton(character);
    return placed_pose(anim::pose_character(sim.assets.scripts, sim.assets.seqs, skeleton, character.skin,
                                            actor->script, actor->frame),
                       character);
}

// One frame of one of the model's own tracks, sampled once per call for every
// character of the same id that shows it.
const TrackSample* track_sample(const Scene& scene, const SkinnedModel& character, std::uint64_t track,
                                std::uint32_t frame, FrameSampleCache& cache) {
    // The key holds the character id but not the model key, skeleton or skin. Characters that
    // share an id must therefore share those too, or the first one sampled would lend its bones to
    // the others.
    const TrackSampleKey key{character.character_id(), track, frame};
    if (const auto hit = cache.find(key); hit != cache.end()) return &hit->second;

    const auto bank = scene.anim_banks.find(character.model_key());
    if (bank == scene.anim_banks.end() || track >= bank->second.size()) return nullptr;
    FormatResult<std::vector<BonePose>> sampled =
        sample_bone_poses(model_skeleton(character), bank->second[track], character.skin, frame);
    // A failure is not cached; the next character with the same key tries the sample again.
    if (!sampled) return nullptr;
    // An empty sample stands on a root height of 0, as every other path takes it.
    const float h = take_root_height(*sampled);
    // Channel 0's translation is already zeroed, so the cached bones suit a character on any
    // floor; the height travels beside them in root_height.
    std::optional<std::vector<Mat4>> bones = pose_from_channels(*sampled, character);
    if (!bones) return nullptr;
    TrackSample sample;
    sample.skin = sample_channels_into(*bones, character);
    sample.bones = std::move(*bones);
    sample.root_height = h;
    // The lookup above missed, so this inserts. A std::map does not move its entries, so pointers
    // returned earlier stay valid while more frames are added.
    return &cache.emplace(key, std::move(sample)).first->second;
}

// Copies skin and bones rather than moving them, since the cached sample may serve further
// characters.
CharPose track_pose(const TrackSample& sample, const Mat4& root) {
    CharPose out;
    out.skin = sample.skin;
    out.bones = sample.bones;
    out.root = root;
    return out;
}

// The item in the player's hands: its own track at the script's frame, in
// front of the camera, or hidden below the level while the player zooms or
// the item is not shown.
CharPose pose_held_item(const Scene& scene, const sim::Sim& sim, const SkinnedModel& character,
                        FrameSampleCache& cache) {
    const player::PlayerState& player = sim.player;
    const std::optional<player::TrackFrame> source = player::held_item_anim_frame(
        sim.assets.scripts, sim.assets.track_bindings, player.gun.script, player.gun.time, character.model_key());
    if (!source) return no_pose();
    const TrackSample* sample = track_sample(scene, character, source->track, source->frame, cache);
    if (sample == nullptr) return no_pose();
    // The hidden item still carries its full bones and skin; only the root differs, so it counts
    // as posed and not as missing.
    if (player.zoom > 1.0f || player.weapon_view_on == 0) return track_pose(*sample, hiding_root());
    // Used when the simulation has no weapon table; being static, it is built once and outlives
    // each call.
    static const WeaponTable no_weapons;
    return track_pose(
        *sample, player::first_person_item_transform(player, sim.local_slot, sim.weapons ? *sim.weapons : no_weapons));
}

bool is_held_item(const Scene& scene, std::uint64_t index) {
    if (!scene.sim || scene.view_models.empty()) return false;
    // view_models leads from the current weapon to a character index, so at most one character is
    // the held item at a time.
    const auto held = scene.view_models.find(scene.sim->player.weapon.current);
    return held != scene.view_models.end() && held->second == index;
}

// A character no pose job has posed: the palette pass drops what the view
// hides, then the first path that fits the character poses it.
CharPose pose_one(const FrameSwitches& frame, std::uint64_t i, FrameSampleCache& cache) {
    const Scene& scene = *frame.scene;
    const SkinnedModel& character = scene.skinned_models[i];
    const sim::Sim* sim = scene.sim ? &*scene.sim : nullptr;

    // With browse 0 the view decides what is dropped. Otherwise only characters with actor flag 1
    // can drop out, when the simulation is absent or has no pose for them.
    if (frame.palette) {
        if (frame.browse == 0) {
            if (character_hidden(scene, i, frame.view)) return no_pose();
        } else if (character.actor_flag() == 1) {
            if (sim == nullptr) return no_pose();
            if (!cutscene_actor_poses(*sim, character.actor_key(), character.actor_sub_key(), character.character_id()))
                return no_pose();
        }
    }

    // Guards get here when no job filled their slot. With browse other than 0 the link to the
    // guard is ignored and the character falls through to the later paths.
    if (frame.browse == 0 && sim != nullptr && i < sim->character_guards.size() && sim->character_guards[i]) {
        const std::uint64_t guard = *sim->character_guards[i];
        // A guard index outside the list is a guard that is not found.
        if (guard >= sim->drones.guards.size()) return no_pose();
        ProfScope prof("fs: drone pose");
        // With a null cache pose_guard samples through ai::pose instead of ai::pose_cached.
        return pose_guard(sim->drones.guards[guard], sim->assets.view(), character, nullptr);
    }

    // The search ends here for the player's body: when it is not on a mounted gun it gets no pose,
    // rather than falling back to its static track.
    if (scene.player_body == i) return sim != nullptr ? pose_player_body(*sim, character) : no_pose();

    // Pairs of character index and object key; the first pair for this index wins.
    const auto& links = scene.placed_part_characters;
    if (const auto link = std::ranges::find(links, i, &std::pair<std::uint64_t, std::uint64_t>::first);
        link != links.end())
        return sim != nullptr ? pose_animated_object(*sim, link->second, character) : no_pose();

    // Any nonzero low byte makes a cut-scene actor here, while the palette check above tests for
    // exactly 1.
    if ((character.actor_flag() & 0xFF) != 0) return sim != nullptr ? pose_cutscene_actor(*sim, character) : no_pose();

    // These pairs run the other way round: second is the character index, and first is what
    // pose_mp_body is given.
    const auto& bodies = scene.slot_bodies;
    if (const auto body = std::ranges::find(bodies, i, &std::pair<std::uint64_t, std::uint64_t>::second);
        body != bodies.end())
        return pose_mp_body(scene, body->first, character);

    // is_held_item is true only with a simulation, so sim can be dereferenced without a check of
    // its own.
    if (is_held_item(scene, i)) return pose_held_item(scene, *sim, character, cache);

    const std::optional<AnimSource> source =
        static_anim(scene, character, frame.browse, frame.browse_number, frame.frame_time);
    return source ? static_character_pose(scene, character, *source, cache) : no_pose();
}

}  // namespace

Mat4 hiding_root() { return hiding_matrix(); }

Skeleton model_skeleton(const SkinnedModel& character) {
    Skeleton s;
    s.points = character.bones;
    // For example, a skeleton_word of 0x0000000200000005 gives word1 = 5 and word2 = 2.
    s.word1 = static_cast<std::uint32_t>(character.skeleton_word & 0xFFFFFFFFu);
    s.word2 = static_cast<std::uint32_t>(character.skeleton_word >> 32);
    s.word3 = character.skeleton_word2;
    s.id = character.skeleton_id;
    s.bone_count = character.skeleton_bones;
    return s;
}

CharPose static_character_pose(const Scene& scene, const SkinnedModel& character, AnimSource source,
                               FrameSampleCache& cache) {
    const TrackSample* sample = track_sample(scene, character, source.track, source.frame, cache);
    if (sample == nullptr) return no_pose();
    const float a = stand_lift(sample->root_height);
    Mat4 root = character.transform;
    // Row 3 of the matrix holds the translation. A root height of 0.92 gives a lift of 0.9: over a
    // floor at 2 the root stands at 2.9, and without a floor a placement at y = 3 gives 3 + 0.9 -
    // 1 = 2.9 as well. A root height of 0 lifts by 1 and leaves the placement's y unchanged.
    root[3][1] = character.floor_below ? *character.floor_below + a : (character.transform[3][1] + a) - 1.0f;
    return track_pose(*sample, root);
}

std::vector<CharPose> pose_scene_characters(const FrameSwitches& frame, std::vector<GuardPoseSlot>& guard_slots,
                                            FrameSampleCache& cache) {
    std::vector<CharPose> out;
    if (frame.scene == nullptr) return out;
    const std::size_t count = frame.scene->skinned_models.size();
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // A pose job's result is final, whatever path the character would take here.
        if (i < guard_slots.size() && guard_slots[i]) {
            out.push_back(std::move(*guard_slots[i]));
            // Moving the pose out leaves the optional engaged, so without the reset a later call
            // would take the emptied pose for a finished one.
            guard_slots[i].reset();
            continue;
        }
        // pose_one may add to cache without a lock, so calls that share a cache must not run at
        // the same time.
        out.push_back(pose_one(frame, i, cache));
    }
    return out;
}

// Gives 1 for a hidden character and 0 for a shown one. It reads only the scene and the view, so
// it needs no poses and can run before or after pose_scene_characters.
std::vector<std::uint8_t> character_hidden_flags(const FrameSwitches& frame) {
    std::vector<std::uint8_t> out;
    if (frame.scene == nullptr) return out;
    const Scene& scene = *frame.scene;
    out.reserve(scene.skinned_models.size());
    for (std::size_t i = 0; i < scene.skinned_models.size(); ++i) {
        const SkinnedModel& character = scene.skinned_models[i];
        bool hidden = false;
        if ((frame.browse & 0xFF) == 0) {
            hidden = character_hidden(scene, i, frame.view);
        } else if (character.actor_flag() == 1) {
            hidden = !scene.sim || !cutscene_actor_poses(*scene.sim, character.actor_key(), character.actor_sub_key(),
                                                         character.character_id());
        }
        out.push_back(hidden ? 1 : 0);
    }
    return out;
}

}  // namespace gw::scene
