/*
 * Drives PaletteFrames without a renderer: a scripted scene hands out ready-made palettes and a
 * recording sink copies whatever is uploaded, so results can be compared matrix by matrix. A
 * capture takes the next scripted build, moves the current palette to previous and lists the rows
 * that differ; the blend then mixes the two by `t`, lets the visibility pass park rows and uploads
 * the result. A blend between two poses therefore needs two captures first. The last test leaves
 * the script aside and checks the real scene's stamp counters.
 */
#include "app/palette_frames.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <random>

#include "game/sim/sim.hpp"

namespace gw::app {
namespace {

// The translation sits in the fourth row, so m[3][0] to m[3][2] are x, y and z, and a matrix
// product applies its left factor first.
Mat4 row_at(float x, float y, float z) {
    Mat4 m = scene::IDENTITY;
    m[3] = {x, y, z, 1.0f};
    return m;
}

// The scene's queries as a script: the palette each capture builds, the
// stamped rows and guard rows it reports, and what the visibility pass hides.
struct ScriptedPalette final : PaletteQueries {
    // Each capture takes the next entry and `at` throws past the end, so a test has to script at
    // least as many builds as it makes captures.
    std::vector<std::vector<Mat4>> builds;  // one per capture, in order
    std::size_t built = 0;
    bool sim = true;
    std::array<std::uint32_t, 2> counters{};
    std::map<std::uint32_t, std::vector<std::uint32_t>> effect_rows;  // by `since`
    std::vector<std::uint32_t> asked_since;
    std::vector<scene::GuardRow> guards;
    std::vector<std::uint64_t> view_rows, instances;
    std::vector<std::uint32_t> hide;  // rows the visibility pass parks
    std::vector<std::uint32_t> object_words;
    const Mat4 parked = row_at(0, -10000, 0);

    void skin_palette(float, const scene::ViewRecord&, std::vector<Mat4>& m, std::vector<PaletteColour>& c) override {
        const std::vector<Mat4>& next = builds.at(built++);
        // Assigning into the caller's vector keeps its storage when the capacity suffices. The
        // buffer reuse test compares data pointers and would fail if a fresh vector were moved in
        // here.
        m.assign(next.begin(), next.end());
        c.assign(m.size(), {1, 1, 1, 1});
    }
    bool has_sim() const override { return sim; }
    std::array<std::uint32_t, 2> stamp_counters() const override { return counters; }
    // Answers for an exact `since` value and gives an empty list for others, so a capture that
    // asks from the wrong counter gets no stamped rows and its changed rows come out wrong. The
    // values asked for are kept for the test to read.
    std::vector<std::uint32_t> new_effect_rows(std::uint32_t since) override {
        asked_since.push_back(since);
        const auto it = effect_rows.find(since);
        return it == effect_rows.end() ? std::vector<std::uint32_t>{} : it->second;
    }
    std::vector<std::uint32_t> new_effect_node_rows(std::uint32_t) override { return {}; }
    std::vector<scene::GuardRow> guard_refs() override { return guards; }
    std::vector<std::uint64_t> camera_space_instances() override { return instances; }
    std::vector<std::uint64_t> view_model_rows() override { return view_rows; }
    bool cut_scene = false;
    bool cut_scene_camera() const override { return cut_scene; }
    // Parks rows in the span it is given, as the scene's pass would, and returns their numbers.
    // The scripted list alone decides what is hidden; the guard rows and visibility bytes are
    // ignored.
    std::vector<std::uint32_t> hide_unseen_guard_attachments(std::span<Mat4> m, std::span<const scene::GuardRow>,
                                                             std::span<const std::uint8_t>) override {
        for (const std::uint32_t r : hide) m[r] = parked;
        return hide;
    }
    std::vector<std::uint32_t> object_rows() override { return object_words; }
};

struct RecordingSink final : PaletteSink {
    // Copies, because the spans passed in view buffers that the next frame writes again.
    std::vector<std::vector<Mat4>> uploads;
    std::vector<std::vector<std::uint32_t>> object_writes;
    void upload_palette(std::span<const Mat4> m, std::span<const PaletteColour>) override {
        uploads.emplace_back(m.begin(), m.end());
    }
    void write_object_rows(std::span<const std::uint32_t> w) override { object_writes.emplace_back(w.begin(), w.end()); }
};

TEST(CapturePalette, ListsTheRowsAFullRescanFindsExceptNewlyStampedOnes) {
    // A fixed seed makes the same rows change on every run.
    std::mt19937 random(145);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ScriptedPalette scene;
    std::vector<Mat4> rows(300);
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = row_at(float(i), 0, 0);
    for (int capture = 0; capture < 8; ++capture) {
        // Rows are picked with repeats, so at most 30 of the 300 move in a build. The edits add
        // up, as `rows` carries over from one build to the next.
        for (int k = 0; k < 30; ++k) rows[random() % rows.size()][3][1] += 0.5f;
        // `rows` keeps the NaN, so row 7 counts as changed in captures 3 to 7, even where its
        // bytes are the same as before. A bytewise comparison in the capture would miss it.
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
        // Keyed by the counter of the capture before: capture 4 has counter 40 and finds its rows
        // under 30. At capture 0 the key wraps to a huge number that is not asked for, so the
        // first capture gets no stamped rows.
        scene.effect_rows[static_cast<std::uint32_t>(capture * 10 - 10)] = {5, 9, 299};
        ASSERT_TRUE(frames.capture_palette(scene, true, 0.0f, view));
        const std::vector<Mat4>& now = scene.builds[capture];
        std::vector<std::uint32_t> rescan;
        // Rows of palettes of different sizes do not correspond, so the last build, 10 rows after
        // 300, must list no changes.
        if (capture > 0 && last.size() == now.size())
            for (std::uint32_t i = 0; i < now.size(); ++i) {
                bool same = true;
                for (std::size_t a = 0; a < 4; ++a)
                    for (std::size_t b = 0; b < 4; ++b) same = same && last[i][a][b] == now[i][a][b];
                // Newly stamped rows have no earlier pose to blend from, so they must be left out
                // even when their matrices differ.
                if (!same && i != 5 && i != 9 && i != 299) rescan.push_back(i);
            }
        EXPECT_EQ(frames.changed_rows, rescan);
        ASSERT_EQ(frames.blended.size(), now.size());
        // Compared as bytes, since the NaN in row 7 would make an equality test fail on identical
        // data.
        EXPECT_EQ(std::memcmp(frames.blended.data(), now.data(), now.size() * sizeof(Mat4)), 0);
        last = now;
    }
    // The first capture asks from its own counter, later ones from the last.
    EXPECT_EQ(scene.asked_since[0], 0u);
    // Capture 4 runs at counter 40 and asks from 30, the value stored by capture 3.
    EXPECT_EQ(scene.asked_since[4], 30u);
}

TEST(CapturePalette, CapturesOnlyWhenTheSimulationAdvancedAndReusesOldBuffers) {
    ScriptedPalette scene;
    for (int i = 0; i < 5; ++i) scene.builds.push_back(std::vector<Mat4>(64, row_at(float(i), 0, 0)));
    PaletteFrames frames;
    const scene::ViewRecord view{};
    // The counter outlives a single PaletteFrames and other tests raise it too, so only its growth
    // is checked.
    const std::uint32_t before = palette_capture_counter().load();
    EXPECT_TRUE(frames.capture_palette(scene, false, 0.0f, view));  // no palette yet
    EXPECT_FALSE(frames.capture_palette(scene, false, 0.0f, view));
    EXPECT_TRUE(frames.capture_palette(scene, true, 0.0f, view));
    // After two captures `previous` holds the first one's matrices, the buffer the next capture is
    // expected to refill. All builds have 64 rows, so refilling needs no reallocation.
    const Mat4* oldest = frames.previous->matrices.data();
    EXPECT_TRUE(frames.capture_palette(scene, true, 0.0f, view));
    // The third capture refilled the first one's storage.
    EXPECT_EQ(frames.current->matrices.data(), oldest);
    EXPECT_EQ(palette_capture_counter().load() - before, 3u);
    EXPECT_EQ(scene.built, 3u);
}

// Keeps capture and blend as separate steps. The `captured` flag given to `frame` is just what the
// blend is told, so a test can set it independently of whether a capture ran.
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
        // Row 0 moves from x 0 to x 2 and row 1 stays. At t 0.5 the blend gives x 1; with
        // interpolation off the current palette's x 2 goes out as it is.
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
    BlendRig rig;
    // Only row 0 moves, from y 0 to y 2, so t 0.25 gives 0.5 and t 0.75 gives 1.5. Rows 1 and 2
    // are equal in both captures, hence not among the changed rows: once parked, they come back
    // only through the restore list.
    rig.scene.builds = {{row_at(0, 0, 0), row_at(1, 0, 0), row_at(2, 0, 0)},
                        {row_at(0, 2, 0), row_at(1, 0, 0), row_at(2, 0, 0)}};
    rig.scene.guards = {{.row = 2, .key = 7}};
    rig.in.interpolate = true;
    rig.in.t = 0.25f;
    rig.in.visible = std::span<const std::uint8_t>(rig.cels);
    rig.capture();
    rig.capture();
    rig.scene.hide = {1, 2};
    rig.frame(true);
    EXPECT_EQ(rig.sink.uploads.back()[0], row_at(0, 0.5f, 0));
    EXPECT_EQ(rig.sink.uploads.back()[2], rig.scene.parked);
    EXPECT_EQ(rig.frames.restore_rows, (std::vector<std::uint32_t>{1, 2}));
    // Now nothing is hidden: the rows come back from the current palette.
    rig.scene.hide = {};
    rig.in.t = 0.75f;
    // No capture in between: this is a second drawn frame between the same two palettes.
    rig.frame();
    EXPECT_EQ(rig.sink.uploads.back()[0], row_at(0, 1.5f, 0));
    EXPECT_EQ(rig.sink.uploads.back()[1], row_at(1, 0, 0));
    EXPECT_EQ(rig.sink.uploads.back()[2], row_at(2, 0, 0));
    EXPECT_TRUE(rig.frames.restore_rows.empty());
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
    // The row returns although no new capture was made, which shows that the parking did not reach
    // the captured palette itself.
    EXPECT_EQ(rig.sink.uploads.back()[1], row_at(1, 0, 0));
}

// The held weapon, fixed in the camera's space in both captures, stays fixed
// to the drawn camera; a cut-scene camera or a missing captured camera leaves
// its world-space blend.
TEST(BlendAndUpload, KeepsViewModelRowsOnTheDrawnCameraOutsideCutScenes) {
    const render::CameraPose p{.x = 0, .y = 1.5f, .z = 0, .yaw = 0.1f, .pitch = 0, .fov = 1};
    const render::CameraPose c{.x = 2, .y = 1.5f, .z = 1, .yaw = 1.1f, .pitch = 0.2f, .fov = 1};
    // Halfway between the other two poses in position, yaw and pitch, to match t 0.5: yaw 0.6 lies
    // between 0.1 and 1.1.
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
        // One camera-space offset taken to world space by each camera, so the row moves in the
        // world but stands still in the camera's view.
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
        // Works in both directions. An anchored row differs by rounding alone, while averaging two
        // matrices turned 1 radian apart shrinks the rotation by about cos(0.5) = 0.88, far beyond
        // the tolerance.
        EXPECT_EQ(off < 1e-4f, row.anchored) << off;
    }
}

TEST(BlendAndUpload, WritesObjectRowsOnCapturingFramesOrWithoutASimulation) {
    struct Row {
        bool sim, captured, nonempty;
        std::size_t writes;
    };
    // With a simulation the words go out on capturing frames alone; without one they go out on a
    // frame that captured nothing as well. An empty list is not written even on a capturing frame.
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
    // Two different values, so that swapped counters would show.
    fx.next_serial = 12;
    fx.stamp_counter = 34;
    EXPECT_EQ(ScenePaletteQueries(s).stamp_counters(), (std::array<std::uint32_t, 2>{12, 34}));
}

}  // namespace
}  // namespace gw::app
