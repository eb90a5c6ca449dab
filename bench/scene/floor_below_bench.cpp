// The floor search of the scene build, characters × static triangles, timed
// in the same run against loops that only do the height-window rejection:
// one on the scene's own lists ("ratio"), one on the gathered triangles the
// search scans ("ratio_gathered"):
//   100 / 300 characters over 50k / 200k static triangles (aim at 300 × 200k:
//   at most 150 ms, and at most 1.5 times the rejection loop).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "scene/floor_below.hpp"
#include "scene/scene.hpp"

namespace {

using namespace gw;
using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

constexpr std::uint32_t LEVELS = 4;  // storeys of floor, 4.0 apart
constexpr float STOREY = 4.0f;
constexpr float CELL = 1.0f;  // grid step of a storey's floor
constexpr std::uint32_t DRAW_TRIANGLES = 1000;

struct BenchWorld {
    std::vector<scene::Vertex> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<scene::DrawRecord> draws;
    std::vector<scene::SkinnedModel> characters;
};

// `triangles` static triangles as gently sloped square grids on four storeys,
// in draws of 1000 with an instance draw after every tenth, and `characters`
// characters spread over the grid, each a little above one storey.
BenchWorld bench_world(std::uint32_t triangles, std::uint32_t characters) {
    BenchWorld w;
    const std::uint32_t per_level = triangles / LEVELS;
    const auto side = static_cast<std::uint32_t>(std::ceil(std::sqrt(static_cast<double>(per_level) / 2.0)));
    const auto corner = [&](std::uint32_t level, std::uint32_t i, std::uint32_t j) {
        const float x = static_cast<float>(i) * CELL, z = static_cast<float>(j) * CELL;
        scene::Vertex v;
        v.position = {x, static_cast<float>(level) * STOREY + 0.01f * x - 0.02f * z, z};
        return v;
    };
    for (std::uint32_t t = 0; t < triangles; ++t) {
        const std::uint32_t level = std::min(t / per_level, LEVELS - 1), k = t % per_level;
        const std::uint32_t quad = k / 2, i = quad % side, j = quad / side;
        const std::array<scene::Vertex, 3> tri =
            k % 2 == 0 ? std::array{corner(level, i, j), corner(level, i + 1, j), corner(level, i, j + 1)}
                       : std::array{corner(level, i + 1, j), corner(level, i + 1, j + 1), corner(level, i, j + 1)};
        if (t % DRAW_TRIANGLES == 0) {
            scene::DrawRecord d;
            d.first_index = static_cast<std::uint32_t>(w.indices.size());
            d.group = scene::STATIC_WORLD_GROUP;
            w.draws.push_back(d);
        }
        for (const scene::Vertex& v : tri) {
            w.indices.push_back(static_cast<std::uint32_t>(w.vertices.size()));
            w.vertices.push_back(v);
        }
        w.draws.back().index_count += 3;
        if (t % (10 * DRAW_TRIANGLES) == 10 * DRAW_TRIANGLES - 1) {
            scene::DrawRecord d = w.draws.back();
            d.group = 3;
            w.draws.push_back(d);
        }
    }
    const float extent = static_cast<float>(side) * CELL;
    for (std::uint32_t c = 0; c < characters; ++c) {
        scene::SkinnedModel m;
        const float x = std::fmod(static_cast<float>(c) * 7.31f, extent);
        const float z = std::fmod(static_cast<float>(c) * 3.17f, extent);
        m.transform[3] = {x, static_cast<float>(c % LEVELS) * STOREY + 1.0f, z, 1.0f};
        w.characters.push_back(std::move(m));
    }
    return w;
}

// What a scan costs when it does nothing past the height window: the corners
// read through the index list, their span against the window.
std::uint64_t window_survivors(const BenchWorld& w) {
    std::uint64_t survivors = 0;
    for (const scene::SkinnedModel& m : w.characters) {
        const float top = m.transform[3][1] + 0.5f, bottom = m.transform[3][1] + -3.0f;
        for (const scene::DrawRecord& d : w.draws) {
            if (d.group != scene::STATIC_WORLD_GROUP) continue;
            for (std::uint32_t k = d.first_index; k + 3 <= d.first_index + d.index_count; k += 3) {
                const float y0 = w.vertices[w.indices[k]].position.y, y1 = w.vertices[w.indices[k + 1]].position.y,
                            y2 = w.vertices[w.indices[k + 2]].position.y;
                const float lowest = std::fmin(std::fmin(y0, y1), y2), highest = std::fmax(std::fmax(y0, y1), y2);
                survivors += (lowest > top || highest < bottom) ? 0 : 1;
            }
        }
    }
    return survivors;
}

// The same rejection on the triangles as the search holds them.
std::uint64_t gathered_window_survivors(const BenchWorld& w, const std::vector<scene::FloorTriangle>& triangles) {
    std::uint64_t survivors = 0;
    for (const scene::SkinnedModel& m : w.characters) {
        const float top = m.transform[3][1] + 0.5f, bottom = m.transform[3][1] + -3.0f;
        for (const scene::FloorTriangle& t : triangles) survivors += (t.lowest > top || t.highest < bottom) ? 0 : 1;
    }
    return survivors;
}

void BM_FloorBelowVsWindowOnly(benchmark::State& state) {
    const auto characters = static_cast<std::uint32_t>(state.range(0));
    const auto triangles = static_cast<std::uint32_t>(state.range(1));
    BenchWorld w = bench_world(triangles, characters);
    const std::vector<scene::FloorTriangle> gathered = scene::gather_floor_triangles(w.vertices, w.indices, w.draws);
    double search_time = 0, window_time = 0, gathered_time = 0;
    std::uint64_t found = 0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        scene::find_floors(w.characters, w.vertices, w.indices, w.draws);
        benchmark::DoNotOptimize(w.characters.data());
        benchmark::ClobberMemory();
        const Clock::time_point t1 = Clock::now();
        benchmark::DoNotOptimize(window_survivors(w));
        const Clock::time_point t2 = Clock::now();
        benchmark::DoNotOptimize(gathered_window_survivors(w, gathered));
        const Clock::time_point t3 = Clock::now();
        search_time += seconds(t0, t1);
        window_time += seconds(t1, t2);
        gathered_time += seconds(t2, t3);
    }
    for (const scene::SkinnedModel& m : w.characters) found += m.floor_below ? 1 : 0;
    const double n = static_cast<double>(state.iterations());
    state.counters["search_ms"] = search_time / n * 1e3;
    state.counters["window_ms"] = window_time / n * 1e3;
    state.counters["window_gathered_ms"] = gathered_time / n * 1e3;
    state.counters["ratio"] = search_time / window_time;
    state.counters["ratio_gathered"] = search_time / gathered_time;
    state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_FloorBelowVsWindowOnly)
    ->Args({100, 50'000})
    ->Args({300, 50'000})
    ->Args({100, 200'000})
    ->Args({300, 200'000})
    ->Unit(benchmark::kMillisecond);

}  // namespace
