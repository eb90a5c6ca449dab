// The batch map and the materials phase, each timed against a plain
// yardstick in the same run, the ratio reported as a counter:
//   add_mesh of 1k / 10k / 100k vertices against a transform_point copy of
//   the same vertices (aim: ratio at most 3);
//   build_pool of 576 slots against 576 add_mesh calls (aim: speedup at least 10),
//   once as a load runs it and once with the allocator keeping its pages,
//   the second also against writing its lists' bytes once ("pool_vs_fill");
//   the materials assembly of 1M vertices against a memcpy of its bytes
//   (aim: ratio at most 2.5).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <vector>

#include "formats/level/records.hpp"
#include "scene/batch_map.hpp"
#include "scene/build_materials.hpp"
#include "support/scene/mesh_kit.hpp"

namespace {

using namespace gw;
using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

constexpr std::size_t STRIP_VERTICES = 32;
constexpr std::size_t STRIPS_PER_PACKET = 8;

// A model of `vertices` vertices in strips of 32, eight strips a packet, a
// texture on every other strip and a blend change in each packet.
LevelPart model_part(std::size_t vertices) {
    std::vector<GfxPacket> packets;
    std::vector<GfxBatch> strips;
    for (std::size_t v = 0, s = 0; v < vertices; v += STRIP_VERTICES, ++s) {
        GfxBatch strip = test::zigzag_strip(std::min(STRIP_VERTICES, vertices - v), static_cast<float>(s), 0, 0);
        if (s % 2 == 0) strip = test::textured(std::move(strip), static_cast<std::uint32_t>(s % 4));
        strips.push_back(std::move(strip));
        if (strips.size() == STRIPS_PER_PACKET) {
            packets.push_back(test::packet(std::move(strips), {{0x08, 0x42, 4}}));
            strips.clear();
        }
    }
    if (!strips.empty()) packets.push_back(test::packet(std::move(strips)));
    return test::mesh_part({test::mesh_model(std::move(packets), {.centre = {1, 2, 3}, .radius = 10})}, 4);
}

const Mat4 PLACED{{{0.8f, 0.6f, 0, 0}, {-0.6f, 0.8f, 0, 0}, {0, 0, 1.5f, 0}, {100, 50, -20, 1}}};

void BM_AddMeshVsTransformCopy(benchmark::State& state) {
    const auto vertices = static_cast<std::size_t>(state.range(0));
    const std::vector<LevelPart> parts{model_part(vertices)};
    const scene::MeshRef mesh{.tags = {}, .part = 0, .mesh = 0, .transform = PLACED};
    double add_time = 0, copy_time = 0;
    for (auto _ : state) {
        scene::BatchMap map;
        scene::Box3 bounds{};
        const Clock::time_point t0 = Clock::now();
        map.add_mesh(parts, mesh, 2, {.bounds = &bounds});
        benchmark::DoNotOptimize(map);
        const Clock::time_point t1 = Clock::now();
        std::vector<scene::Vertex> copy;
        copy.reserve(vertices);
        for (const GfxPacket& packet : parts[0].entities[0].graphics.packets)
            for (const GfxBatch& strip : packet.batches)
                for (const GfxVertex& v : strip.vertices)
                    copy.push_back({.position = transform_point(PLACED, {v.position[0], v.position[1], v.position[2]}),
                                    .s = v.uv[0],
                                    .t = v.uv[1],
                                    .colour = v.colour,
                                    .normal = v.normal,
                                    .normal_mode = 0});
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
        const Clock::time_point t2 = Clock::now();
        add_time += seconds(t0, t1);
        copy_time += seconds(t1, t2);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["add_mesh_us"] = add_time / n * 1e6;
    state.counters["copy_us"] = copy_time / n * 1e6;
    state.counters["ratio"] = add_time / copy_time;
}
BENCHMARK(BM_AddMeshVsTransformCopy)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// `fill`: also time writing the pool's bytes once. Only where the allocator
// keeps its pages: freeing a block that large would otherwise raise its
// mapping threshold and keep the pool's own lists resident from then on.
void pool_vs_add_mesh(benchmark::State& state, bool fill_too) {
    constexpr std::uint64_t SLOTS = 576;
    const std::vector<LevelPart> parts{model_part(96)};
    const scene::MeshRef tmpl{.tags = {}, .part = 0, .mesh = 0, .transform = scene::IDENTITY};
    const scene::SlotRule rule = [](std::uint64_t k) {
        scene::SceneInstance slot;
        slot.projectile_slot = scene::ModelSlot{static_cast<std::uint16_t>(k), 0x02000001};
        return slot;
    };
    double pool_time = 0, add_time = 0, fill_time = 0;
    for (auto _ : state) {
        scene::BatchMap pooled, cut;
        std::vector<scene::SceneInstance> instances;
        const Clock::time_point t0 = Clock::now();
        scene::build_pool(parts, tmpl, SLOTS, rule, {}, pooled, instances);
        benchmark::DoNotOptimize(pooled);
        const Clock::time_point t1 = Clock::now();
        for (std::uint64_t k = 0; k < SLOTS; ++k)
            cut.add_mesh(parts, tmpl, 4, {.owner = scene::SkinOwner{0, static_cast<std::uint32_t>(k)}});
        benchmark::DoNotOptimize(cut);
        const Clock::time_point t2 = Clock::now();
        // The least any pool can cost: its lists' bytes allocated and
        // written once (the copies read one small cut, held in cache).
        std::size_t bytes = 0;
        for (const auto& [key, sizes] : pooled.sizes())
            bytes += sizes[0] * sizeof(scene::Vertex) + sizes[1] * 4 + sizes[2] * sizeof(scene::SkinRef);
        const Clock::time_point t3 = Clock::now();
        if (fill_too) {
            auto fill = std::make_unique_for_overwrite<std::uint8_t[]>(bytes);
            std::memset(fill.get(), 1, bytes);
            benchmark::DoNotOptimize(fill.get());
            benchmark::ClobberMemory();
        }
        const Clock::time_point t4 = Clock::now();
        pool_time += seconds(t0, t1);
        add_time += seconds(t1, t2);
        fill_time += seconds(t3, t4);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["pool_us"] = pool_time / n * 1e6;
    state.counters["add_mesh_us"] = add_time / n * 1e6;
    state.counters["speedup"] = add_time / pool_time;
    if (!fill_too) return;
    state.counters["fill_us"] = fill_time / n * 1e6;
    state.counters["pool_vs_fill"] = pool_time / fill_time;
}

void BM_BuildPoolVsAddMesh(benchmark::State& state) { pool_vs_add_mesh(state, false); }
BENCHMARK(BM_BuildPoolVsAddMesh)->Unit(benchmark::kMicrosecond);

// The same with the allocator keeping the pages it has handed out. Both sides
// write the same 5 MB of fresh lists per run; where first touching a page is
// dear (a virtual machine) that cost swamps the work both do, and the figure
// above measures the machine's page faults more than the pool's copies.
void BM_BuildPoolVsAddMeshResident(benchmark::State& state) {
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    pool_vs_add_mesh(state, true);
    mallopt(M_MMAP_THRESHOLD, 128 << 10);  // glibc's defaults
    mallopt(M_TRIM_THRESHOLD, 128 << 10);
}
BENCHMARK(BM_BuildPoolVsAddMeshResident)->Unit(benchmark::kMicrosecond);

void BM_AssembleMaterialsVsMemcpy(benchmark::State& state) {
    // 1,000 batches of 1,000 vertices, a third of them with skin records.
    std::map<scene::BatchKey, scene::Batch> batches;
    std::size_t bytes = 0;
    for (std::uint32_t b = 0; b < 1000; ++b) {
        scene::Batch batch;
        batch.vertices.resize(1000, {.position = {1, 2, 3}});
        for (std::uint32_t i = 0; i + 2 < 1000; ++i) batch.indices.insert(batch.indices.end(), {i, i + 1, i + 2});
        if (b % 3 == 0) batch.skin.resize(1000);
        batch.radius = 1;
        bytes += batch.vertices.size() * sizeof(scene::Vertex) + batch.indices.size() * 4 +
                 batch.skin.size() * sizeof(scene::VertexExtra);
        batches[{.kind = static_cast<std::uint8_t>(b < 600 ? 2 : 3), .order = b}] = std::move(batch);
    }
    double assemble_time = 0, copy_time = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::map<scene::BatchKey, scene::Batch> taken = batches;
        auto scene = std::make_unique<scene::Scene>();
        state.ResumeTiming();
        const Clock::time_point t0 = Clock::now();
        scene::AssembledMaterials out = scene::assemble_materials(std::move(taken), *scene);
        benchmark::DoNotOptimize(out);
        const Clock::time_point t1 = Clock::now();
        auto target = std::make_unique_for_overwrite<std::uint8_t[]>(bytes);
        std::size_t at = 0;
        for (const auto& [key, batch] : batches) {
            const auto copy = [&](const auto& list) {
                const std::size_t size = list.size() * sizeof(list[0]);
                std::memcpy(target.get() + at, list.data(), size);
                at += size;
            };
            copy(batch.vertices);
            copy(batch.indices);
            copy(batch.skin);
        }
        benchmark::DoNotOptimize(target.get());
        benchmark::ClobberMemory();
        const Clock::time_point t2 = Clock::now();
        assemble_time += seconds(t0, t1);
        copy_time += seconds(t1, t2);
        state.PauseTiming();
        scene.reset();
        target.reset();
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["assemble_ms"] = assemble_time / n * 1e3;
    state.counters["memcpy_ms"] = copy_time / n * 1e3;
    state.counters["ratio"] = assemble_time / copy_time;
}
BENCHMARK(BM_AssembleMaterialsVsMemcpy)->Unit(benchmark::kMillisecond);

}  // namespace
