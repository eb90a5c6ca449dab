// The scene kit itself, through the simulation's own posing: every guard,
// plain character, actor, held item and slot body it makes can be posed, and
// its frames are a function of the frame number alone.
#include "support/scene/scene_kit.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "formats/model/character.hpp"
#include "game/ai/body/posed_skeleton.hpp"
#include "game/anim/anim_set.hpp"
#include "game/anim/slot_body.hpp"
#include "game/player/held_item_pose.hpp"

namespace gw::test {
namespace {

// The reference points into the simulation's own assets, so it must not outlive the Sim passed in.
const CharacterSkin& skin_of(const sim::Sim& s, std::uint32_t id) { return s.assets.skins.at(id); }
const Skeleton& skeleton_of(const sim::Sim& s, const CharacterSkin& skin) {
    return s.assets.skeletons.at(skin.skeleton);
}

// Every input `step` writes, hashed.
std::uint64_t input_hash(const SceneKit& k) {
    // Guards, actors and bodies are read from the simulation but the model transforms from the
    // scene, so the hash spans both. A new input written by `step` has to be added here, or the
    // frame-independence test at the end cannot notice it.
    StateHash h;
    const sim::Sim& s = k.sim();
    for (const objects::Drone& d : s.drones.guards) {
        h.add(d.anim_frame).add(d.anim_frame_index).add(d.pos).add(d.facing).add(d.in_play).add(d.awake);
        h.add(d.twist).add(d.aim_pitch).add(d.head_yaw);
        for (const objects::BlendLayer& l : d.blend_layers) h.add(l.time).add(l.fade_left);
    }
    for (const scene::SkinnedModel& m : k.scene.skinned_models)
        for (const auto& row : m.transform) h.add(row);
    for (const sim::CutsceneActor& a : s.cutscene_actors) h.add(a.active).add(a.frame);
    h.add(s.cutscene_skips);
    // An absent body adds nothing, not even a marker. With just one body present, the hash is
    // therefore the same whichever of the two slots holds it.
    for (const std::optional<world::Body>& b : {s.local_slot.body, s.slots[SceneKit::REMOTE_SLOT].body})
        if (b) h.add(b->position).add(b->heading);
    h.add(s.slot_dead);
    // The bots exist only while the simulation has a match, so a kit without one skips them.
    if (s.mp)
        for (const mp::MpBot& b : s.mp->bots) h.add(b.position).add(b.yaw).add(b.dead);
    for (const script::BodyAnimLayers& l : s.slot_body_anims) {
        h.add(l.look_angles).add(l.move_phase);
        for (const script::AnimLayer& a : l.layers) h.add(a.time);
    }
    h.add(s.player.weapon.current).add(s.player.gun.time).add(s.player.held_view.zoom).add(s.player.vision_mode);
    for (const objects::AnimatedObject& o : s.drones.animated_objects) h.add(o.fraction);
    return h.value();
}

TEST(SceneKit, EveryGuardPosesAndMovesFromFrameToFrame) {
    const SceneKitOptions cases[] = {
        {}, {.guards = 20, .guard_bones = {60}, .extras = false}, {.guards = 3, .guard_bones = {6}}};
    for (const SceneKitOptions& options : cases) {
        SCOPED_TRACE(::testing::Message() << options.guards << " guards");
        // A fresh kit for each case, so the step taken below never carries over into the next set
        // of options.
        SceneKit k(options);
        const sim::Sim& s = k.sim();
        ASSERT_EQ(s.drones.guards.size(), options.guards);
        // The two lists run in parallel: entry c of character_guards belongs to skinned model c.
        // The loop below relies on this when it goes from a guard to its character and back.
        ASSERT_EQ(s.character_guards.size(), k.scene.skinned_models.size());
        std::vector<std::vector<Mat4>> before;
        for (std::size_t g = 0; g < options.guards; ++g) {
            SCOPED_TRACE(g);
            EXPECT_EQ(s.character_guards[k.layout.guards[g]], g);
            const std::optional<ai::PosedSkeleton> posed = ai::pose(s.drones.guards[g], k.assets());
            // The comparison is between character indices, not guard numbers: layout.guards[g]
            // gives the character that guard g wears.
            if (k.layout.unposable_guard == k.layout.guards[g]) {
                EXPECT_FALSE(posed);
                // An empty entry keeps `before` aligned with the guard numbers, and the second
                // loop takes it as the sign to skip this guard.
                before.emplace_back();
                continue;
            }
            ASSERT_TRUE(posed);
            EXPECT_EQ(posed->bones.size(), k.scene.skinned_models[k.layout.guards[g]].skin.bone_map.size());
            // The pose workers' cached path gives the same bits.
            anim::SampleCache cache;
            // The cache is new for each guard, so nothing sampled for an earlier one can be
            // reused. The bones are then compared exactly, with no tolerance.
            const std::optional<ai::PosedSkeleton> cached = ai::pose_cached(s.drones.guards[g], k.assets(), cache);
            ASSERT_TRUE(cached);
            EXPECT_EQ(cached->bones, posed->bones);
            before.push_back(posed->bones);
        }
        k.step(5);
        for (std::size_t g = 0; g < options.guards; ++g) {
            if (before[g].empty()) continue;
            const std::optional<ai::PosedSkeleton> later = ai::pose(k.sim().drones.guards[g], k.assets());
            ASSERT_TRUE(later);
            // Whole bone lists are compared, so one changed matrix is enough to count as movement.
            EXPECT_NE(later->bones, before[g]) << g;
        }
    }
}

TEST(SceneKit, PlainCharactersAndHeldItemsSampleTheirTracks) {
    const SceneKit k;
    const sim::Sim& s = k.sim();
    ASSERT_EQ(k.layout.statics.size(), 6u);
    // True only if the model's key has a bank, the track lies inside it, the frame samples and the
    // sampled poses turn into matrices. Each failure gives false, so callers report a failed
    // expectation instead of indexing past the bank.
    auto samples = [&](const scene::SkinnedModel& m, std::uint64_t track, std::uint32_t frame) {
        const auto bank = k.scene.anim_banks.find(m.model_key());
        if (bank == k.scene.anim_banks.end() || track >= bank->second.size()) return false;
        const FormatResult<std::vector<BonePose>> poses =
            sample_bone_poses(skeleton_of(s, m.skin), bank->second[track], m.skin, frame);
        // The check of `poses` must come first, since the result is dereferenced right after it.
        return poses && pose_matrices(*poses, m.skin).has_value();
    };
    for (const std::uint64_t c : k.layout.statics) {
        SCOPED_TRACE(c);
        const scene::SkinnedModel& m = k.scene.skinned_models[c];
        ASSERT_TRUE(m.extra);
        EXPECT_FALSE(s.character_guards[c]);
        for (const scene::StartAnimStep& step : m.extra->steps) {
            const std::uint16_t frames = k.scene.anim_banks.at(m.model_key()).at(step.track).frame_count;
            // Frames count from 1 up to and including frame_count: a track of 8 frames is sampled
            // at 1 to 8, never at 0. The counter is wider than the 16-bit count, so the loop ends
            // even at 65535.
            for (std::uint32_t f = 1; f <= frames; ++f) EXPECT_TRUE(samples(m, step.track, f)) << f;
        }
    }
    EXPECT_EQ(k.scene.skinned_models[k.layout.statics[0]].character_id(),
              k.scene.skinned_models[*k.layout.twin_static].character_id());

    // This must stop the test on a mismatch, because the loop uses one index for both lists.
    ASSERT_EQ(k.layout.held_items.size(), std::size(SceneKit::HELD_WEAPONS));
    for (std::size_t i = 0; i < k.layout.held_items.size(); ++i) {
        const scene::SkinnedModel& m = k.scene.skinned_models[k.layout.held_items[i]];
        EXPECT_EQ(k.scene.view_models.at(SceneKit::HELD_WEAPONS[i]), k.layout.held_items[i]);
        for (std::uint32_t t = 0; t < 20; ++t) {
            const std::optional<player::TrackFrame> tf = player::held_item_anim_frame(
                s.assets.scripts, s.assets.track_bindings, SceneKit::HELD_SCRIPT, static_cast<float>(t), m.model_key());
            // A time without a track frame ends the test here, before the next line dereferences
            // it.
            ASSERT_TRUE(tf) << t;
            EXPECT_TRUE(samples(m, tf->track, tf->frame)) << t;
        }
    }
}

TEST(SceneKit, ActorsAnimatedObjectAndSlotBodiesPose) {
    SceneKit k;
    // A reference rather than a copy, so the checks after each later step see the stepped state.
    const sim::Sim& s = k.sim();
    // Each actor has an entry of its keys and character that poses it.
    for (const std::uint64_t c : k.layout.actors) {
        SCOPED_TRACE(c);
        const scene::SkinnedModel& m = k.scene.skinned_models[c];
        ASSERT_EQ(m.actor_flag(), 1u);
        // Several entries may match one character on key, sub key and character id. Every match
        // has to pose, and the count afterwards catches a character with none, for which the loop
        // would otherwise pass silently.
        std::size_t matching = 0;
        for (const sim::CutsceneActor& a : s.cutscene_actors) {
            if (a.actor_key != m.actor_key() || a.actor_sub_key != m.actor_sub_key() ||
                a.character_id != m.character_id())
                continue;
            ++matching;
            EXPECT_TRUE(anim::pose_character(s.assets.scripts, s.assets.seqs, skeleton_of(s, m.skin), m.skin,
                                             a.script_id, a.frame + 3.0f));
        }
        EXPECT_GE(matching, 1u);
    }
    const scene::SkinnedModel& object = k.scene.skinned_models[*k.layout.animated_object];
    EXPECT_TRUE(anim::sample_script(s.assets.scripts, s.assets.seqs, skeleton_of(s, object.skin), object.skin,
                                    SceneKit::OBJECT_SCRIPT, 4.0f));

    // Slot bodies: the people's slots are below the human count, each bot
    // slot has its bot but the missing one, and the moving slots' layers pose.
    ASSERT_TRUE(s.mp);
    EXPECT_EQ(s.mp->setup.humans, SceneKit::HUMAN_SLOTS);
    EXPECT_EQ(s.mp->local_slot, SceneKit::LOCAL_SLOT);
    ASSERT_EQ(k.scene.slot_bodies.size(), std::size(SceneKit::BODY_SLOTS));
    for (const auto& [slot, c] : k.scene.slot_bodies) {
        SCOPED_TRACE(slot);
        const auto bot =
            std::find_if(s.mp->bots.begin(), s.mp->bots.end(), [&](const mp::MpBot& b) { return b.slot == slot; });
        const bool has_bot = bot != s.mp->bots.end();
        // Two of the body slots have bots. Any other slot in the map, whether a person's or the
        // missing bot's, must have none.
        EXPECT_EQ(has_bot, slot == SceneKit::LIVE_BOT || slot == SceneKit::DYING_BOT);
        if (has_bot) {
            EXPECT_EQ(bot->dead, slot == SceneKit::DYING_BOT ? 1 : 0);
        }
        // People's bodies are looked up in the simulation's slots, so bot slots are left out of
        // this check.
        if (slot < SceneKit::HUMAN_SLOTS) {
            EXPECT_EQ(s.slots[slot].body.has_value(), slot != SceneKit::EMPTY_SLOT);
        }
        EXPECT_EQ(k.scene.skinned_models[c].character_id(), SceneKit::ARMED_SKIN);
    }
    const CharacterSkin& armed = skin_of(s, SceneKit::ARMED_SKIN);
    // Steps to frames 0, 13, 26 and 39.
    for (std::uint32_t f = 0; f < 40; f += 13) {
        k.step(f);
        for (const std::uint64_t slot : {SceneKit::REMOTE_SLOT, SceneKit::LIVE_BOT})
            EXPECT_TRUE(anim::body_layers_pose(s.assets.scripts, s.assets.seqs, s.slot_body_anims[slot],
                                               skeleton_of(s, armed), armed))
                << slot << " at " << f;
    }
    // The death script is sampled directly, as the loop above covers just the remote person and
    // the live bot.
    EXPECT_TRUE(anim::sample_script(s.assets.scripts, s.assets.seqs, skeleton_of(s, armed), armed,
                                    SceneKit::DEATH_SCRIPT, 12.0f));
}

TEST(SceneKit, AFrameIsTheSameWhateverFramesCameBefore) {
    SceneKit walked, jumped;
    // Both kits must start equal, or the comparison after stepping would prove nothing about the
    // steps.
    EXPECT_EQ(input_hash(walked), input_hash(jumped));
    // One kit takes 78 steps, 0 to 77, and the other goes straight to 77. An input that built on
    // its previous value would make the two hashes differ.
    for (std::uint32_t f = 0; f <= 77; ++f) walked.step(f);
    jumped.step(77);
    EXPECT_EQ(input_hash(walked), input_hash(jumped));
    jumped.step(78);
    // One frame further must change the hash, which shows that the equality above does not come
    // from a hash that ignores the frame.
    EXPECT_NE(input_hash(walked), input_hash(jumped));
}

}  // namespace
}  // namespace gw::test
