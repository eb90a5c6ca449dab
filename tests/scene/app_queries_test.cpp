/*
 * Checks what a scene reports to the application around it: the overlay drawn over the picture,
 * the palette rows of newly made effects, and the text lines for browsing characters and
 * animations. Each test fills a Scene by hand, usually emplacing its simulation and writing the
 * drone state directly, then calls one query and compares the whole result. The simulation is
 * optional, and the overlay and effect row queries are also asked without one and must come back
 * empty. The guard tests share GuardScene, which each of them alters before asking.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/sim/guard_sequence.hpp"
#include "game/sim/sim.hpp"

#include "scene/app_queries.hpp"
#include "scene/scene.hpp"
#include "scene/skin_palette.hpp"

namespace gw::scene {
namespace {

TEST(HudOverlay, AScriptFlashHoldsItsPeakForHalfItsTimeThenFades) {
    // The rows fit peak times twice the remaining share, capped at the peak: 4 of 10 left at peak
    // 0.5 gives 0.5 * 0.8 = 0.4. A duration of 0 must not reach the division.
    struct Case {
        float remaining, duration, peak, want;
    };
    const Case cases[] = {
        {10.0f, 10.0f, 0.8f, 0.8f},  // just started
        {5.0f, 10.0f, 0.8f, 0.8f},   // exactly half left: still at the peak
        {4.0f, 10.0f, 0.5f, 0.4f},   // fading
        {0.0f, 10.0f, 0.8f, 0.0f},   // over
        {-1.0f, 10.0f, 0.8f, 0.0f},  // past its end
        {5.0f, 0.0f, 0.8f, 0.0f},    // no duration: never drawn
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(flash_value(c.remaining, c.duration, c.peak), c.want) << c.remaining << " of " << c.duration;
}

script::ScriptEntity camera() { return {script::CameraEntity{}}; }

TEST(HudOverlay, TheTimedFadeWinsAndTheCameraOnlyByteGatesThePlainFade) {
    struct Case {
        const char* what;
        // The level falls with time: 15 of 60 elapsed leaves 0.75. An active word counts only when
        // it is exactly 1, so the rows with 2 show no fade.
        std::uint32_t timed_active, elapsed, total;
        std::uint32_t screen_active;
        std::uint8_t camera_only;
        bool camera;
        bool present;
        float level;
    };
    const Case cases[] = {
        {"timed fade, a quarter through", 1, 15, 60, 1, 0, false, true, 0.75f},
        {"timed fade ignores the camera-only byte", 1, 0, 60, 1, 1, false, true, 1.0f},
        {"screen fade", 0, 0, 0, 1, 0, false, true, 0.4f},
        {"camera-only fade without a camera", 0, 0, 0, 1, 1, false, false, 0.0f},
        {"camera-only fade under a camera", 0, 0, 0, 1, 1, true, true, 0.4f},
        {"screen fade not active", 0, 0, 0, 2, 0, true, false, 0.0f},
        {"timed fade active word not 1", 2, 10, 20, 0, 0, false, false, 0.0f},
    };
    for (const Case& c : cases) {
        Scene s;
        ai::Drones& d = s.sim.emplace().drones;
        d.timed_fade = {c.timed_active, c.elapsed, c.total};
        d.screen_fade.active = c.screen_active;
        // The value is the same in each row, so a level of 0.4 shows that the plain fade was used
        // and any other level that it was not.
        d.screen_fade.value = 0.4f;
        d.fade_with_camera = c.camera_only;
        if (c.camera) d.script_scene.entities.push_back(camera());
        const HudOverlay o = s.hud_overlay();
        EXPECT_EQ(o.fade.present, c.present) << c.what;
        if (c.present) {
            EXPECT_FLOAT_EQ(o.fade.level, c.level) << c.what;
        }
        // Captions depend on the camera entity alone, whether or not a fade is present.
        EXPECT_EQ(o.captions, c.camera) << c.what;
    }
}

TEST(HudOverlay, ATimedFadeOfNoLengthHasNoLevelAboveZero) {
    Scene s;
    s.sim.emplace().drones.timed_fade = {1, 0, 0};
    const HudOverlay o = s.hud_overlay();
    EXPECT_TRUE(o.fade.present);
    // The form of this check matters: 0 / 0 gives NaN, and NaN > 0 is false, so both 0 and NaN
    // pass. EXPECT_LE would fail on NaN.
    EXPECT_FALSE(o.fade.level > 0.0f);
}

TEST(HudOverlay, ScriptSpritesComeFromTheScreenRectanglesInListOrder) {
    Scene s;
    EXPECT_EQ(s.hud_overlay(), HudOverlay{});  // no simulation
    ai::Drones& d = s.sim.emplace().drones;
    d.script_scene.entities.push_back({script::RectEntity{.value = 0x3000010, .x0 = 8, .y0 = 16, .x1 = 64, .y1 = 32}});
    d.script_scene.entities.push_back({script::PointEntity{}});
    d.script_scene.entities.push_back({script::FreeEntity{}});
    d.script_scene.entities.push_back({script::RectEntity{.value = 0x3000002, .x0 = 1, .y0 = 2, .x1 = 3, .y1 = 4}});
    d.letterbox = 1;
    // Time left, duration and peak: 30 of 40 is more than half, so the flash below is still at its
    // peak of 0.9.
    d.white_flash = {30.0f, 40.0f, 0.9f};
    const HudOverlay o = s.hud_overlay();
    EXPECT_EQ(o.sprites, (std::vector<ScriptSprite>{{0x3000010, 8, 16, 64, 32}, {0x3000002, 1, 2, 3, 4}}));
    EXPECT_EQ(o.letterbox, 1);
    EXPECT_FLOAT_EQ(o.flash, 0.9f);
    EXPECT_FALSE(o.captions);  // no camera: no captions
}

// An instance tied to a pool entry. Note that PoolSlot takes the id first and the kind second, the
// reverse of the parameters here.
SceneInstance anchored(std::uint8_t kind, std::uint64_t id) {
    SceneInstance a;
    a.pool_slot = PoolSlot{id, kind, 0};
    return a;
}

objects::EffectNode node(std::uint8_t id, std::uint32_t serial) {
    objects::EffectNode n;
    n.id = id;
    n.serial = serial;
    return n;
}

TEST(NewEffectRows, AttachmentsOnEffectsStampedSinceTheCaptureAreReported) {
    Scene s;
    PaletteLayout layout;
    layout.attach_row_base = 40;
    EXPECT_TRUE(s.new_effect_rows(layout, 0).empty());  // no simulation
    objects::Effects& fx = s.sim.emplace().drones.effects;
    fx.nodes = {node(7, 99), node(3, 100), node(9, 150), node(5, 101)};
    // The row is the base plus the position in this list, and instances without a pool slot still
    // take up a position. Id 9 at position 4 gives 44, id 5 at position 5 gives 45.
    s.instances = {anchored(0, 3), SceneInstance{}, anchored(0, 7), anchored(2, 9), anchored(0, 9), anchored(0, 5)};

    struct Case {
        // Read as signed, 0xFFFFFFFF would be -1, below each stamp, and would report all the
        // effect nodes instead of none.
        std::uint32_t since;
        std::vector<std::uint32_t> rows;
    };
    const Case cases[] = {
        {100, {40, 44, 45}},                    // stamp 100 counts, 99 does not; kind 2 is not an effect node
        {101, {44, 45}},     {150, {44}},       // one id: the plain comparison
        {151, {}},           {0xFFFFFFFF, {}},  // compared unsigned
    };
    for (const Case& c : cases) EXPECT_EQ(s.new_effect_rows(layout, c.since), c.rows) << c.since;
}

// The three piece types share no base here, only members named stamp and slot, hence a template.
template <class Piece>
Piece stamped(std::uint32_t stamp, std::uint16_t slot) {
    Piece p;
    p.stamp = stamp;
    p.slot = slot;
    return p;
}

TEST(NewEffectRows, NodeRowsFollowTheRenderSlotsOfAllThreeLists) {
    Scene s;
    PaletteLayout layout;
    layout.attach_row_base = 10;
    EXPECT_TRUE(s.new_effect_node_rows(layout, 0).empty());  // no simulation
    ai::Drones& d = s.sim.emplace().drones;
    d.effects.debris.push_back(stamped<objects::Debris>(20, 4));
    d.breakables.debris.push_back(stamped<objects::BreakDebris>(25, 127));
    d.explosion_pieces.push_back(stamped<objects::ExplosionDebris>(30, 128));  // past the render slots: never reported
    d.explosion_pieces.push_back(stamped<objects::ExplosionDebris>(5, 6));
    // Here the id is a render slot and the kind must be 2. Slot 127 at position 0 gives row 10,
    // slot 6 gives 12 and slot 4 gives 14; position 3 has slot 4 too, but kind 0.
    s.instances = {anchored(2, 127), anchored(2, 128), anchored(2, 6), anchored(0, 4), anchored(2, 4)};
    EXPECT_EQ(s.new_effect_node_rows(layout, 20), (std::vector<std::uint32_t>{10, 14}));
    EXPECT_EQ(s.new_effect_node_rows(layout, 0), (std::vector<std::uint32_t>{10, 12, 14}));
    EXPECT_TRUE(s.new_effect_node_rows(layout, 31).empty());
}

// A guard character of skeleton 3 whose script 0x6000100 starts with
// sequence 0x4000021 on frames 1 to 30.
struct GuardScene {
    Scene scene;
    GuardScene() {
        sim::Sim& s = scene.sim.emplace();
        SequenceTable script;
        // Only the kind 0 record is a step: first frame, last frame, then the low part of the
        // sequence id. The record before it must be passed over.
        script.records = {{.values = {1, 2}, .kind = 1}, {.values = {1, 30, 0x21}, .kind = 0}};
        s.assets.scripts[0x6000100] = script;
        SkinnedModel c;
        c.skeleton_id = 0x103;  // skeleton byte 3
        scene.skinned_models = {c, c, c};
        objects::Drone g;
        g.in_play = 1;
        g.control_key = 57;
        g.state = 0x1a;
        g.anim_present = 1;
        g.anim_resource = 0x6000100;
        // The list takes a copy, so g can be changed and pushed again as the second guard.
        s.drones.guards.push_back(g);
        g.control_key = 58;
        g.in_play = 0;
        s.drones.guards.push_back(g);
        // The guard of each character: character 1 has none and character 2 has guard 1, which is
        // not in play. That leaves character 0 as the only one that can give a line.
        s.character_guards = {0, std::nullopt, 1};
    }
};

TEST(BrowseCharacter, ListsTheGuardsWhoseSequenceIsNotIndexedForTheirSkeleton) {
    struct Case {
        const char* what;
        std::optional<sim::AnimIndexEntry> entry;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"not indexed",
         std::nullopt,
         {"char 0 drone 0 (placement 57) state 0x1a script Some(6000100) seq Some(4000021) indexed None mesh skeleton 3"}},
        {"indexed for another skeleton",
         sim::AnimIndexEntry{6, 12},
         {"char 0 drone 0 (placement 57) state 0x1a script Some(6000100) seq Some(4000021) indexed Some((6, 12)) mesh "
          "skeleton 3"}},
        {"resolves", sim::AnimIndexEntry{3, 12}, {}},
    };
    for (const Case& c : cases) {
        GuardScene k;
        // An entry holds the skeleton first, then the index. {3, 12} matches the mesh's skeleton
        // and silences the line; {6, 12} is printed as a mismatch.
        if (c.entry) k.scene.sim->anim_index[0x4000021] = *c.entry;
        EXPECT_EQ(k.scene.browse_character(), c.lines) << c.what;
    }
}

TEST(BrowseCharacter, AGuardWithoutAScriptShowsNoSequence) {
    GuardScene k;
    // The resource id is still set, so the flag alone must decide that there is no script.
    k.scene.sim->drones.guards[0].anim_present = 0;
    EXPECT_EQ(k.scene.browse_character(),
              (std::vector<std::string>{
                  "char 0 drone 0 (placement 57) state 0x1a script None seq None indexed None mesh skeleton 3"}));
    k.scene.sim->drones.guards[0].anim_present = 1;
    k.scene.sim->drones.guards[0].anim_resource = 0x6000abc;  // not in the level
    EXPECT_EQ(
        k.scene.browse_character(),
        (std::vector<std::string>{
            "char 0 drone 0 (placement 57) state 0x1a script Some(6000abc) seq None indexed None mesh skeleton 3"}));
}

TEST(GuardSequence, TheStepCoveringTheNextFrameNamesTheSequence) {
    GuardScene k;
    sim::Sim& s = *k.scene.sim;
    SequenceTable& script = s.assets.scripts[0x6000100];
    script.records.push_back({.values = {31, 60, 0x22}, .kind = 0});
    s.anim_index[0x4000021] = {3, 5};
    s.anim_index[0x4000022] = {3, 6};
    struct Case {
        std::uint32_t frame_index;
        std::uint8_t skeleton;
        std::optional<sim::GuardSequence> want;
    };
    // The lookup uses the frame index plus one: 30 looks for frame 31, which falls in the step 31
    // to 60, and yields index 6. The second value returned is that next frame.
    const Case cases[] = {
        {0, 3, sim::GuardSequence{5, 1}},
        {30, 3, sim::GuardSequence{6, 31}},
        {80, 3, sim::GuardSequence{5, 81}},  // no step covers it: the first plain step
        {0, 4, std::nullopt},                // indexed for skeleton 3 only
    };
    for (const Case& c : cases) {
        s.drones.guards[0].anim_frame_index = c.frame_index;
        EXPECT_EQ(sim::guard_sequence(s, 0, c.skeleton), c.want) << c.frame_index;
    }
    EXPECT_EQ(sim::guard_sequence(s, 9, 3), std::nullopt);  // past the guard list
}

AnimChannelBlock sequence(std::uint32_t id, std::uint16_t frames) {
    AnimChannelBlock b;
    b.id = id;
    b.frame_count = frames;
    return b;
}

TEST(StartAnimations, BrowsingShowsOneSequencePerSkeleton) {
    Scene s;
    SkinnedModel c;
    // Only the low byte names the skeleton, so 0x203 and 0x103 share one entry. The text is in
    // skeleton order, although 5 is added first.
    for (const std::uint16_t skeleton : {std::uint16_t{0x105}, std::uint16_t{0x203}, std::uint16_t{0x103},
                                         std::uint16_t{0x109}}) {
        c.skeleton_id = skeleton;
        s.skinned_models.push_back(c);
    }
    s.anim_banks[3] = {sequence(0x4000001, 12), sequence(0x4000002, 30), sequence(0x40000ab, 7)};
    // The selection wraps on each skeleton's own count: 5 % 3 = 2 picks the third of three, and 5
    // % 1 = 0 the only one.
    s.anim_banks[5] = {sequence(0x4000100, 5)};
    // Skeleton 9 has no sequences: no text.
    EXPECT_EQ(s.start_animations(true, 5), "skel 3: 040000ab (7 frames, 3/3); skel 5: 04000100 (5 frames, 1/1)");
    EXPECT_EQ(s.start_animations(true, 0), "skel 3: 04000001 (12 frames, 1/3); skel 5: 04000100 (5 frames, 1/1)");
    EXPECT_EQ(skeleton_browse_line(s, 9, 0), "");
}

TEST(StartAnimations, TheGameTextListsEachStartAnimationOnce) {
    Scene s;
    EXPECT_EQ(s.start_animations(false, 0), "game start animations (scripts ); [ ] = browse sequences");
    SkinnedModel c;
    // The duplicate id must appear once, the model without one must add nothing, and the ids must
    // come out in rising order, not in model order.
    for (const std::optional<std::uint32_t> id :
         {std::optional<std::uint32_t>(0x6000200), std::optional<std::uint32_t>(),
          std::optional<std::uint32_t>(0x60000ff), std::optional<std::uint32_t>(0x6000200)}) {
        c.start_anim_id = id;
        s.skinned_models.push_back(c);
    }
    // The browse selection of 3 leaves no trace in this text; it matters only when browsing.
    EXPECT_EQ(s.start_animations(false, 3),
              "game start animations (scripts 060000ff, 06000200); [ ] = browse sequences");
}

}  // namespace
}  // namespace gw::scene
