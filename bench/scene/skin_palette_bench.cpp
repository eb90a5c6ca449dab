// The frame's skin palette over 20 guards of 60 bones and 500 object rows,
// the guards moving every frame. Targets (run with GW_POSE_THREADS=0):
// - SkinPaletteFrame: `Scene::skin_palette` at most 1.2x `frame_state_for`
//   alone on the same scene, both timed in the same run ("ratio"); aim at
//   most 1.5 ms per frame;
// - CharacterRows: the character rows of a posed frame at most 1.3x the same
//   number of console matrix products alone ("ratio").
// The pose workers' count is read once per process: run once more without
// GW_POSE_THREADS=0 for the figure with the workers (the label says which).
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/console_math.hpp"
#include "scene/frame_state.hpp"
#include "scene/pose_pool.hpp"
#include "scene/skin_palette.hpp"
#include "support/scene/palette_kit.hpp"
#include "support/scene/scene_kit.hpp"

namespace {

using gw::test::SceneKit;
using PaletteClock = std::chrono::steady_clock;

constexpr std::uint32_t PALETTE_FRAMES = 200;  // the kit's frames repeat no sooner

SceneKit palette_scene() { return SceneKit({.guards = 20, .guard_bones = {60}, .extras = false}); }

gw::scene::PaletteLayout palette_layout(const SceneKit& k) {
    return gw::test::layout_for(k.scene, {.objects = 500});
}

double seconds_since(PaletteClock::time_point start) {
    return std::chrono::duration<double>(PaletteClock::now() - start).count();
}

// Each frame: the palette, then the frame state alone, on the same pose.
void SkinPaletteFrame(benchmark::State& state) {
    SceneKit k = palette_scene();
    const gw::scene::PaletteLayout layout = palette_layout(k);
    std::vector<gw::Mat4> pal;
    std::vector<std::array<float, 4>> cols;
    double palette = 0, frame_state = 0;
    std::uint32_t f = 0;
    for (auto _ : state) {
        const std::uint32_t frame = f++ % PALETTE_FRAMES;
        k.step(frame);
        const float time = SceneKit::frame_time(frame);
        const gw::scene::ViewRecord view = SceneKit::view(frame);
        PaletteClock::time_point start = PaletteClock::now();
        k.scene.skin_palette(layout, 0, 0, time, view, pal, cols);
        palette += seconds_since(start);
        benchmark::DoNotOptimize(pal.data());
        start = PaletteClock::now();
        gw::scene::FrameState s = gw::scene::frame_state_for(k.scene, 0, 0, time, view, true, nullptr, nullptr);
        frame_state += seconds_since(start);
        benchmark::DoNotOptimize(s);
    }
    const double frames = static_cast<double>(f);
    if (frames == 0) return;
    state.counters["us_palette"] = palette / frames * 1e6;
    state.counters["us_frame_state"] = frame_state / frames * 1e6;
    state.counters["ratio"] = frame_state > 0 ? palette / frame_state : 0.0;
    state.counters["rows"] = static_cast<double>(pal.size());
    state.SetLabel("workers " + std::to_string(gw::scene::PosePool::workers()));
}
BENCHMARK(SkinPaletteFrame)->Unit(benchmark::kMicrosecond)->Iterations(400);

// The character rows of one posed frame against as many products alone.
void CharacterRows(benchmark::State& state) {
    SceneKit k = palette_scene();
    const gw::scene::PaletteLayout layout = palette_layout(k);
    k.step(7);
    gw::scene::SkinOut skin_out;
    const gw::scene::FrameState frame = gw::scene::frame_state_for(k.scene, 0, 0, SceneKit::frame_time(7),
                                                                   SceneKit::view(7), true, nullptr, &skin_out);
    gw::scene::SkinOut no_world_lists;  // every bone row through the product
    std::vector<gw::Mat4> pal(layout.row_count, gw::scene::PARKED_ROW);
    std::size_t products = 0;
    for (std::size_t c = 0; c < k.scene.skinned_models.size() && c < layout.char_rows.size(); ++c)
        products += gw::scene::palette_bone_count(k.scene.skinned_models[c]);
    std::vector<gw::Mat4> products_out(products);
    const gw::Mat4 a{{{0.1f, 0.2f, 0.3f, 0.0f}, {0.4f, 0.5f, 0.6f, 0.0f}, {0.7f, 0.8f, 0.9f, 0.0f}, {1, 2, 3, 1}}};
    double rows = 0, alone = 0;
    std::int64_t rounds = 0;
    for (auto _ : state) {
        PaletteClock::time_point start = PaletteClock::now();
        gw::scene::write_character_rows(k.scene, layout, frame, no_world_lists, std::span<gw::Mat4>(pal));
        rows += seconds_since(start);
        benchmark::DoNotOptimize(pal.data());
        start = PaletteClock::now();
        for (std::size_t i = 0; i < products; ++i) products_out[i] = gw::console_mat4_mul(pal[i % pal.size()], a);
        alone += seconds_since(start);
        benchmark::DoNotOptimize(products_out.data());
        ++rounds;
    }
    if (rounds == 0) return;
    state.counters["us_rows"] = rows / static_cast<double>(rounds) * 1e6;
    state.counters["us_products"] = alone / static_cast<double>(rounds) * 1e6;
    state.counters["ratio"] = alone > 0 ? rows / alone : 0.0;
    state.counters["products"] = static_cast<double>(products);
}
BENCHMARK(CharacterRows)->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace
