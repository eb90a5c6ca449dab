// The frame's per-character pose step: which path poses a character, the
// static characters' height rule, the per-frame track cache and the held
// item's root. Most tests keep the palette flag clear so that no visibility
// query runs; the suite PoseStepWithVisibility needs those queries.
#include "scene/pose_step.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "formats/exe/weapon.hpp"
#include "formats/model/character.hpp"
#include "game/anim/anim_set.hpp"
#include "game/player/held_item_pose.hpp"
#include "scene/posing.hpp"
#include "scene/scene.hpp"
#include "scene/scene_test_values.hpp"
#include "support/game/ai/body/pose_kit.hpp"
#include "support/game/kit/anim_kit.hpp"

namespace gw::scene {
namespace {

namespace kit = test::kit;

// A second skin over the same skeleton, so two models can share their bones and tracks and still
// differ in skin id.
constexpr std::uint32_t OTHER_SKIN = 0x05000002;
constexpr std::uint32_t OBJECT_SCRIPT = 0x06000001, HELD_SCRIPT = 0x06000002;
// Sequence numbers count from 1 while track indexes count from 0, so sequence 4 is track 3 (root
// height 0.9) and sequence 2 is track 1 (root height 0.1).
constexpr std::uint16_t OBJECT_SEQUENCE = 4, HELD_SEQUENCE = 2;
constexpr std::uint64_t OBJECT_KEY = 0x5151;
// The root height of each of the model's tracks (its root's y channel).
constexpr float TRACK_ROOT_HEIGHTS[] = {0.0f, 0.1f, 1.5f, 0.9f};

// Root x and z move with the frame, root y stays at `root_y`, the other
// channels take small values that differ by channel, frame and sequence.
kit::ChannelRule rule(float root_y, std::uint32_t number) {
    // Channel 1 is the root height and ignores the frame, which gives each track a single known
    // height. Elsewhere a wrong frame or sequence shows up in the values: channel 3 at f = 3 in
    // sequence 2 gives 0.06 + 0.024 = 0.084.
    return [root_y, number](std::uint32_t c, std::uint32_t f) {
        if (c == 1) return root_y;
        if (c == 0 || c == 2) return 0.125f * static_cast<float>(f);
        return 0.02f * static_cast<float>(c % 5) + 0.004f * static_cast<float>(f * number);
    };
}

// An unrotated root moved along x only, easy to tell from the fixture's placement.
Mat4 marker_root(float x) { return rotation_from_angles({0.0f, 0.0f, 0.0f}, {x, 0.0f, 0.0f}); }

// Builds one skeleton with two skins, four tracks and two scripts, and leaves the scene without
// characters or level state. A test adds those through the helpers: level() comes before
// add_object_record(), and fresh() resets everything between table rows. track_bones() and
// script_bones() compute the expected bones directly from the samplers, without going through the
// step under test.
class PoseStep : public ::testing::Test {
protected:
    kit::SkeletonDesc body = kit::character_skeleton(6);
    kit::AnimKit anim;
    Scene scene;
    FrameSampleCache cache;
    // The height 2.5 is the base for the expected heights of characters without a floor; the turn
    // and the other two coordinates show whether the rest of the matrix is left alone.
    const Mat4 placement = rotation_from_angles({0.0f, 0.5f, 0.0f}, {1.0f, 2.5f, -3.0f});

    PoseStep() {
        anim.skeleton(body).skin(kit::chain_skin(SKIN, body)).skin(kit::chain_skin(OTHER_SKIN, body));
        std::uint32_t number = 1;
        for (const float h : TRACK_ROOT_HEIGHTS) {
            anim.sequence({.number = number,
                           .frame_count = FRAMES,
                           .skeleton = body.id,
                           .channels = kit::channel_count(body),
                           .rule = rule(h, number)});
            // The push order fixes the track index: the sequence with number n lands at index n -
            // 1, which the tests rely on when they name a track.
            scene.anim_banks[body.id].push_back(anim.sequences().at(kit::SEQUENCE_ID_BASE | number));
            ++number;
        }
        // Each script plays a single sequence from frame 1 over its whole length, so a script
        // frame maps straight onto a sequence frame.
        anim.script({.id = OBJECT_SCRIPT, .length = FRAMES, .steps = {kit::sequence_step(1, FRAMES, OBJECT_SEQUENCE)}});
        anim.script({.id = HELD_SCRIPT, .length = FRAMES, .steps = {kit::sequence_step(1, FRAMES, HELD_SEQUENCE)}});
    }

    SkinnedModel model(std::uint32_t skin = SKIN) const {
        const Skeleton& skeleton = anim.skeletons().at(body.id);
        SkinnedModel m;
        m.skin = anim.skins().at(skin);
        m.bones = skeleton.points;
        // Two skeleton words share one field, word1 in the low half and word2 in the high half.
        // word2 is widened before the shift so that its bits are not lost.
        m.skeleton_word = std::uint64_t{skeleton.word1} | std::uint64_t{skeleton.word2} << 32;
        m.skeleton_word2 = skeleton.word3;
        m.skeleton_id = skeleton.id;
        m.skeleton_bones = skeleton.bone_count;
        m.transform = placement;
        return m;
    }
    // An empty scene with the same track lists.
    void fresh() {
        // The lists are filled once, in the constructor, so they have to be moved out before the
        // scene is replaced. The level state goes with the old scene, and a test that needs it
        // must call level() again. The cache is emptied too, so a row cannot pass on samples left
        // by the one before.
        auto banks = std::move(scene.anim_banks);
        scene = Scene{};
        scene.anim_banks = std::move(banks);
        cache.clear();
    }
    // The returned index is how the other lists (pose slots, placed parts, view models) refer to
    // the character.
    std::uint64_t add(SkinnedModel m) {
        scene.skinned_models.push_back(std::move(m));
        return scene.skinned_models.size() - 1;
    }
    // emplace() discards any earlier level state, so records, guards and player values must be set
    // after this call. The assets are copies of the kit's tables, and the reference lasts until
    // the level state is replaced or the scene is reset.
    sim::Sim& level() {
        sim::Sim& s = scene.sim.emplace();
        s.assets.scripts = anim.scripts();
        s.assets.seqs = anim.sequences();
        s.assets.skins = anim.skins();
        s.assets.skeletons = anim.skeletons();
        return s;
    }
    // Every object added here carries the same key, so one record from add_object_record() serves
    // all of them.
    std::uint64_t add_object() {
        const std::uint64_t i = add(model());
        scene.placed_part_characters.emplace_back(i, OBJECT_KEY);
        return i;
    }
    // Dereferences the level state, so level() must have run. With `driven` 1 the fraction picks
    // the frame; with 0 the frame counter does and the fraction has no effect.
    void add_object_record(float fraction, std::uint8_t driven) {
        scene.sim->drones.animated_objects.push_back(
            {.object_key = OBJECT_KEY, .script = OBJECT_SCRIPT, .fraction = fraction, .fraction_driven = driven});
    }
    // Points at the fixture's scene rather than copying it; fresh() assigns into that same object,
    // so the pointer stays valid across rows.
    FrameSwitches switches(std::uint64_t browse = 0, bool palette = false) const {
        return {.scene = &scene, .view = {}, .palette = palette, .browse = browse};
    }

    // What a track frame poses the model to, root height taken out.
    std::vector<Mat4> track_bones(std::uint64_t track, std::uint32_t frame) const {
        // take_root_height() edits the poses in place, so it has to run before they become
        // matrices. Its result is dropped because the height belongs in the character's root,
        // which the tests check separately.
        const SkinnedModel m = model();
        std::vector<BonePose> poses =
            sample_bone_poses(model_skeleton(m), scene.anim_banks.at(body.id).at(track), m.skin, frame).value();
        (void)take_root_height(poses);
        return pose_from_channels(poses, m).value();
    }
    // What the object script poses the model to at a frame, root kept.
    std::vector<Mat4> script_bones(std::uint32_t script, float frame) const {
        const SkinnedModel m = model();
        const anim::ChannelList c =
            anim::sample_script(anim.scripts(), anim.sequences(), model_skeleton(m), m.skin, script, frame).value();
        return pose_from_channels(c, m).value();
    }
};

TEST_F(PoseStep, AStaticCharacterStandsByItsTracksRootHeight) {
    struct Row {
        const char* name;
        std::uint64_t track;
        std::optional<float> floor;
        float y;
    };
    // Both groups share the offsets 0, -0.8 and +0.48. Without a floor they are added to the
    // placement's 2.5; with one, to the floor plus 1, here -4 + 1 = -3, giving -3, -3.8 and -2.52.
    // The placement height then plays no part.
    const Row rows[] = {
        {"root height 0 keeps the placement height", 0, std::nullopt, 2.5f},
        {"root height 0.1 stands 0.8 lower", 1, std::nullopt, 1.7f},
        {"root height 1.5 stands 0.48 higher", 2, std::nullopt, 2.98f},
        {"on a floor, root height 0 stands 1 above it", 0, -4.0f, -3.0f},
        {"on a floor, root height 0.1 stands 0.2 above it", 1, -4.0f, -3.8f},
        {"on a floor, root height 1.5 stands 1.48 above it", 2, -4.0f, -2.52f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SkinnedModel m = model();
        m.floor_below = row.floor;
        const CharPose got = static_character_pose(scene, m, {.track = row.track, .frame = 3}, cache);
        ASSERT_TRUE(got.posed());
        EXPECT_NEAR(got.root[3][1], row.y, 1e-6);
        // Copying the height already checked above into the placement lets an exact comparison
        // prove that nothing else in the root changed.
        Mat4 want_root = placement;
        want_root[3][1] = got.root[3][1];
        EXPECT_EQ(got.root, want_root);
        EXPECT_EQ(got.bones, track_bones(row.track, 3));
        EXPECT_EQ(*got.skin, sample_channels_into(got.bones, m));
    }
}

TEST_F(PoseStep, ATrackFrameIsSampledOncePerCharacterIdAndHandedOutAsCopies) {
    // `a` and `b` are separate models with equal skins, so they must share an entry; `other`
    // differs only in its skin.
    const SkinnedModel a = model(), b = model(), other = model(OTHER_SKIN);
    const CharPose first = static_character_pose(scene, a, {.track = 1, .frame = 4}, cache);
    const CharPose second = static_character_pose(scene, b, {.track = 1, .frame = 4}, cache);
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(second, first);
    (void)static_character_pose(scene, a, {.track = 1, .frame = 5}, cache);
    (void)static_character_pose(scene, other, {.track = 1, .frame = 4}, cache);
    // The three entries are SKIN at frames 4 and 5, and OTHER_SKIN at frame 4.
    EXPECT_EQ(cache.size(), 3u);

    // The hit gives what a miss gives, and changing the cache later changes no pose handed out.
    FrameSampleCache fresh;
    // An empty cache forces a new sample, which must equal the pose that came from the shared
    // entry.
    EXPECT_EQ(static_character_pose(scene, b, {.track = 1, .frame = 4}, fresh), first);
    cache.begin()->second.bones.at(0)[0][0] = 99.0f;
    cache.begin()->second.skin.at(0)[0][0] = 99.0f;
    EXPECT_EQ(second, static_character_pose(scene, b, {.track = 1, .frame = 4}, fresh));
}

TEST_F(PoseStep, AStaticCharacterWithoutItsTrackHasNoPose) {
    SkinnedModel no_list = model();
    no_list.skeleton_id = 0x0107;  // model key 7: no track list in the scene
    EXPECT_FALSE(static_character_pose(scene, no_list, {.track = 0, .frame = 1}, cache).posed());
    // The list holds tracks 0 to 3, so 4 is the first index past its end.
    EXPECT_FALSE(static_character_pose(scene, model(), {.track = 4, .frame = 1}, cache).posed());
    // A failed lookup must not leave an entry behind, or a later request could take it for a hit.
    EXPECT_TRUE(cache.empty());
}

TEST_F(PoseStep, APoseJobsResultIsEmittedAsTheJobLeftIt) {
    level();
    // This record could pose all three characters, so the first two results below can only come
    // from their slots.
    add_object_record(0.5f, 1);
    const std::uint64_t posed_by_job = add_object();
    const std::uint64_t unposed_by_job = add_object();
    const std::uint64_t no_job = add_object();
    CharPose job;
    job.skin = std::vector<Mat4>{marker_root(7.0f)};
    job.root = marker_root(7.0f);
    // Two slots for three characters: the last index lies past the end of the list, which counts
    // as having no job.
    std::vector<GuardPoseSlot> slots(2);
    slots[posed_by_job] = job;
    // The slot is filled, but with an unposed result. That differs from an empty slot: the step
    // must not fall back to the object's script.
    slots[unposed_by_job] = no_pose();

    const std::vector<CharPose> out = pose_scene_characters(switches(), slots, cache);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[posed_by_job], job);
    EXPECT_FALSE(out[unposed_by_job].posed());
    EXPECT_TRUE(out[no_job].posed());
    // The step empties the slots it consumes, so a result cannot be emitted again in a later
    // frame.
    EXPECT_FALSE(slots[0].has_value());
    EXPECT_FALSE(slots[1].has_value());
}

// A character that is a guard and an animated object at once, its guard
// outside the guard list: a guard not found while the browse switch is off,
// an animated object while it is on. The palette flag is clear, so a held
// back character is posed like any other.
TEST_F(PoseStep, GuardsArePosedAsGuardsOnlyWhileTheBrowseSwitchIsOff) {
    struct Row {
        const char* name;
        std::uint64_t browse;
        bool posed;
    };
    // The last row has a zero low byte, so the switch has to be tested as a whole value and not
    // cut down to a byte.
    const Row rows[] = {
        {"browse off: the guard is not found", 0, false},
        {"browse on", 1, true},
        {"browse on above the low byte", 0x100, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fresh();
        sim::Sim& s = level();
        add_object_record(0.5f, 1);
        const std::uint64_t i = add_object();
        scene.skinned_models[i].spawn_state = 2;
        // The character refers to guard 5 while the level has no guards, so the lookup fails; with
        // browse off that leaves it unposed even though its object record is usable.
        s.character_guards = {std::uint64_t{5}};
        std::vector<GuardPoseSlot> slots;
        const std::vector<CharPose> out = pose_scene_characters(switches(row.browse), slots, cache);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].posed(), row.posed);
        if (row.posed) {
            EXPECT_EQ(out[0].root, placement);
        }
    }
}

// A guard that also plays an animated object's script: posed as the guard,
// at its position, while the browse switch is off, else as the object.
TEST(PoseStepGuard, AGuardIsPosedAsItsGuardWhileTheBrowseSwitchIsOff) {
    const test::PoseKit k;
    const std::uint32_t skin = test::PoseKit::skin_id(6), script = test::PoseKit::script_id(6, 0.1f);
    const Skeleton& skeleton = k.anim.skeletons().at(k.anim.skins().at(skin).skeleton);
    SkinnedModel character;
    character.skin = k.anim.skins().at(skin);
    character.bones = skeleton.points;
    character.skeleton_word = std::uint64_t{skeleton.word1} | std::uint64_t{skeleton.word2} << 32;
    character.skeleton_word2 = skeleton.word3;
    character.skeleton_id = skeleton.id;
    character.skeleton_bones = skeleton.bone_count;
    // Placed away from the guard's own position, so that the root tells which of the two paths
    // posed the character.
    character.transform = rotation_from_angles({0.0f, 0.0f, 0.0f}, {9.0f, 0.0f, 9.0f});

    Scene scene;
    scene.skinned_models = {character};
    scene.placed_part_characters = {{0, OBJECT_KEY}};
    sim::Sim& s = scene.sim.emplace();
    s.assets.scripts = k.anim.scripts();
    s.assets.seqs = k.anim.sequences();
    s.assets.skins = k.anim.skins();
    s.assets.skeletons = k.anim.skeletons();
    s.drones.guards = {k.guard(skin, script, 2.0f)};
    s.drones.animated_objects = {{.object_key = OBJECT_KEY, .script = script, .fraction = 0.5f, .fraction_driven = 1}};
    // Character 0 maps to guard 0, the one guard in the list.
    s.character_guards = {std::uint64_t{0}};

    FrameSampleCache cache;
    std::vector<GuardPoseSlot> slots;
    const CharPose as_guard =
        pose_scene_characters({.scene = &scene, .view = {}, .palette = false, .browse = 0}, slots, cache).at(0);
    ASSERT_TRUE(as_guard.posed());
    EXPECT_EQ(as_guard, pose_guard(s.drones.guards[0], s.assets.view(), character, nullptr));
    // Browse 2 has its lowest bit clear, so any non-zero value must count as on, not just odd
    // ones.
    const CharPose as_object =
        pose_scene_characters({.scene = &scene, .view = {}, .palette = false, .browse = 2}, slots, cache).at(0);
    ASSERT_TRUE(as_object.posed());
    EXPECT_EQ(as_object.root, character.transform);
    EXPECT_NE(as_object.root, as_guard.root);
}

TEST_F(PoseStep, AnAnimatedObjectPlaysItsScriptAtItsFractionOrWithTheFrameCounter) {
    struct Row {
        const char* name;
        float fraction;
        std::uint8_t driven;
        std::uint32_t frame_counter;
        float frame;
    };
    // Driven rows expect 1 + fraction * 8, held at 8: 0.5 gives 5, 1.0 gives 9 and is held at 8,
    // and 3.0 is held as well. Counter rows wrap instead: 19 leaves 3 after two loops of 8, so
    // frame 4, and 16 leaves 0, so frame 1.
    const Row rows[] = {
        {"half way", 0.5f, 1, 0, 5.0f},
        {"the start", 0.0f, 1, 0, 1.0f},
        {"the whole script holds the last frame", 1.0f, 1, 0, 8.0f},
        {"past the end", 3.0f, 1, 0, 8.0f},
        {"looping with the counter", 0.5f, 0, 19, 4.0f},
        {"a whole loop", 0.5f, 0, 16, 1.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Has to come before level(), since it throws the level state away.
        fresh();
        sim::Sim& s = level();
        s.drones.frame_counter = row.frame_counter;
        add_object_record(row.fraction, row.driven);
        const std::uint64_t i = add_object();
        std::vector<GuardPoseSlot> slots;
        const std::vector<CharPose> out = pose_scene_characters(switches(), slots, cache);
        ASSERT_TRUE(out.at(i).posed());
        EXPECT_EQ(out[i].root, placement);
        EXPECT_EQ(out[i].bones, script_bones(OBJECT_SCRIPT, row.frame));
    }
}

TEST_F(PoseStep, AnAnimatedObjectWithoutItsRecordScriptOrLevelHasNoPose) {
    // The scene gains one missing piece at a time, so each check fails for the reason in its
    // message and not for an earlier one.
    std::vector<GuardPoseSlot> slots;
    add_object();
    EXPECT_FALSE(pose_scene_characters(switches(), slots, cache).at(0).posed()) << "no level state";
    level();
    EXPECT_FALSE(pose_scene_characters(switches(), slots, cache).at(0).posed()) << "no record";
    // The record matches the object's key but names a script that the assets do not hold.
    scene.sim->drones.animated_objects.push_back({.object_key = OBJECT_KEY, .script = 0x06000077});
    EXPECT_FALSE(pose_scene_characters(switches(), slots, cache).at(0).posed()) << "no script";
}

TEST_F(PoseStep, TheHeldItemHidesBelowTheLevelWhileZoomedOrNotShown) {
    struct Row {
        const char* name;
        float zoom;
        std::uint8_t shown;
        bool hidden;
    };
    const Row rows[] = {
        {"shown at zoom 1", 1.0f, 1, false},
        {"zoomed in", 1.5f, 1, true},
        {"not shown", 1.0f, 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fresh();
        sim::Sim& s = level();
        // The binding sends sequence 2 to track 3 rather than to track 1, its own place in the
        // list, so matching bones prove that the binding was followed.
        s.assets.track_bindings[HELD_SEQUENCE] = {.model_key = body.id, .track = 3};
        s.player.weapon.current = 7;
        s.player.gun = {.script = HELD_SCRIPT, .time = 2.0f};
        s.player.zoom = row.zoom;
        s.player.weapon_view_on = row.shown;
        s.local_slot.body.emplace();
        s.local_slot.body->position = {4.0f, 1.0f, 2.0f};
        const std::uint64_t held = add(model());
        // Only the entry for the current weapon, 7, may be used. The entry for weapon 3 names
        // character 9, which this scene does not have.
        scene.view_models = {{3, 9}, {7, held}};

        std::vector<GuardPoseSlot> slots;
        const CharPose got = pose_scene_characters(switches(), slots, cache).at(held);
        ASSERT_TRUE(got.posed());
        // Checked for hidden rows too: hiding changes only the root, and the item is still posed.
        EXPECT_EQ(got.bones, track_bones(3, 3)) << "the script's frame 2 is the track's frame 3";
        const Mat4 want =
            row.hidden ? hiding_root() : player::first_person_item_transform(s.player, s.local_slot, WeaponTable{});
        EXPECT_EQ(got.root, want);
    }
    // The zero upper part collapses every vertex to a single point, and the last row puts that
    // point at height -10000.
    const Mat4 far_below{{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, -10000.0f, 0, 1}}};
    EXPECT_EQ(hiding_root(), far_below);
}

TEST_F(PoseStep, WithTheBrowseSwitchOnOnlyActorsCanBeHidden) {
    SkinnedModel actor = model();
    // The script binding is what makes this model an actor; the plain model added next has none
    // and stays visible.
    actor.script = ActorBinding{0x07000001, 2};
    add(actor);
    add(model());
    EXPECT_EQ(character_hidden_flags(switches(1)), (std::vector<std::uint8_t>{1, 0})) << "no level state";
    EXPECT_TRUE(character_hidden_flags(FrameSwitches{}).empty());
}

// These ask the visibility queries.
class PoseStepWithVisibility : public PoseStep {};

TEST_F(PoseStepWithVisibility, WithThePaletteFlagHiddenCharactersHaveNoPose) {
    level();
    add(model());
    SkinnedModel held_back = model();
    held_back.spawn_state = 2;
    add(held_back);
    std::vector<GuardPoseSlot> slots;
    // Hiding flags are computed even with the palette flag clear; that flag decides whether the
    // pose step acts on them.
    const std::vector<std::uint8_t> hidden = character_hidden_flags(switches());
    const std::vector<CharPose> out = pose_scene_characters(switches(0, true), slots, cache);
    ASSERT_EQ(hidden.size(), 2u);
    for (std::uint64_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(hidden[i], character_hidden(scene, i, {}) ? 1 : 0);
        // Checked in one direction only, because a visible character may still lack a pose when it
        // has no static animation.
        if (hidden[i] != 0) {
            EXPECT_FALSE(out[i].posed());
        }
    }
}

TEST_F(PoseStepWithVisibility, AnyOtherCharacterShowsItsStaticAnimation) {
    level();
    const std::uint64_t i = add(model());
    std::vector<GuardPoseSlot> slots;
    const CharPose got = pose_scene_characters(switches(), slots, cache).at(i);
    // Whether a source exists is left to static_anim(), so the test covers both outcomes: the pose
    // of that source, or none.
    const std::optional<AnimSource> source = static_anim(scene, scene.skinned_models[i], 0, 0, 0.0f);
    FrameSampleCache fresh;
    EXPECT_EQ(got, source ? static_character_pose(scene, scene.skinned_models[i], *source, fresh) : no_pose());
}

TEST_F(PoseStepWithVisibility, ACutsceneActorShowsItsEntrysScriptAtItsPlacement) {
    sim::Sim& s = level();
    SkinnedModel actor = model();
    // The binding's second value is 0x0102 while the entry's sub key is 2, its low byte, which is
    // also what the direct query below uses.
    actor.script = ActorBinding{0x07000001, 0x0102};
    s.cutscene_actors.push_back({.active = 1,
                                 .character_id = SKIN,
                                 .script_id = OBJECT_SCRIPT,
                                 .frame = 3.0f,
                                 .actor_key = 0x07000001,
                                 .actor_sub_key = 2});
    const std::uint64_t i = add(actor);
    std::vector<GuardPoseSlot> slots;
    const CharPose got = pose_scene_characters(switches(1), slots, cache).at(i);
    const std::optional<ActorPose> entry = cutscene_actor_poses(s, 0x07000001, 2, SKIN);
    // The query decides whether a pose is due, and the step has to agree with it either way; bones
    // and root are compared only when there is one.
    ASSERT_EQ(got.posed(), entry.has_value());
    if (entry) {
        const anim::ChannelList c = anim::pose_character(anim.scripts(), anim.sequences(), model_skeleton(actor),
                                                         actor.skin, entry->script, entry->frame)
                                        .value();
        EXPECT_EQ(got.bones, pose_from_channels(c, actor).value());
        // The entry supplies the script and frame, while the root stays the model's own transform.
        EXPECT_EQ(got.root, placement);
    }
}

}  // namespace
}  // namespace gw::scene
