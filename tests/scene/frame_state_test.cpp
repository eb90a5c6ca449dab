/*
 * Checks what one frame derives from a scene: the eye point, the glowing guards, the weapon beams,
 * the held item to hide, and the frame state that gathers the characters' poses and hidden flags.
 * The list tests use FrameScene, whose hand-made poses let each expected distance and point be
 * worked out on paper. The whole-frame tests use PosedScene, where the guards are posed from the
 * pose kit's assets. In both, a character is an index shared by several parallel lists, so the
 * helpers extend those lists together, and a few tests break that match on purpose.
 */
#include "scene/frame_state.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "game/script/scene.hpp"
#include "scene/pose_jobs.hpp"
#include "scene/posing.hpp"
#include "scene/scene.hpp"
#include "support/game/ai/body/pose_kit.hpp"
#include "support/game/ai/guard_worlds.hpp"
#include "support/game/kit/anim_kit.hpp"

namespace gw::scene {
namespace {

using test::PoseKit;

Mat4 translation_matrix(Vec3 t) {
    Mat4 m = IDENTITY;
    // m[3] is the fourth column, which holds the translation; its last component must be 1 for
    // points to be moved by it.
    m[3] = {t.x, t.y, t.z, 1.0f};
    return m;
}

// A drawn pose: its skin matrices are its bones.
CharPose drawn_pose(std::vector<Mat4> bones = {IDENTITY}, Mat4 root = IDENTITY) {
    CharPose p;
    // The copy has to come before the move on the next line, or the skin would take an emptied
    // vector.
    p.skin = bones;
    p.bones = std::move(bones);
    p.root = root;
    return p;
}

// A scene with a simulation whose guards glow and carry weapons, with the
// characters' poses made by hand: the glow and beam lists read only them.
struct FrameScene {
    // Entry i of scene.skinned_models, of the simulation's character_guards and of poses all
    // describe character i. add_character extends the three together; a test that pushes to
    // character_guards alone makes a character without a pose.
    Scene scene;
    std::vector<CharPose> poses;

    FrameScene() { scene.sim.emplace(); }
    // Needs a live simulation. Tests that reset it do so last and afterwards use only frame() and
    // poses, which do not come through here.
    sim::Sim& sim() { return *scene.sim; }

    // A guard in play and awake, with a glow record of strength 256; returns its index.
    std::uint64_t add_guard(Vec3 pos, std::uint32_t weapon = 0) {
        // The defaults make a guard that passes the glow's own tests, so a test can spoil one
        // field and know that this field caused the change.
        objects::Drone g;
        g.in_play = 1;
        g.awake = 1;
        g.pos = pos;
        g.held_weapon = weapon;
        // Read before the push, the size is the index the guard is about to get. The index is also
        // what callers keep, since a later push may reallocate the list and leave a reference
        // dangling.
        g.self_index = sim().drones.guards.size();
        g.glow_strength = 256;
        sim().drones.guards.push_back(g);
        return sim().drones.guards.size() - 1;
    }
    std::uint64_t add_character(std::optional<std::uint64_t> guard, CharPose pose = drawn_pose(),
                                std::vector<AttachPoint> points = {}) {
        SkinnedModel m;
        // Each attach point goes through the kit into a skin record, so the beam list finds it on
        // the model and not in the pose.
        for (const AttachPoint& p : points) m.skin.records.push_back(test::kit::attach_record(p));
        scene.skinned_models.push_back(m);
        sim().character_guards.push_back(guard);
        poses.push_back(std::move(pose));
        return scene.skinned_models.size() - 1;
    }
    FrameSwitches frame(std::uint8_t show_all = 0) const {
        FrameSwitches f;
        // Keeps a pointer to this object's scene, so the switches must not outlive the FrameScene.
        f.scene = &scene;
        f.palette = true;
        f.view.show_all = show_all;
        return f;
    }
    std::vector<GlowEntry> glow(Vec3 eye = {}, std::uint8_t show_all = 0) const {
        return glow_list(frame(show_all), poses, eye);
    }
    std::vector<Beam> beams(Vec3 eye = {}) const { return beam_list(frame(), poses, eye); }
    void xray() { sim().player.vision_mode = 2; }
};

// ---------------------------------------------------------------------------
// The eye point

TEST(FrameEyePoint, TheCutSceneCameraElseThePlayersEye) {
    Scene scene;
    // With neither a simulation nor a camera the eye falls back to the origin.
    EXPECT_EQ(frame_eye_point(scene), Vec3{});
    sim::Sim& s = scene.sim.emplace();
    world::Body body;
    body.position = {1.0f, 2.0f, 3.0f};
    body.crouch_blend = 0.25f;
    s.local_slot.body = body;
    // The crouch blend lowers the eye: 2.0 - 0.25 = 1.75, with x and z unchanged.
    EXPECT_EQ(frame_eye_point(scene), (Vec3{1.0f, 1.75f, 3.0f}));
    // The last camera of the script scene is the active one.
    for (const float x : {4.0f, 7.0f})
        s.drones.script_scene.entities.push_back({script::CameraEntity{.matrix = translation_matrix({x, 5.0f, 6.0f})}});
    EXPECT_EQ(frame_eye_point(scene), (Vec3{7.0f, 5.0f, 6.0f}));
}

// ---------------------------------------------------------------------------
// The glow list (asks the visibility queries)

TEST(GlowList, OnlyInXrayOrThroughAZoomedScopeWhichIgnoresTheDistance) {
    // The expected level is half the strength, faded linearly to nothing at 10 units: 256 / 2 * (1
    // - 5 / 10) = 64. Through the scope the distance counts as 0, which leaves the full 128. The
    // entry's last number is 1 in the x-ray rows and 0 in the others, so the scope sets distance
    // and level while the vision mode still sets that number.
    struct Row {
        const char* name;
        std::uint16_t vision;
        float zoom;
        std::uint8_t weapon;
        std::optional<GlowEntry> expected;
    };
    // The guard stands 5 from the eye: a strength of 256 fades to 64 there.
    const Row rows[] = {
        {"plain view", 0, 1.0f, 0, std::nullopt},
        {"night vision", 1, 1.0f, 0, std::nullopt},
        {"x-ray", 2, 1.0f, 0, GlowEntry{0, 5.0f, 64, 1}},
        {"zoomed weapon 26", 0, 2.0f, 26, GlowEntry{0, 0.0f, 128, 0}},
        {"zoomed weapon 27", 0, 1.5f, 27, GlowEntry{0, 0.0f, 128, 0}},
        {"x-ray and zoomed weapon 26", 2, 2.0f, 26, GlowEntry{0, 0.0f, 128, 1}},
        {"weapon 26 not zoomed", 0, 1.0f, 26, std::nullopt},
        {"x-ray with a zoomed weapon 25", 2, 2.0f, 25, GlowEntry{0, 5.0f, 64, 1}},
        {"zoomed weapon 28", 0, 2.0f, 28, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh scene for each row keeps one row's vision, zoom and weapon from leaking into the
        // next.
        FrameScene s;
        s.add_character(s.add_guard({3.0f, 0.0f, 4.0f}));
        s.sim().player.vision_mode = row.vision;
        s.sim().player.zoom = row.zoom;
        s.sim().player.weapon.current = row.weapon;
        const std::vector<GlowEntry> glow = s.glow();
        if (!row.expected) {
            EXPECT_TRUE(glow.empty());
            continue;
        }
        ASSERT_EQ(glow.size(), 1u);
        EXPECT_EQ(glow[0], *row.expected);
    }
}

TEST(GlowList, NoSimulationNoGlow) {
    FrameScene s;
    s.add_character(s.add_guard({1.0f, 0.0f, 0.0f}));
    s.xray();
    // Dropped last, because adding the guard and switching on x-ray both need the simulation. The
    // pose and model stay, so the empty list comes from its absence alone.
    s.scene.sim.reset();
    EXPECT_TRUE(glow_list(s.frame(), s.poses, {}).empty());
}

TEST(GlowList, SkipsCharactersAndGuardsThatDoNotGlow) {
    FrameScene s;
    s.xray();
    const Vec3 near{1.0f, 0.0f, 0.0f};
    // Adds a nearby guard, applies one change to it and returns its index. The lambdas passed in
    // capture nothing, which is what lets them convert to a plain function pointer.
    const auto changed = [&](void (*change)(objects::Drone&)) {
        const std::uint64_t g = s.add_guard(near);
        change(s.sim().drones.guards[g]);
        return g;
    };
    s.add_character(s.add_guard(near));                                         // 0 glows
    s.add_character(std::nullopt);                                              // 1 no guard
    s.add_character(s.add_guard(near), no_pose());                              // 2 not drawn
    s.add_character(changed([](objects::Drone& g) { g.self_index.reset(); }));  // 3 no glow record
    s.add_character(changed([](objects::Drone& g) { g.glow_strength = 0; }));   // 4 strength 0
    s.add_character(changed([](objects::Drone& g) { g.awake = 0; }));           // 5 not active and present
    s.add_character(s.add_guard({10.5f, 0.0f, 0.0f}));                          // 6 beyond 10
    s.add_character(s.add_guard({0.0f, -10.0f, 0.0f}));                         // 7 at 10: level 0, listed
    // Grows character_guards to nine entries against eight poses, so the list must stop at the
    // poses and not read a ninth.
    s.sim().character_guards.push_back(s.add_guard(near));                      // 8 past the poses
    // Character 0 at distance 1 gets 128 * 0.9 = 115.2, cut to 115. Character 7 shows that the
    // range includes its end: level 0 at exactly 10 is still an entry.
    const std::vector<GlowEntry> expected = {{0, 1.0f, 115, 1}, {7, 10.0f, 0, 1}};
    // Shown all, so that the hidden guard reaches the glow's own test.
    EXPECT_EQ(s.glow({}, 1), expected);
}

TEST(GlowList, OneEntryPerGuardForItsFirstDrawnCharacter) {
    FrameScene s;
    s.xray();
    // Three characters share this guard. The first is not drawn and must not use up the guard's
    // single entry, so character 1 gets it, with 128 * 0.8 = 102.4 cut to 102.
    const std::uint64_t g = s.add_guard({2.0f, 0.0f, 0.0f});
    s.add_character(g, no_pose());
    s.add_character(g);
    s.add_character(g);
    EXPECT_EQ(s.glow(), (std::vector<GlowEntry>{{1, 2.0f, 102, 1}}));
}

TEST(GlowList, KeepsTheNearestEightInTableOrderAmongEquals) {
    // Eleven guards for eight places: those at 7, 8 and 9 drop out. The three at distance 5 are
    // characters 2, 3 and 8 and must come out in that order, which an unstable sort would not
    // promise.
    const float distances[] = {9, 1, 5, 5, 2, 8, 3, 7, 5, 4, 6};
    FrameScene s;
    for (const float d : distances) s.add_character(s.add_guard({0.0f, 0.0f, d}));
    s.xray();
    std::vector<std::uint64_t> order;
    for (const GlowEntry& e : s.glow()) order.push_back(e.character);
    EXPECT_EQ(order, (std::vector<std::uint64_t>{1, 4, 6, 9, 2, 3, 8, 10}));

    // Through the scope every distance counts as 0: the first eight in table order.
    s.sim().player.zoom = 2.0f;
    // X-ray is still on from above, hence the 1 that ends each expected entry.
    s.sim().player.weapon.current = 27;
    const std::vector<GlowEntry> scoped = s.glow();
    ASSERT_EQ(scoped.size(), GLOW_LIMIT);
    for (std::uint64_t j = 0; j < GLOW_LIMIT; ++j) EXPECT_EQ(scoped[j], (GlowEntry{j, 0.0f, 128, 1}));
}

// ---------------------------------------------------------------------------
// The beam list (asks the visibility queries)

constexpr std::uint32_t BEAM_WEAPON = 24;
// The smallest point that yields a beam: kind 11 on bone 0, the one bone drawn_pose makes by
// default.
constexpr AttachPoint BEAM_POINT{.kind = 11, .bone = 0};

TEST(BeamList, StartsAtTheFirstBeamPointAndRunsAHundredAlongItsNegativeX) {
    FrameScene s;
    // Bone 1 turns a quarter about z (its x axis is +y) and stands at (0, 1, 0).
    const Mat4 bone1{
        {{0.0f, 1.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 1.0f}}};
    // The first point has another kind and the second names no bone, so both are passed over. The
    // third is used, and the fourth, though valid, must not replace it or add a second beam.
    const std::vector<AttachPoint> points = {
        {.kind = 3, .bone = 0},
        {.kind = 11, .bone = -1},
        {.rotation = {0.0f, 0.0f, 0.0f, 1.0f}, .kind = 11, .bone = 1, .offset = {0.0f, 0.5f, 0.0f}},
        {.kind = 11, .bone = 0, .offset = {3.0f, 3.0f, 3.0f}},
    };
    s.add_character(s.add_guard({}, BEAM_WEAPON),
                    drawn_pose({IDENTITY, bone1}, translation_matrix({10.0f, 0.0f, 2.0f})), points);
    // The offset goes through the bone, then the root: (-0.5, 1, 0) + (10, 0, 2).
    EXPECT_EQ(s.beams(), (std::vector<Beam>{{{9.5f, 1.0f, 2.0f}, {9.5f, -99.0f, 2.0f}}}));
}

TEST(BeamList, SkipsGuardsThatCastNoBeam) {
    struct Row {
        const char* name;
        std::uint32_t weapon;
        bool drawn;
        std::vector<AttachPoint> points;
    };
    // A bone of -1 lets the search go on to the next point, but a bone index past the pose's bones
    // ends it. With one bone in the pose, index 1 is already past the end, so the valid BEAM_POINT
    // behind it does not help.
    const Row rows[] = {
        {"another weapon", 23, true, {BEAM_POINT}},
        {"not drawn", BEAM_WEAPON, false, {BEAM_POINT}},
        {"no beam point", BEAM_WEAPON, true, {{.kind = 10, .bone = 0}, {.kind = 11, .bone = -1}}},
        // The first beam point decides, even when a later one would do.
        {"first beam point past the bones", BEAM_WEAPON, true, {{.kind = 11, .bone = 1}, BEAM_POINT}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FrameScene s;
        s.add_character(s.add_guard({}, row.weapon), row.drawn ? drawn_pose() : no_pose(), row.points);
        EXPECT_TRUE(s.beams().empty());
    }
    FrameScene s;
    // Has a pose and a beam point but no guard, so there is no held weapon to cast from.
    s.add_character(std::nullopt, drawn_pose(), {BEAM_POINT});
    const std::uint64_t past = s.add_guard({}, BEAM_WEAPON);
    s.sim().character_guards.push_back(past);  // past the posed characters
    EXPECT_TRUE(s.beams().empty());
    s.scene.sim.reset();
    EXPECT_TRUE(beam_list(s.frame(), s.poses, {}).empty());
}

TEST(BeamList, OneBeamPerStartTheNearestFourFirst) {
    FrameScene s;
    const float xs[] = {6, 2, 6, 9, 1, 3, 2};  // the second 6 starts where the first does
    for (const float x : xs)
        s.add_character(s.add_guard({}, BEAM_WEAPON), drawn_pose({IDENTITY}, translation_matrix({x, 0.0f, 0.0f})),
                        {BEAM_POINT});
    // Two different starts at the same distance keep table order.
    s.poses[6].root = translation_matrix({-2.0f, 0.0f, 0.0f});
    std::vector<float> starts;
    for (const Beam& b : s.beams()) starts.push_back(b.start.x);
    EXPECT_EQ(starts, (std::vector<float>{1.0f, 2.0f, -2.0f, 3.0f}));
    EXPECT_EQ(s.beams({6.0f, 0.0f, 0.0f}).size(), BEAM_LIMIT);
    std::vector<float> from_six;
    for (const Beam& b : s.beams({6.0f, 0.0f, 0.0f})) from_six.push_back(b.start.x);
    // Seen from 6 the distances are 0 for 6, 3 for 9 and 3, 4 for 2, 5 for 1 and 8 for -2. The tie
    // keeps table order, 9 before 3. The repeated start at 6 must go before the cut to four, or it
    // would take a place and push out 2.
    EXPECT_EQ(from_six, (std::vector<float>{6.0f, 9.0f, 3.0f, 2.0f}));
}

TEST(BeamList, TheWorldStopsTheBeamWhereItHits) {
    FrameScene s;
    s.sim().world = test::walled_world();
    ASSERT_NE(s.sim().world, nullptr);
    // The point's x axis looks along -z, so the beam runs along +z into the
    // wall at z = 10, a quarter of its length away.
    const Mat4 root{
        {{0.0f, 0.0f, -1.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.5f, -15.0f, 1.0f}}};
    s.add_character(s.add_guard({}, BEAM_WEAPON), drawn_pose({IDENTITY}, root), {BEAM_POINT});
    const Vec3 start{0.0f, 1.5f, -15.0f};
    // Sweeps the same path through the world directly, so a change in the test world shows here
    // before it shows as a wrong beam. The end is 100 from the start, -15 + 100 = 85, and a
    // fraction of 0.25 gives z = -15 + 25 = 10.
    const std::optional<world::SurfaceHit> hit = s.sim().world->capsule_sweep_simple(start, {0.0f, 1.5f, 85.0f});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->fraction, 0.25f);
    EXPECT_EQ(s.beams(), (std::vector<Beam>{{start, {0.0f, 1.5f, 10.0f}}}));
}

// ---------------------------------------------------------------------------
// The held item's own character

TEST(HeldItemToHide, WhileTheViewFollowsAThrownObjectOrAMonitorShowsACamera) {
    struct Row {
        const char* name;
        bool follow;
        std::uint8_t monitor_state;
        std::uint8_t current;
        bool map;
        std::optional<std::uint64_t> expected;
    };
    const Row rows[] = {
        {"neither", false, objects::Monitors::IDLE, 5, true, std::nullopt},
        {"following a thrown object", true, objects::Monitors::IDLE, 5, true, 2},
        {"a monitor showing", false, objects::Monitors::SHOWING, 5, true, 2},
        {"held item not in the map", true, objects::Monitors::SHOWING, 6, true, std::nullopt},
        {"empty map", true, objects::Monitors::SHOWING, 5, false, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Scene scene;
        sim::Sim& s = scene.sim.emplace();
        // Maps a held weapon to its character: weapon 5 to character 2. The second pair, 7 to 0,
        // is there so that a lookup ignoring the key could be caught.
        if (row.map) scene.view_models = {{5, 2}, {7, 0}};
        if (row.follow) s.player.follow_target = player::FollowTarget{};
        s.drones.monitors.list.push_back({.camera = 0, .state = row.monitor_state});
        s.player.weapon.current = row.current;
        EXPECT_EQ(held_item_to_hide(scene), row.expected);
    }
    // A mapped item alone is not enough: without a simulation there is no current weapon to look
    // up.
    Scene without;
    without.view_models = {{5, 2}};
    EXPECT_EQ(held_item_to_hide(without), std::nullopt);
}

// ---------------------------------------------------------------------------
// The whole frame (also runs the pose step and the visibility queries)

// A scene whose guards the pose kit's bodies pose.
struct PosedScene {
    PoseKit kit;
    Scene scene;
    PosedScene() {
        sim::Sim& s = scene.sim.emplace();
        // The simulation and the models draw on the same kit, so the skin and script ids given to
        // a guard below resolve in these tables.
        s.assets.scripts = kit.anim.scripts();
        s.assets.seqs = kit.anim.sequences();
        s.assets.skins = kit.anim.skins();
        s.assets.skeletons = kit.anim.skeletons();
        s.assets.collision_bones = kit.collision;
    }
    std::uint64_t add_guarded_character(float frame, Vec3 pos) {
        sim::Sim& s = *scene.sim;
        s.drones.guards.push_back(kit.guard(PoseKit::skin_id(6), PoseKit::script_id(6, 0.9f), frame, pos));
        SkinnedModel m;
        // Must be the skin the guard was made with, since the guard's pose is worked out against
        // this model.
        m.skin = kit.anim.skins().at(PoseKit::skin_id(6));
        scene.skinned_models.push_back(m);
        s.character_guards.push_back(s.drones.guards.size() - 1);
        return scene.skinned_models.size() - 1;
    }
    // Adds up the samples held in all the pose cache slots; a sum of 0 is the sign that no guard
    // was posed through them.
    std::size_t cached_samples() const {
        std::size_t n = 0;
        for (std::size_t k = 0; k < POSE_CACHE_COUNT; ++k) n += scene.pose_caches.slot(k).cache.size();
        return n;
    }
};

bool same_pose_bits(const CharPose& a, const CharPose& b) {
    const auto same = [](const std::vector<Mat4>& x, const std::vector<Mat4>& y) {
        // Compares bytes, not values, so even 0 and -0 count as different. The empty check keeps
        // memcmp from getting the null pointer an empty vector may return.
        return x.size() == y.size() && (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof(Mat4)) == 0);
    };
    return a.skin.has_value() == b.skin.has_value() && (!a.skin || same(*a.skin, *b.skin)) && same(a.bones, b.bones) &&
           std::memcmp(&a.root, &b.root, sizeof(Mat4)) == 0;
}

TEST(FrameStateFor, WithoutASimulationNothingComesFromOne) {
    Scene scene;
    scene.skinned_models.resize(2);
    // One entry for two models: the size would change if the call cleared the list or fitted it to
    // the characters.
    SkinOut skin_out(1);
    const FrameState state = frame_state_for(scene, 0, 0, 3.0f, {}, true, nullptr, &skin_out);
    EXPECT_EQ(state.characters.size(), 2u);
    EXPECT_EQ(state.hidden_flags.size(), 2u);
    EXPECT_TRUE(state.palette.empty());  // no palette item yet
    EXPECT_FALSE(state.attachment_map.has_value());
    EXPECT_EQ(skin_out.size(), 1u);
}

TEST(FrameStateFor, TakesTheGuardsPosesFromTheirJobs) {
    PosedScene p;
    p.add_guarded_character(1.0f, {1.0f, 2.0f, 3.0f});
    p.add_guarded_character(5.0f, {-4.0f, 0.5f, 6.0f});
    SkinOut skin_out;
    const FrameState state = frame_state_for(p.scene, 0, 0, 0.0f, {}, true, nullptr, &skin_out);
    ASSERT_EQ(state.characters.size(), 2u);
    ASSERT_EQ(skin_out.size(), 2u);
    const anim::PoseAssets assets = p.scene.sim->assets.view();
    for (std::size_t c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        // Poses the guard directly, outside the frame, as the reference. The frame must match it
        // bit for bit, and skin_out must hold its skin matrices carried into the world by its
        // root.
        const CharPose fresh = pose_guard(p.scene.sim->drones.guards[c], assets, p.scene.skinned_models[c], nullptr);
        EXPECT_TRUE(same_pose_bits(state.characters[c], fresh));
        ASSERT_TRUE(skin_out[c].has_value());
        EXPECT_EQ(*skin_out[c], world_skin_matrices(*fresh.skin, fresh.root));
    }
}

TEST(FrameStateFor, BrowsingRunsNoGuardJob) {
    PosedScene p;
    p.add_guarded_character(1.0f, {1.0f, 2.0f, 3.0f});
    SkinOut skin_out;
    // The second argument is 1 here and 0 in the other calls. The character keeps its place in the
    // state, but skin_out is not even sized and the caches stay empty.
    const FrameState state = frame_state_for(p.scene, 1, 0, 0.0f, {}, true, nullptr, &skin_out);
    EXPECT_EQ(state.characters.size(), 1u);
    EXPECT_TRUE(skin_out.empty());
    EXPECT_EQ(p.cached_samples(), 0u);
}

TEST(FrameStateFor, TheCallersPaletteKeepsWhatTheItemsDoNotWrite) {
    PosedScene p;
    p.add_guarded_character(1.0f, {1.0f, 2.0f, 3.0f});
    // A translation no other part of the test uses, so a stray write of identity or zero matrices
    // would show.
    std::vector<Mat4> storage(3, translation_matrix({7.0f, 8.0f, 9.0f}));
    std::span<Mat4> palette(storage);
    const FrameState state = frame_state_for(p.scene, 0, 0, 0.0f, {}, true, &palette, nullptr);
    EXPECT_TRUE(state.palette.empty());
    EXPECT_EQ(storage, std::vector<Mat4>(3, translation_matrix({7.0f, 8.0f, 9.0f})));
}

TEST(FrameStateFor, HidesTheHeldItemWhileTheViewFollowsAThrownObject) {
    PosedScene p;
    p.add_guarded_character(1.0f, {1.0f, 2.0f, 3.0f});
    p.scene.skinned_models.emplace_back();  // the held item, character 1
    // The held item has no guard, but still needs its entry to keep character_guards in step with
    // the models.
    p.scene.sim->character_guards.push_back(std::nullopt);
    p.scene.view_models = {{5, 1}};
    p.scene.sim->player.weapon.current = 5;
    EXPECT_EQ(frame_state_for(p.scene, 0, 0, 0.0f, {}, true, nullptr, nullptr).hidden_flags[1], 0);
    // The one change between the two calls, so the flag's step from 0 to 1 can come from nothing
    // else.
    p.scene.sim->player.follow_target = player::FollowTarget{};
    EXPECT_EQ(frame_state_for(p.scene, 0, 0, 0.0f, {}, true, nullptr, nullptr).hidden_flags[1], 1);
}

TEST(FrameStateForRender, GivesOnePointPerPointItemOfWhichThereAreNoneYet) {
    PosedScene p;
    p.add_guarded_character(1.0f, {1.0f, 2.0f, 3.0f});
    // Neither a posed guard nor a bound character yields a point by itself, so the result stays
    // empty.
    p.scene.skinned_models[0].object_binding = 4;
    EXPECT_TRUE(frame_state_for_render(p.scene, 0, 0, 0.0f, {}).empty());
}

}  // namespace
}  // namespace gw::scene
