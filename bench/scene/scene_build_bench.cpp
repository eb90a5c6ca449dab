// The scene build's costly pieces. Simulation creation on the scene kit's
// level at 1,000, 4,000 and 10,000 placements with 30, 100 and 300 guards,
// with creation's own marks splitting the time: the collision world and the
// colliders (up to the first mark), navigation, guards and level objects
// (between the marks) and the links and tables after them. Texture decoding
// of a 256 x 256 texture of four frames beside a plain copy of the bytes it
// writes. The room cel of a point among 1,000 cels, without a world.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "game/sim/create.hpp"
#include "game/world/cel_queries.hpp"
#include "scene/scene.hpp"
#include "support/scene/level_scene_kit.hpp"

namespace {

using namespace gw;
using Clock = std::chrono::steady_clock;

// Creation's marks, timed: the time up to each since the start of the call.
class TimedMarks final : public sim::StageMarks {
public:
    void start() {
        begin_ = Clock::now();
        marks_.clear();
    }
    void mark(std::string_view) override { marks_.push_back(Clock::now()); }
    std::vector<Clock::time_point> marks_;
    Clock::time_point begin_;
};

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

void BM_SimCreate(benchmark::State& state) {
    const auto placements = static_cast<std::size_t>(state.range(0));
    const auto guards = static_cast<std::size_t>(state.range(1));
    const test::LevelSceneKit kit(test::LevelSceneOptions::scaled(placements, guards));
    const sim::SceneBuildTables tables = kit.tables();
    const world::CelGraph graph = kit.cel_graph();
    TimedMarks marks;
    double world_part = 0, middle = 0, links = 0;
    std::int64_t created = 0;
    for (auto _ : state) {
        state.PauseTiming();
        world::CelGraph g = graph;
        sim::SimInputs inputs = kit.sim_inputs(g, tables, marks);
        sim::TableCopies copies = test::LevelSceneKit::table_copies(tables);
        state.ResumeTiming();
        marks.start();
        std::optional<sim::Sim> s = sim::Sim::create(std::move(inputs), std::move(copies));
        const Clock::time_point end = Clock::now();
        if (marks.marks_.size() == 2) {
            world_part += seconds(marks.begin_, marks.marks_[0]);
            middle += seconds(marks.marks_[0], marks.marks_[1]);
            links += seconds(marks.marks_[1], end);
        }
        created += s ? 1 : 0;
        state.PauseTiming();
        s.reset();  // the simulation's own teardown is not creation's
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["world_ms"] = world_part / n * 1e3;
    state.counters["nav_guards_objects_ms"] = middle / n * 1e3;
    state.counters["links_ms"] = links / n * 1e3;
    state.counters["created"] = static_cast<double>(created) / n;
    state.counters["placements"] = static_cast<double>(kit.placement_count());
}
BENCHMARK(BM_SimCreate)
    ->ArgsProduct({{1000, 4000, 10000}, {30, 100, 300}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

Texture big_texture() {
    Texture t;
    t.width = 256;
    t.height = 256;
    t.frames = 4;
    t.rate = 15;
    t.flags = 1;
    for (std::size_t i = 0; i < 256; ++i)
        t.palette.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                             static_cast<std::uint8_t>(i * 3), static_cast<std::uint8_t>(i / 2)});
    t.pixels.resize(std::size_t{256} * 256 * 4);
    std::uint32_t s = 12345;
    for (std::uint8_t& p : t.pixels) {
        s = s * 1103515245u + 12345u;
        p = static_cast<std::uint8_t>(s >> 24);
    }
    return t;
}

void BM_DecodeTexture(benchmark::State& state) {
    const Texture t = big_texture();
    for (auto _ : state) {
        scene::DecodedTexture d = scene::decode_texture(0, t);
        benchmark::DoNotOptimize(d.pixels.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 256 * 256 * 4 * 4);
}
BENCHMARK(BM_DecodeTexture);

// The yardstick: a copy of as many bytes as decoding writes, into lists made
// fresh each time as decoding's are.
void BM_DecodeTextureYardstickMemcpy(benchmark::State& state) {
    const std::vector<std::uint8_t> source(std::size_t{256} * 256 * 4, 0x5A);
    for (auto _ : state) {
        std::vector<std::vector<std::uint8_t>> frames;
        for (int f = 0; f < 4; ++f) {
            std::vector<std::uint8_t> out(source.size());
            std::memcpy(out.data(), source.data(), source.size());
            frames.push_back(std::move(out));
        }
        benchmark::DoNotOptimize(frames.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 256 * 256 * 4 * 4);
}
BENCHMARK(BM_DecodeTextureYardstickMemcpy);

// The copy alone, into lists made once: what is left without the fresh pages.
void BM_DecodeTextureYardstickMemcpyReused(benchmark::State& state) {
    const std::vector<std::uint8_t> source(std::size_t{256} * 256 * 4, 0x5A);
    std::vector<std::vector<std::uint8_t>> frames(4, std::vector<std::uint8_t>(source.size()));
    for (auto _ : state) {
        for (std::vector<std::uint8_t>& out : frames) std::memcpy(out.data(), source.data(), source.size());
        benchmark::DoNotOptimize(frames.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 256 * 256 * 4 * 4);
}
BENCHMARK(BM_DecodeTextureYardstickMemcpyReused);

void BM_CelAtPoint1000(benchmark::State& state) {
    const test::LevelSceneKit kit({.rooms = 1000, .guards = 0, .colliders = 0, .turrets = 0, .destructibles = 0});
    const world::CelGraph graph = kit.cel_graph();
    std::vector<Vec3> points;
    for (std::size_t k = 0; k < 1024; ++k)
        points.push_back({static_cast<float>((k * 7919) % 1000) * test::level_scene::ROOM_WIDTH + 7.5f,
                          static_cast<float>(k % 4), static_cast<float>(k % 17) - 8});
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(world::cel_at_point(graph, points[k++ & 1023], nullptr));
    }
    state.counters["cels"] = static_cast<double>(graph.cells.size());
}
BENCHMARK(BM_CelAtPoint1000);

}  // namespace
