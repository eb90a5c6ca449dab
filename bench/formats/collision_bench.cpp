// Expanding collision sets: time per expanded triangle for the full records
// and for the narrower forms the world build and scene build use.
#include <benchmark/benchmark.h>

#include "formats/level/collision.hpp"
#include "support/level/collision_builder.hpp"

namespace {

// 500 leaves of 100 triangles over one shared pool block each: 50,000 triangles.
gw::CollisionData sample_set() {
    gw::test::CollisionBuilder b(5);
    for (int g = 0; g < 8; ++g) {
        for (std::int16_t v = 0; v < 8; ++v) b.vertex(static_cast<std::int16_t>(v * 100), static_cast<std::int16_t>(v * v), static_cast<std::int16_t>(-v * 50));
        b.normal(static_cast<std::int16_t>(g * 100), 16000, static_cast<std::int16_t>(-g * 30), 3.5f);
        b.next_pool_block();
    }
    // Corner offsets 0, 3 and 5 differ modulo 8, so no triangle repeats a corner. For t = 6 the
    // corners are 18, 3 and 9.
    for (int t = 0; t < 50000; ++t)
        b.triangle(static_cast<std::uint16_t>(t % 8 * 3), static_cast<std::uint16_t>((t + 3) % 8 * 3),
                   static_cast<std::uint16_t>((t + 5) % 8 * 3), 24, static_cast<std::uint8_t>(t % 11));
    // Each leaf starts where the one before ends, so the leaves cover every triangle once. The
    // last range is 49,900 to 50,000, which still fits 16 bits; more than 65,535 triangles would
    // not.
    for (int i = 0; i < 500; ++i)
        b.leaf(static_cast<std::uint16_t>(i * 100), static_cast<std::uint16_t>(i * 100 + 100), static_cast<std::uint16_t>(i % 8), 0.01f, {1.0f, 2.0f, 3.0f});
    return gw::CollisionData::parse(b.build().bytes).value();
}

template <int Form>
void BM_CollisionExpand(benchmark::State& state) {
    const gw::CollisionData set = sample_set();
    for (auto _ : state) {
        // Chosen at compile time, so the timed loop holds one call and no branch.
        if constexpr (Form == 0) benchmark::DoNotOptimize(set.triangles());
        else if constexpr (Form == 1) benchmark::DoNotOptimize(set.material_triangles());
        else benchmark::DoNotOptimize(set.triangle_points());
    }
    // The count is per iteration and must match the triangles made in sample_set. Inverting the
    // rate gives seconds per triangle: an iteration of 1 ms reads as 20 ns.
    state.counters["per_triangle"] =
        benchmark::Counter(50000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CollisionExpand<0>)->Name("BM_CollisionTriangles");
BENCHMARK(BM_CollisionExpand<1>)->Name("BM_CollisionMaterialTriangles");
BENCHMARK(BM_CollisionExpand<2>)->Name("BM_CollisionTrianglePoints");

}  // namespace
