// A scripted history of skin palettes for the capture and the blend between
// ticks: the palette each capture builds (hand-made matrices), the rows the
// effect stamps name, the held weapon's rows, the camera-space instances, the
// live guards' rows with the visible list they are judged by, and what the
// visibility pass parks. Header only: the app's tests and benchmarks use it.
//   test::PaletteHistory h;
//   h.capture({test::row_at(0, 0, 0)}).capture({test::row_at(1, 0, 0)});
//   h.guards({{.row = 0, .key = 3}}, {0, 1}, {0});
//   h.capture_all(frames);
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "app/draw/palette_frames.hpp"

namespace gw::test {

inline Mat4 row_at(float x, float y, float z) {
    Mat4 m = scene::IDENTITY;
    m[3] = {x, y, z, 1.0f};
    return m;
}

// The scene's queries as a script.
struct ScriptedPaletteQueries final : app::PaletteQueries {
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
    bool cut_scene = false;
    const Mat4 parked = row_at(0, -10000, 0);

    void skin_palette(float, const scene::ViewRecord&, std::vector<Mat4>& m,
                      std::vector<app::PaletteColour>& c) override {
        const std::vector<Mat4>& next = builds.at(built++);
        m.assign(next.begin(), next.end());
        c.assign(m.size(), {1, 1, 1, 1});
    }
    bool has_sim() const override { return sim; }
    std::array<std::uint32_t, 2> stamp_counters() const override { return counters; }
    std::vector<std::uint32_t> new_effect_rows(std::uint32_t since) override {
        asked_since.push_back(since);
        const auto it = effect_rows.find(since);
        return it == effect_rows.end() ? std::vector<std::uint32_t>{} : it->second;
    }
    std::vector<std::uint32_t> new_effect_node_rows(std::uint32_t) override { return {}; }
    std::vector<scene::GuardRow> guard_refs() override { return guards; }
    std::vector<std::uint64_t> camera_space_instances() override { return instances; }
    std::vector<std::uint64_t> view_model_rows() override { return view_rows; }
    bool cut_scene_camera() const override { return cut_scene; }
    std::vector<std::uint32_t> hide_unseen_guard_attachments(std::span<Mat4> m, std::span<const scene::GuardRow>,
                                                             std::span<const std::uint8_t>) override {
        for (const std::uint32_t r : hide) m[r] = parked;
        return hide;
    }
    std::vector<std::uint32_t> object_rows() override { return object_words; }
};

// Every upload and object-row write, kept.
struct RecordingPaletteSink final : app::PaletteSink {
    std::vector<std::vector<Mat4>> uploads;
    std::vector<std::vector<std::uint32_t>> object_writes;
    void upload_palette(std::span<const Mat4> m, std::span<const app::PaletteColour>) override {
        uploads.emplace_back(m.begin(), m.end());
    }
    void write_object_rows(std::span<const std::uint32_t> w) override { object_writes.emplace_back(w.begin(), w.end()); }
};

// The builder: each call adds to the script, in capture order; a capture
// past the last scripted build is a fault of the test and throws.
class PaletteHistory {
public:
    PaletteHistory& capture(std::vector<Mat4> rows) {
        queries.builds.push_back(std::move(rows));
        return *this;
    }
    // Rows of effects stamped since the counter `since`, reported to the
    // capture that reads from it.
    PaletteHistory& stamped(std::uint32_t since, std::vector<std::uint32_t> rows) {
        queries.effect_rows[since] = std::move(rows);
        return *this;
    }
    PaletteHistory& view_rows(std::vector<std::uint64_t> rows) {
        queries.view_rows = std::move(rows);
        return *this;
    }
    PaletteHistory& camera_instances(std::vector<std::uint64_t> rows) {
        queries.instances = std::move(rows);
        return *this;
    }
    // The live guards' rows, the frame's visible list and the rows the
    // visibility pass parks against it.
    PaletteHistory& guards(std::vector<scene::GuardRow> rows, std::vector<std::uint8_t> seen,
                           std::vector<std::uint32_t> parked) {
        queries.guards = std::move(rows);
        visible = std::move(seen);
        queries.hide = std::move(parked);
        return *this;
    }
    // Runs every scripted capture into `frames`, as frames in which the
    // simulation advanced.
    void capture_all(app::PaletteFrames& frames, float time = 0.0f) {
        for (std::size_t i = 0; i < queries.builds.size(); ++i)
            frames.capture_palette(queries, true, time, scene::ViewRecord{});
    }
    // The blend's inputs with the visible list attached.
    app::BlendInputs inputs(float t, bool interpolate = true) const {
        app::BlendInputs in;
        in.interpolate = interpolate;
        in.t = t;
        if (!visible.empty()) in.visible = std::span<const std::uint8_t>(visible);
        return in;
    }

    ScriptedPaletteQueries queries;
    std::vector<std::uint8_t> visible;
};

}  // namespace gw::test
