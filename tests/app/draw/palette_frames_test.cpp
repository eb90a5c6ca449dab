#include "app/draw/palette_frames.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <vector>

#include "game/sim/sim.hpp"
#include "render/collect.hpp"
#include "support/app/palette_history.hpp"
#include "support/scene/scene_kit.hpp"
#include "support/scene/shot_kit.hpp"

namespace gw::app {
namespace palette_frames_test {

using test::row_at;
using ScriptedPalette = test::ScriptedPaletteQueries;
using RecordingSink = test::RecordingPaletteSink;

TEST(CapturePalette, ListsTheRowsAFullRescanFindsExceptNewlyStampedOnes) {
    std::mt19937 random(145);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ScriptedPalette scene;
    std::vector<Mat4> rows(300);
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = row_at(float(i), 0, 0);
    for (int capture = 0; capture < 8; ++capture) {
        for (int k = 0; k < 30; ++k) rows[random() % rows.size()][3][1] += 0.5f;
        if (capture == 3) rows[7][1][1] = nan;  // never equal, also to itself
        scene.builds.push_back(rows);
    }
    scene.builds.push_back(std::vector<Mat4>(10));  // a build of another size
    PaletteFrames frames;
    const scene::ViewRecord view{};
    std::vector<Mat4> last;
    for (std::size_t capture = 0; capture < scene.builds.size(); ++capture) {
        SCOPED_TRACE(capture);
        scene.counters = {static_cast<std::uint32_t>(capture * 10), 0};
        scene.effect_rows[static_cast<std::uint32_t>(capture * 10 - 10)] = {5, 9, 299};
        ASSERT_TRUE(frames.capture_palette(scene, true, 0.0f, view));
        const std::vector<Mat4>& now = scene.builds[capture];
        std::vector<std::uint32_t> rescan;
        if (capture > 0 && last.size() == now.size())
            for (std::uint32_t i = 0; i < now.size(); ++i) {
                bool same = true;
                for (std::size_t a = 0; a < 4; ++a)
                    for (std::size_t b = 0; b < 4; ++b) same = same && last[i][a][b] == now[i][a][b];
                if (!same && i != 5 && i != 9 && i != 299) rescan.push_back(i);
            }
        EXPECT_EQ(frames.changed_rows, rescan);
        ASSERT_EQ(frames.blended.size(), now.size());
        EXPECT_EQ(std::memcmp(frames.blended.data(), now.data(), now.size() * sizeof(Mat4)), 0);
        last = now;
    }
    // The first capture asks from its own counter, later ones from the last.
    EXPECT_EQ(scene.asked_since[0], 0u);
    EXPECT_EQ(scene.asked_since[4], 30u);
}

TEST(CapturePalette, ComparesEveryElementOfARowAsFloats) {
    // Row 1 differs in one element at a time, so a compare that skips or
    // merges elements misses it; zeros of either sign are equal, a NaN in
    // both captures is not.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::size_t element;  // column · 4 + row
        float before, now;
        bool changed;
    };
    std::vector<Case> cases;
    for (std::size_t e = 0; e < 16; ++e) cases.push_back({e, 2.0f, 2.5f, true});
    cases.push_back({5, 0.0f, -0.0f, false});
    cases.push_back({15, -0.0f, 0.0f, false});
    cases.push_back({10, nan, nan, true});
    cases.push_back({3, 1.0f, nan, true});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        std::vector<Mat4> before(3, row_at(1, 2, 3)), now = before;
        before[1][c.element / 4][c.element % 4] = c.before;
        now[1][c.element / 4][c.element % 4] = c.now;
        ScriptedPalette scene;
        scene.builds = {before, now};
        PaletteFrames frames;
        ASSERT_TRUE(frames.capture_palette(scene, true, 0.0f, {}));
        ASSERT_TRUE(frames.capture_palette(scene, true, 0.0f, {}));
        EXPECT_EQ(frames.changed_rows, c.changed ? std::vector<std::uint32_t>{1} : std::vector<std::uint32_t>{});
    }
}

TEST(CapturePalette, CapturesOnlyWhenTheSimulationAdvancedAndReusesOldBuffers) {
    ScriptedPalette scene;
    for (int i = 0; i < 5; ++i) scene.builds.push_back(std::vector<Mat4>(64, row_at(float(i), 0, 0)));
    PaletteFrames frames;
    const scene::ViewRecord view{};
    const std::uint32_t before = palette_capture_counter().load();
    EXPECT_TRUE(frames.capture_palette(scene, false, 0.0f, view));  // no palette yet
    EXPECT_FALSE(frames.capture_palette(scene, false, 0.0f, view));
    EXPECT_TRUE(frames.capture_palette(scene, true, 0.0f, view));
    const Mat4* oldest = frames.previous->matrices.data();
    EXPECT_TRUE(frames.capture_palette(scene, true, 0.0f, view));
    // The third capture refilled the first one's storage.
    EXPECT_EQ(frames.current->matrices.data(), oldest);
    EXPECT_EQ(palette_capture_counter().load() - before, 3u);
    EXPECT_EQ(scene.built, 3u);
}

struct BlendRig {
    ScriptedPalette scene;
    RecordingSink sink;
    PaletteFrames frames;
    BlendInputs in;
    std::vector<std::uint8_t> cels{0, 1};

    void capture() { frames.capture_palette(scene, true, 0.0f, scene::ViewRecord{}); }
    void frame(bool captured = false) { frames.blend_and_upload(scene, sink, in, captured); }
};

TEST(BlendAndUpload, UploadsTheCurrentPaletteUntilTwoCapturesOrWithInterpolationOff) {
    for (const bool interpolate : {true, false}) {
        SCOPED_TRACE(interpolate);
        BlendRig rig;
        rig.scene.builds = {{row_at(0, 0, 0), row_at(1, 0, 0)}, {row_at(2, 0, 0), row_at(1, 0, 0)}};
        rig.in.interpolate = interpolate;
        rig.in.t = 0.5f;
        rig.capture();
        rig.frame(true);
        EXPECT_EQ(rig.sink.uploads.back(), rig.scene.builds[0]);
        rig.capture();
        rig.frame(true);
        const Mat4 want = interpolate ? row_at(1, 0, 0) : row_at(2, 0, 0);
        EXPECT_EQ(rig.sink.uploads.back()[0], want);
        EXPECT_EQ(rig.sink.uploads.back()[1], row_at(1, 0, 0));
    }
}

TEST(BlendAndUpload, PutsBackTheRowsTheVisibilityPassHidTheFrameBefore) {
    test::PaletteHistory history;
    history.capture({row_at(0, 0, 0), row_at(1, 0, 0), row_at(2, 0, 0)})
        .capture({row_at(0, 2, 0), row_at(1, 0, 0), row_at(2, 0, 0)})
        .guards({{.row = 2, .key = 7}}, {0, 1}, {1, 2});
    PaletteFrames frames;
    RecordingSink sink;
    history.capture_all(frames);
    frames.blend_and_upload(history.queries, sink, history.inputs(0.25f), true);
    EXPECT_EQ(sink.uploads.back()[0], row_at(0, 0.5f, 0));
    EXPECT_EQ(sink.uploads.back()[2], history.queries.parked);
    EXPECT_EQ(frames.restore_rows, (std::vector<std::uint32_t>{1, 2}));
    // Now nothing is hidden: the rows come back from the current palette.
    history.queries.hide = {};
    frames.blend_and_upload(history.queries, sink, history.inputs(0.75f), false);
    EXPECT_EQ(sink.uploads.back()[0], row_at(0, 1.5f, 0));
    EXPECT_EQ(sink.uploads.back()[1], row_at(1, 0, 0));
    EXPECT_EQ(sink.uploads.back()[2], row_at(2, 0, 0));
    EXPECT_TRUE(frames.restore_rows.empty());
}

TEST(BlendAndUpload, WithInterpolationOffHidesThroughTheBlendedListAndRestoresNothingLater) {
    BlendRig rig;
    rig.scene.builds = {{row_at(0, 0, 0), row_at(1, 0, 0)}};
    rig.scene.guards = {{.row = 1, .key = 3}};
    rig.scene.hide = {1};
    rig.in.visible = std::span<const std::uint8_t>(rig.cels);
    rig.capture();
    rig.frame(true);
    EXPECT_EQ(rig.sink.uploads.back()[1], rig.scene.parked);
    rig.scene.hide = {};
    rig.frame();
    EXPECT_EQ(rig.sink.uploads.back()[1], row_at(1, 0, 0));
}

// The held weapon, fixed in the camera's space in both captures, stays fixed
// to the drawn camera; a cut-scene camera or a missing captured camera leaves
// its world-space blend.
TEST(BlendAndUpload, KeepsViewModelRowsOnTheDrawnCameraOutsideCutScenes) {
    const render::CameraPose p{.x = 0, .y = 1.5f, .z = 0, .yaw = 0.1f, .pitch = 0, .fov = 1};
    const render::CameraPose c{.x = 2, .y = 1.5f, .z = 1, .yaw = 1.1f, .pitch = 0.2f, .fov = 1};
    const render::CameraPose d{.x = 1, .y = 1.5f, .z = 0.5f, .yaw = 0.6f, .pitch = 0.1f, .fov = 1};
    const Mat4 in_camera = row_at(0.3f, -0.2f, 0.8f);
    struct Row {
        const char* name;
        bool cut_scene, cameras;
        bool anchored;
    };
    const Row rows[] = {{"player's view", false, true, true}, {"cut-scene", true, true, false}, {"no cameras", false, false, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BlendRig rig;
        rig.scene.builds = {{console_mat4_mul(in_camera, render::camera_frame(p))},
                            {console_mat4_mul(in_camera, render::camera_frame(c))}};
        rig.scene.view_rows = {0};
        rig.scene.cut_scene = row.cut_scene;
        rig.capture();
        rig.capture();
        rig.in.interpolate = true;
        rig.in.t = 0.5f;
        if (row.cameras) {
            rig.in.previous_camera = p;
            rig.in.current_camera = c;
        }
        rig.in.drawn_camera = d;
        rig.frame(true);
        const Mat4 got = rig.sink.uploads.back()[0];
        const Mat4 anchored = console_mat4_mul(in_camera, render::camera_frame(d));
        float off = 0;
        for (std::size_t i = 0; i < 4; ++i)
            for (std::size_t j = 0; j < 4; ++j) off = std::max(off, std::fabs(got[i][j] - anchored[i][j]));
        EXPECT_EQ(off < 1e-4f, row.anchored) << off;
    }
}

TEST(BlendAndUpload, WritesObjectRowsOnCapturingFramesOrWithoutASimulation) {
    struct Row {
        bool sim, captured, nonempty;
        std::size_t writes;
    };
    const Row rows[] = {{true, true, true, 1}, {true, false, true, 0}, {false, false, true, 1}, {true, true, false, 0}};
    for (const Row& row : rows) {
        BlendRig rig;
        rig.scene.builds = {{row_at(0, 0, 0)}};
        rig.scene.sim = row.sim;
        if (row.nonempty) rig.scene.object_words = {1, 2, 3};
        rig.capture();
        rig.frame(row.captured);
        EXPECT_EQ(rig.sink.object_writes.size(), row.writes) << row.sim << row.captured << row.nonempty;
    }
    // Before the first capture nothing is uploaded or written.
    BlendRig empty;
    empty.frame(true);
    EXPECT_TRUE(empty.sink.uploads.empty());
    EXPECT_TRUE(empty.sink.object_writes.empty());
}

// The capture compares effect nodes by their serial and flying pieces by
// their render-slot stamp: mixing the two counters up would blend new
// effects from where the previous capture never saw them.
TEST(ScenePaletteQueriesStamps, AreTheNodeSerialThenThePieceStampAndZeroWithoutASimulation) {
    scene::Scene s;
    EXPECT_EQ(ScenePaletteQueries(s).stamp_counters(), (std::array<std::uint32_t, 2>{0, 0}));
    objects::Effects& fx = s.sim.emplace().drones.effects;
    fx.next_serial = 12;
    fx.stamp_counter = 34;
    EXPECT_EQ(ScenePaletteQueries(s).stamp_counters(), (std::array<std::uint32_t, 2>{12, 34}));
}

// The frame's own queries on a running level: the live guards' carried rows
// come from the scene, and the visible list parks those of guards whose cel
// no drawn node shows, for that frame only.
TEST(ScenePaletteQueriesGuards, ParkTheCarriedRowsOfGuardsInAnUnseenCelForOneFrame) {
    test::ShotKit kit;
    scene::Scene& s = kit.scene;
    std::map<std::uint32_t, std::size_t> cels;
    for (std::size_t j = 0; j < s.guard_draw_entries.size(); ++j)
        if (s.guard_draw_entries[j].present != 0) cels.emplace(s.guard_draw_entries[j].key, j);
    ASSERT_GE(cels.size(), 2u);
    const std::uint32_t unseen = cels.begin()->first, seen = std::next(cels.begin())->first;
    // Two attachments on a bone of each guard's character.
    for (std::uint32_t c = 0; c < s.sim->character_guards.size(); ++c)
        if (s.sim->character_guards[c])
            for (int k = 0; k < 2; ++k) {
                scene::SceneInstance on_bone;
                on_bone.owner = c;
                on_bone.bone = k;
                s.instances.push_back(on_bone);
            }
    auto& guards = s.sim->drones.guards;
    for (std::size_t g = 0; g < guards.size(); ++g) {
        guards[g].cell = g % 2 == 0 ? unseen : seen;
        guards[g].in_play = 1;
        guards[g].dead = 0;
    }
    ScenePaletteQueries queries(s);
    const std::vector<scene::GuardRow> refs = queries.guard_refs();
    std::vector<std::uint32_t> hidden;
    for (const scene::GuardRow& r : refs)
        if (r.key == unseen) hidden.push_back(r.row);
    ASSERT_FALSE(hidden.empty());
    ASSERT_LT(hidden.size(), refs.size());

    std::vector<std::uint8_t> visible(s.guard_draw_entries.size(), 1);
    for (std::size_t j = 0; j < visible.size(); ++j)
        if (s.guard_draw_entries[j].present != 0 && s.guard_draw_entries[j].key == unseen) visible[j] = 0;
    PaletteFrames frames;
    RecordingSink sink;
    ASSERT_TRUE(frames.capture_palette(queries, true, 0.0f, scene::ViewRecord{}));
    ASSERT_TRUE(frames.capture_palette(queries, true, 0.0f, scene::ViewRecord{}));
    BlendInputs in;
    in.interpolate = true;
    in.t = 0.5f;
    in.visible = std::span<const std::uint8_t>(visible);
    frames.blend_and_upload(queries, sink, in, true);
    const std::vector<Mat4>& current = frames.current->matrices;
    ASSERT_EQ(sink.uploads.back().size(), current.size());
    for (std::uint32_t i = 0; i < current.size(); ++i) {
        const bool parked = std::find(hidden.begin(), hidden.end(), i) != hidden.end();
        EXPECT_EQ(sink.uploads.back()[i], parked ? scene::PARKED_ROW : current[i]) << i;
    }
    EXPECT_EQ(frames.restore_rows, hidden);
    // The next frame sees every cel: the rows come back.
    visible.assign(visible.size(), 1);
    frames.blend_and_upload(queries, sink, in, false);
    EXPECT_EQ(sink.uploads.back(), current);
}

}  // namespace palette_frames_test
}  // namespace gw::app

namespace gw::app {
namespace palette_frames_test {

// The held weapon's view model on a running level: its character rows and
// the rows of what sits on its bones, only while the player's own eyes give
// the view.
struct HeldView {
    HeldView() {
        scene::Scene& s = kit.scene;
        kit.step(0);
        if (s.view_models.empty()) return;
        const auto [weapon, character] = *s.view_models.rbegin();
        held = character;
        s.sim->player.weapon.current = weapon;
        // One item on a bone of the view model, one on another character's
        // bone, and a free object whose owner field is left at the view
        // model's index: only the first is carried by the view model.
        scene::SceneInstance on_bone;
        on_bone.owner = static_cast<std::uint32_t>(held);
        s.instances.push_back(on_bone);
        on_bone.owner = static_cast<std::uint32_t>(held == 0 ? 1 : 0);
        s.instances.push_back(on_bone);
        scene::SceneInstance free_object;
        free_object.kind = 1;
        free_object.object_id = 7;
        free_object.owner = static_cast<std::uint32_t>(held);
        s.instances.push_back(free_object);
    }
    // The rows while the view model shows: its root and bones, then every
    // earlier instance on its bones, then the one added here.
    std::vector<std::uint64_t> expected() const {
        const scene::Scene& s = kit.scene;
        const scene::PaletteLayout layout = s.palette_layout();
        std::vector<std::uint64_t> rows;
        for (std::uint64_t r = 0; r <= scene::palette_bone_count(s.skinned_models[held]); ++r)
            rows.push_back(layout.char_rows[held] + r);
        for (std::size_t i = 0; i + 3 < s.instances.size(); ++i) {
            const scene::SceneInstance& in = s.instances[i];
            if (in.kind == 0 && in.owner == held && !in.pool_slot && !in.projectile_slot && !in.particle_slot &&
                in.script_bound == 0)
                rows.push_back(layout.attach_row_base + i);
        }
        rows.push_back(layout.attach_row_base + s.instances.size() - 3);
        return rows;
    }
    // A monitor showing security camera `camera` (which need not be one of the level's).
    void show_monitor(std::uint64_t camera) {
        objects::Monitor monitor;
        monitor.camera = camera;
        monitor.state = objects::Monitors::SHOWING;
        kit.scene.sim->drones.monitors.list.push_back(monitor);
    }
    std::uint64_t add_security_camera() {
        auto& rotators = kit.scene.sim->drones.path_rotators.rotators;
        rotators.emplace_back();
        return rotators.size() - 1;
    }
    test::SceneKit kit;
    std::uint64_t held = 0;
};

ai::LevelItem kind7_item(std::int32_t holder) {
    ai::LevelItem item;
    item.kind = 7;
    item.holder = holder;
    return item;
}

TEST(ViewModelRows, FollowThePlayersEyesOnly) {
    using Change = void (*)(HeldView&);
    const struct {
        const char* name;
        Change set;
        bool shown;
    } cases[] = {
        {"the player's eyes", [](HeldView&) {}, true},
        {"another camera source", [](HeldView& v) { v.kit.scene.camera_source = 0; }, false},
        {"a monitor shows a camera of the level",
         [](HeldView& v) { v.show_monitor(v.add_security_camera()); }, false},
        {"a monitor shows a camera outside the list", [](HeldView& v) { v.show_monitor(999); }, true},
        {"a loose kind-7 item", [](HeldView& v) { v.kit.scene.sim->drones.items.push_back(kind7_item(-1)); }, false},
        {"a held kind-7 item", [](HeldView& v) { v.kit.scene.sim->drones.items.push_back(kind7_item(0)); }, true},
        {"sidling right", [](HeldView& v) { v.kit.scene.sim->local_slot.body->substate = 7; }, false},
        {"sidling left", [](HeldView& v) { v.kit.scene.sim->local_slot.body->substate = 8; }, true},
        {"a guided action", [](HeldView& v) { v.kit.scene.sim->local_slot.body->action = 2; }, false},
        {"a weapon without a view model", [](HeldView& v) { v.kit.scene.sim->player.weapon.current = 0; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HeldView view;
        ASSERT_FALSE(view.kit.scene.view_models.empty()) << "the kit's level has first-person views";
        ASSERT_TRUE(view.kit.scene.sim->local_slot.body);
        const std::vector<std::uint64_t> want = view.expected();
        ASSERT_GT(want.size(), scene::palette_bone_count(view.kit.scene.skinned_models[view.held]) + 1);
        c.set(view);
        ScenePaletteQueries queries(view.kit.scene);
        EXPECT_EQ(queries.view_model_rows(), c.shown ? want : std::vector<std::uint64_t>{});
    }
    EXPECT_TRUE(scene::view_model_rows(scene::Scene{}, scene::PaletteLayout{}).empty());
}

// The objects drawn in the camera's space are the free objects 32 to 34,
// wherever the build put them, counted from the first attachment row.
TEST(CameraSpaceInstances, AreTheFreeObjectsThirtyTwoToThirtyFour) {
    test::ShotKit kit;
    scene::Scene& s = kit.scene;
    const scene::PaletteLayout layout = s.palette_layout();
    std::vector<std::uint64_t> want;
    for (std::size_t i = 0; i < s.instances.size(); ++i)
        if (s.instances[i].kind == 1 && s.instances[i].object_id >= 32 && s.instances[i].object_id <= 34)
            want.push_back(layout.attach_row_base + i);
    scene::SceneInstance scope;
    scope.kind = 1;
    scope.object_id = 33;
    s.instances.insert(s.instances.begin(), scope);  // moves every later row by one
    for (std::uint64_t& row : want) ++row;
    want.insert(want.begin(), layout.attach_row_base);
    ScenePaletteQueries queries(s);
    EXPECT_EQ(queries.camera_space_instances(), want);
}

}  // namespace palette_frames_test
}  // namespace gw::app
