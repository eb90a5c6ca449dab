// The palette's blend and upload between ticks, 4,000 rows of which 400
// changed, against a plain copy of those 400 matrices plus the diff of the
// whole list against the uploaded copy (aim: at most 3×); with nothing
// changed the sink counts no writes. The capture of a running level's
// palette against `Scene::skin_palette` of the same level alone (aim: at most
// 1.1×: the capture's own work is bookkeeping). And the frame cap's period on
// the monotonic clock at 240 frames per second, its mean error reported.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "app/draw/frame_timing.hpp"
#include "app/draw/palette_frames.hpp"
#include "scene/skin_palette.hpp"
#include "support/scene/shot_kit.hpp"

namespace {

using namespace gw;
using namespace gw::app;

Mat4 row(float x, float y) {
    Mat4 m = scene::IDENTITY;
    m[3] = {x, y, 0.0f, 1.0f};
    return m;
}

struct TwoBuilds final : PaletteQueries {
    std::vector<Mat4> a, b;
    bool second = false;
    void skin_palette(float, const scene::ViewRecord&, std::vector<Mat4>& m, std::vector<PaletteColour>& c) override {
        const std::vector<Mat4>& next = second ? b : a;
        second = !second;
        m.assign(next.begin(), next.end());
        c.assign(m.size(), {1, 1, 1, 1});
    }
    bool has_sim() const override { return true; }
    std::array<std::uint32_t, 2> stamp_counters() const override { return {0, 0}; }
    std::vector<std::uint32_t> new_effect_rows(std::uint32_t) override { return {}; }
    std::vector<std::uint32_t> new_effect_node_rows(std::uint32_t) override { return {}; }
    std::vector<scene::GuardRow> guard_refs() override { return {}; }
    std::vector<std::uint64_t> camera_space_instances() override { return {}; }
    std::vector<std::uint64_t> view_model_rows() override { return {}; }
    bool cut_scene_camera() const override { return false; }
    std::vector<std::uint32_t> hide_unseen_guard_attachments(std::span<Mat4>, std::span<const scene::GuardRow>,
                                                             std::span<const std::uint8_t>) override {
        return {};
    }
    std::vector<std::uint32_t> object_rows() override { return {}; }
};

// The upload's own work: the diff against what was sent, then the copy of
// the rows that differ.
struct MirrorSink final : PaletteSink {
    std::vector<Mat4> mirror;
    std::uint64_t writes = 0;
    void upload_palette(std::span<const Mat4> m, std::span<const PaletteColour>) override {
        mirror.resize(m.size());
        for (std::size_t i = 0; i < m.size(); ++i)
            if (std::memcmp(&mirror[i], &m[i], sizeof(Mat4)) != 0) {
                mirror[i] = m[i];
                ++writes;
            }
    }
    void write_object_rows(std::span<const std::uint32_t>) override {}
};

TwoBuilds builds(std::size_t changed_every) {
    TwoBuilds q;
    for (std::size_t i = 0; i < 4000; ++i) {
        q.a.push_back(row(static_cast<float>(i), 0.0f));
        q.b.push_back(row(static_cast<float>(i), changed_every != 0 && i % changed_every == 0 ? 1.0f : 0.0f));
    }
    return q;
}

void BM_BlendAndUpload(benchmark::State& state) {
    TwoBuilds q = builds(static_cast<std::size_t>(state.range(0)));
    PaletteFrames frames;
    MirrorSink sink;
    frames.capture_palette(q, true, 0, {});
    frames.capture_palette(q, true, 0, {});
    BlendInputs in;
    in.interpolate = true;
    float t = 0.0f;
    sink.writes = 0;
    for (auto _ : state) {
        t = t >= 1.0f ? 0.0f : t + 0.01f;
        in.t = state.range(0) == 0 ? 0.5f : t;
        frames.blend_and_upload(q, sink, in, false);
    }
    state.counters["rows written per frame"] =
        benchmark::Counter(static_cast<double>(sink.writes) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_BlendAndUpload)->Arg(10)->Arg(0);

void BM_CopyChangedRowsAndDiff(benchmark::State& state) {
    TwoBuilds q = builds(10);
    std::vector<Mat4> out = q.b, mirror = q.b;
    std::uint64_t writes = 0;
    float t = 0.0f;
    for (auto _ : state) {
        t = t >= 1.0f ? 0.0f : t + 0.01f;
        for (std::size_t i = 0; i < 4000; i += 10) {
            out[i] = q.b[i];
            out[i][3][1] = t;
        }
        for (std::size_t i = 0; i < out.size(); ++i)
            if (std::memcmp(&mirror[i], &out[i], sizeof(Mat4)) != 0) {
                mirror[i] = out[i];
                ++writes;
            }
        benchmark::DoNotOptimize(mirror.data());
    }
    benchmark::DoNotOptimize(writes);
}
BENCHMARK(BM_CopyChangedRowsAndDiff);

// Both timed in one loop on the mission level with its guards, the tick
// advancing between builds so that the capture diffs a changed palette.
void BM_CapturePaletteAgainstSkinPalette(benchmark::State& state) {
    test::ShotKit kit;
    scene::Scene& scene = kit.scene;
    const scene::PaletteLayout layout = scene.palette_layout();
    ScenePaletteQueries queries(scene);
    PaletteFrames frames;
    const scene::ViewRecord view{{1, 0, 0}, {0, 1, 0}};
    std::vector<Mat4> pal;
    std::vector<PaletteColour> cols;
    using Clock = std::chrono::steady_clock;
    double capture = 0, alone = 0;
    float time = 0;
    for (auto _ : state) {
        // Each goes first every other time, so neither always finds the
        // pose caches warm from the other.
        time += 1.0f;
        const bool capture_first = static_cast<int>(time) % 2 == 0;
        const auto t0 = Clock::now();
        if (capture_first)
            frames.capture_palette(queries, true, time, view);
        else
            scene.skin_palette(layout, 0, 0, time, view, pal, cols);
        const auto t1 = Clock::now();
        if (capture_first)
            scene.skin_palette(layout, 0, 0, time, view, pal, cols);
        else
            frames.capture_palette(queries, true, time, view);
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(pal.data());
        capture += std::chrono::duration<double>(capture_first ? t1 - t0 : t2 - t1).count();
        alone += std::chrono::duration<double>(capture_first ? t2 - t1 : t1 - t0).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["rows"] = static_cast<double>(pal.size());
    state.counters["capture_us"] = 1e6 * capture / n;
    state.counters["skin_palette_us"] = 1e6 * alone / n;
    state.counters["ratio"] = alone > 0 ? capture / alone : 0;
}
BENCHMARK(BM_CapturePaletteAgainstSkinPalette);

// The cap's period on the real clock: the mean distance of each frame's
// period from 1/240 s, in microseconds.
void BM_FrameCapPeriod(benchmark::State& state) {
    FrameTiming timing;
    FrameTimingServices services;
    services.fpslog_on = [] { return false; };
    timing.frame_start = std::chrono::steady_clock::now();
    double error_us = 0;
    auto last = std::chrono::steady_clock::now();
    for (auto _ : state) {
        end_frame_timing(timing, 240.0f, services);
        const auto now = std::chrono::steady_clock::now();
        error_us += std::fabs(std::chrono::duration<double, std::micro>(now - last).count() - 1e6 / 240.0);
        last = now;
    }
    state.counters["mean period error us"] = error_us / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FrameCapPeriod)->Iterations(480);

}  // namespace
