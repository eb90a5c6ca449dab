// What the frame costs before it records a draw, each against a yardstick
// in the same run, the ratio reported as a counter:
//   keep_draw and collect_visible_draws over 2,000 draws against a loop of
//   bare sphere-against-frustum tests of the same draws (aim: at most 2);
//   the sort of 2,000 records against std::sort of the same tuples (aim: at
//   most 1.3);
//   upload_palette of 4,000 unchanged matrices against a memcmp of the same
//   bytes (aim: at most 1.5), with its buffer writes counted (aim: 0);
//   vis_walk on 200 cels and 400 portals with a still eye against the cel
//   graph's culled walk alone (aim: at most 2.5).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>
#include <tuple>
#include <vector>

#include "game/world/cel_queries.hpp"
#include "render/draw_filter.hpp"
#include "render/offscreen_shot.hpp"
#include "render/renderer.hpp"
#include "render/vis_walk.hpp"
#include "support/game/world/cel_graph_kit.hpp"
#include "support/platform/fake_gpu.hpp"
#include "support/render/render_kit.hpp"

namespace {

using namespace gw;
using namespace gw::render;
using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Yaw and pitch go in twice, once to camera_axes and once to the projection, and the two pairs
// must agree. Yaw is 1.5707964, a quarter turn, which points the view along +x; 0.5 is the half
// field of view in radians.
Matrix camera(const std::array<float, 3>& eye) {
    return shot_view_projection(eye, camera_axes(1.5707964f, 0), 1.5707964f, 0, 0.5f, 16.0f / 9.0f, true);
}

// 2,000 draws spread around an eye at the origin looking along +x, a third
// of them behind it, mixed layers and passes.
std::vector<RenderDraw> spread_draws() {
    // The seed is fixed so that repeated runs filter the same scene, which keeps the kept count
    // and the ratio comparable between runs.
    std::mt19937 rng(2000);
    std::uniform_real_distribution<float> coord(-100, 100);
    std::vector<RenderDraw> draws(2000);
    for (std::size_t i = 0; i < draws.size(); ++i) {
        RenderDraw& d = draws[i];
        // The draws fill a flat slab: x and z run over -100 to 100, while the factor 0.2 holds y
        // within -20 to 20. Braces evaluate left to right, so the three calls to the generator
        // happen in a defined order.
        d.centre = {coord(rng), coord(rng) * 0.2f, coord(rng)};
        d.radius = 1 + static_cast<float>(i % 5);
        // Layer 3 goes to 286 of the 2,000 draws (0, 7, ... 1995) and layer 2 to the rest. The
        // cycles of 5, 7, 4 and 3 used for radius, layer, pass and chain share no factor, so their
        // values mix instead of moving in step.
        d.layer = static_cast<std::uint8_t>(i % 7 == 0 ? 3 : 2);
        d.pass = static_cast<std::uint8_t>(i % 4);
        // Draws 0, 3, 6 and so on carry their own index as chain; the other two thirds carry
        // NO_NODE.
        d.chain = i % 3 == 0 ? static_cast<std::uint32_t>(i) : NO_NODE;
    }
    return draws;
}

// Both halves run inside one benchmark iteration, so the time the library prints covers the two
// together. The separate costs are in the counters, built from the three clock readings.
void BM_FilterAndCollect(benchmark::State& state) {
    const std::vector<RenderDraw> draws = spread_draws();
    FilterFrame f;
    f.planes = frustum_planes(camera({0, 0, 0}));
    // Cel culling is switched off because no cel data is put into the frame here; the frame holds
    // just the planes and this switch besides its defaults.
    f.switches.cel_cull = false;
    std::vector<SortRecord> out;
    // Room for the case where all the draws are kept, so that growth of the vector is not timed.
    // The clear in the loop keeps this capacity.
    out.reserve(draws.size());
    double filter = 0, bare = 0;
    // The sum is never reported. Passing it to DoNotOptimize stops the compiler from dropping the
    // bare loop, whose results nothing else uses.
    std::uint64_t outside = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        out.clear();
        DrawStats stats;
        collect_visible_draws(f, draws, out, stats);
        benchmark::DoNotOptimize(out.data());
        const auto t1 = Clock::now();
        for (const RenderDraw& d : draws)
            outside += frustum_test(f.planes, d.centre, d.radius);
        benchmark::DoNotOptimize(outside);
        const auto t2 = Clock::now();
        filter += seconds(t0, t1);
        bare += seconds(t1, t2);
    }
    // This is the size left by the last iteration. The inputs do not change between iterations, so
    // it stands for the others too.
    state.counters["kept"] = static_cast<double>(out.size());
    state.counters["filter_us"] = 1e6 * filter / static_cast<double>(state.iterations());
    state.counters["bare_us"] = 1e6 * bare / static_cast<double>(state.iterations());
    state.counters["ratio_to_bare"] = bare > 0 ? filter / bare : 0;
}
BENCHMARK(BM_FilterAndCollect)->Unit(benchmark::kMicrosecond);

void BM_SortRecords(benchmark::State& state) {
    // Seeded, so each run sorts the same records. Class takes one of eight values, which gives
    // about 250 records a class and leaves most of the ordering to the key.
    std::mt19937 rng(206);
    std::uniform_real_distribution<float> key(-1e5f, 1e5f);
    std::vector<SortRecord> base(2000);
    for (std::size_t i = 0; i < base.size(); ++i)
        base[i] = {key(rng), static_cast<std::uint8_t>(rng() % 8), i};
    std::vector<std::tuple<std::uint8_t, std::int32_t, std::uint64_t>> tuples_base;
    for (const SortRecord& r : base) {
        // Turns a float's bits into an integer that sorts as the float does. Positive floats
        // already do; negative ones sort backwards, so their bits below the sign are flipped. For
        // example -1 is 0xBF800000 and becomes 0xC07FFFFF, -2 is 0xC0000000 and becomes
        // 0xBFFFFFFF, and as signed integers -2 now comes before -1.
        const auto bits = std::bit_cast<std::int32_t>(r.key);
        // Tuples compare by class, then key, then draw index. The index is unique, so no two
        // tuples are equal and std::sort, which is not stable, still has one possible result.
        tuples_base.emplace_back(r.cls, bits < 0 ? bits ^ 0x7FFFFFFF : bits, r.draw);
    }
    std::vector<SortRecord> records;
    // Declared outside the loop so that storage left in it by one sort can serve the next one.
    std::vector<SortPair> scratch;
    std::vector<std::tuple<std::uint8_t, std::int32_t, std::uint64_t>> tuples;
    double ours = 0, plain = 0;
    for (auto _ : state) {
        // Sorting is in place, so both lists are refilled before the clock starts. Without this,
        // iterations after the first would time the sorting of sorted data.
        records = base;
        tuples = tuples_base;
        const auto t0 = Clock::now();
        sort_visible_records(records, scratch);
        benchmark::DoNotOptimize(records.data());
        const auto t1 = Clock::now();
        std::sort(tuples.begin(), tuples.end());
        benchmark::DoNotOptimize(tuples.data());
        const auto t2 = Clock::now();
        ours += seconds(t0, t1);
        plain += seconds(t1, t2);
    }
    state.counters["sort_us"] = 1e6 * ours / static_cast<double>(state.iterations());
    state.counters["std_sort_us"] = 1e6 * plain / static_cast<double>(state.iterations());
    state.counters["ratio_to_std_sort"] = plain > 0 ? ours / plain : 0;
}
BENCHMARK(BM_SortRecords)->Unit(benchmark::kMicrosecond);

void BM_UnchangedPalette(benchmark::State& state) {
    auto log = std::make_shared<test::FakeGpuLog>();
    auto device = test::make_fake_device(log, {}, {8192, 500000, 1u << 27});
    // One quad is enough of a scene, as nothing is drawn; the renderer is here for its palette
    // upload.
    test::RenderKit kit;
    kit.add_quad({});
    auto renderer = Renderer::create(*device, device->queue(), gpu::TextureFormat::Rgba8Unorm, kit.scene, {});
    // The renderer's palette buffer is replaced by one of 256,000 bytes: 4,000 matrices of sixteen
    // 4-byte floats. The size has to follow the count of matrices below.
    renderer->palette = device->create_buffer(
        {"palette", 64 * 4000, gpu::buffer_usage::STORAGE | gpu::buffer_usage::COPY_DST});
    std::vector<Matrix> palette(4000);
    // Each matrix is the identity with its own index as x translation, so no two are alike.
    for (std::size_t i = 0; i < palette.size(); ++i)
        palette[i] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, static_cast<float>(i), 0, 0, 1};
    // A second allocation, so that memcmp reads two separate blocks of memory instead of comparing
    // a block with itself.
    const std::vector<Matrix> copy = palette;
    // The first upload hands the renderer these matrices, so that the uploads in the loop find
    // them unchanged. Its commands are then cleared from the log; otherwise they would show up in
    // buffer_writes.
    renderer->upload_palette(device->queue(), palette, {});
    log->commands.clear();
    double upload = 0, compare = 0;
    int same = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        renderer->upload_palette(device->queue(), palette, {});
        const auto t1 = Clock::now();
        same += std::memcmp(palette.data(), copy.data(), palette.size() * sizeof(Matrix)) == 0;
        benchmark::DoNotOptimize(same);
        const auto t2 = Clock::now();
        upload += seconds(t0, t1);
        compare += seconds(t1, t2);
    }
    // The total of logged commands over the whole loop, not a mean per iteration, so a single
    // write in one iteration already makes it nonzero.
    state.counters["buffer_writes"] = static_cast<double>(log->commands.size());
    state.counters["upload_us"] = 1e6 * upload / static_cast<double>(state.iterations());
    state.counters["memcmp_us"] = 1e6 * compare / static_cast<double>(state.iterations());
    state.counters["ratio_to_memcmp"] = compare > 0 ? upload / compare : 0;
}
BENCHMARK(BM_UnchangedPalette)->Unit(benchmark::kMicrosecond);

// 200 room cels along +x, each wall with two openings: 398 portals, and two
// more side openings into the last cels.
scene::Scene walk_level() {
    test::RenderKit kit;
    // Two draws go to each cel through i / 2: draws 6 and 7 belong to cel 3, and draws 398 and 399
    // to the last, cel 199.
    for (int i = 0; i < 400; ++i) {
        const std::size_t d = kit.add_quad({.rect = {-0.5f, -0.5f, 0.5f, 0.5f}, .z = 0});
        kit.scene.draws[d].anchor = {static_cast<float>(5 * i % 2000) / 2, 0, 0};
        kit.scene.draws[d].cel_found = 1;
        kit.scene.draws[d].cel_index = static_cast<std::int16_t>(i / 2);
    }
    scene::Scene scene = std::move(kit.scene);
    scene.cel_graph = test::cell_chain(200);
    for (auto& cel : scene.cel_graph.cells)
        cel.flags |= world::CEL_ROOM_FLAG;
    // Adds 199 openings, k from 0 to 198, one in each wall between neighbours. Opening 0 stands at
    // x = 10 and joins cels 0 and 1, opening 198 at x = 1990 joins 198 and 199.
    for (std::uint64_t k = 0; k + 1 < 200; ++k)
        scene.cel_graph.portals.push_back(test::facing_portal(
            {static_cast<float>(10 * k + 10), 3.5f, 0}, {-1, 0, 0}, {0, 1, 0}, 1, 1, k, k + 1));
    scene.cel_graph.portals.push_back(test::facing_portal({1990, 0, 4}, {0, 0, -1}, {0, 1, 0}, 1, 1, 198, 199));
    scene.cel_graph.portals.push_back(test::facing_portal({1980, 0, 4}, {0, 0, -1}, {0, 1, 0}, 1, 1, 197, 198));
    return scene;
}

void BM_VisWalkStillEye(benchmark::State& state) {
    auto log = std::make_shared<test::FakeGpuLog>();
    auto device = test::make_fake_device(log, {}, {8192, 500000, 1u << 27});
    const scene::Scene scene = walk_level();
    auto renderer = Renderer::create(*device, device->queue(), gpu::TextureFormat::Rgba8Unorm, scene, {});
    const std::array<float, 3> eye = {5, 0, 0};
    const Matrix vp = camera(eye);
    CelMembership membership;
    // The membership is tied to the scene by address, so `scene` must stay where it is while the
    // renderer uses the membership.
    membership.identity = &scene;
    membership.length = 1;
    // No sight line is ever reported as blocked, so this callback adds next to nothing to the
    // walk's time.
    membership.blocked = [](const Vec3&, const Vec3&) { return false; };
    // Run once before timing, with the same eye, matrix and membership as in the loop, so that
    // first-call work stays out of the measurement.
    renderer->vis_walk(eye, vp, &membership);
    const Frustum f = frustum_planes(vp);
    const auto planes = walk_planes(f, eye);
    // The fixed extent of five lets first<4>() below yield a fixed span of four planes, checked by
    // the compiler.
    const std::span<const world::Plane, 5> view(planes);
    double walk = 0, culled = 0;
    std::size_t seen = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const auto table = renderer->vis_walk(eye, vp, &membership);
        benchmark::DoNotOptimize(table.data());
        const auto t1 = Clock::now();
        // The walk starts in cel 0: the eye at x = 5 stands before the first wall at x = 10. The
        // planes come from the matrix that vis_walk is given, so both sides look through the same
        // view.
        const auto flags = scene.cel_graph.visible_flags_culled(0, {eye[0], eye[1], eye[2]}, view, std::nullopt,
                                                                view.first<4>());
        benchmark::DoNotOptimize(flags.data());
        const auto t2 = Clock::now();
        // Counted after the last clock reading, so that it burdens neither side.
        seen = static_cast<std::size_t>(std::count(flags.begin(), flags.end(), 1));
        walk += seconds(t0, t1);
        culled += seconds(t1, t2);
    }
    state.counters["cels_seen"] = static_cast<double>(seen);
    state.counters["portals"] = static_cast<double>(scene.cel_graph.portals.size());
    state.counters["vis_walk_us"] = 1e6 * walk / static_cast<double>(state.iterations());
    state.counters["culled_walk_us"] = 1e6 * culled / static_cast<double>(state.iterations());
    state.counters["ratio_to_culled_walk"] = culled > 0 ? walk / culled : 0;
}
BENCHMARK(BM_VisWalkStillEye)->Unit(benchmark::kMicrosecond);

}  // namespace
