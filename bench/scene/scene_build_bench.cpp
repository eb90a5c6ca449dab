// The scene build's costly pieces. Simulation creation on the scene kit's
// level at 1,000, 4,000 and 10,000 placements with 30, 100 and 300 guards,
// with creation's own marks splitting the time: the collision world and the
// colliders (up to the first mark), navigation, guards and level objects
// (between the marks) and the links and tables after them. Texture decoding
// of a 256 x 256 texture of four frames beside a plain copy of the bytes it
// writes. The room cel of a point among 1,000 cels, without a world.
//
// The whole build, `Scene::build`, on the scene kit's level at 1,000 and
// 10,000 placements with 20,000 and 200,000 static triangles and 30 and 300
// dressed guards, with projectile and impact pools: every timeline entry its
// own counter (milliseconds), and the bytes of the pools' vertices, indices
// and vertex extras. The 10,000 level is to stay under 2 s, and every entry
// but "b8 floor_below" (characters times triangles) within 1.2 times linear
// from the first level to the second. The pool against 576 separate cuts is
// BM_BuildPoolVsAddMesh of the batch map's benchmarks.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/sim/create.hpp"
#include "game/world/cel_queries.hpp"
#include "formats/exe/sfx.hpp"
#include "scene/build.hpp"
#include "scene/scene.hpp"
#include "support/exe/weapon_records.hpp"
#include "support/scene/character_kit.hpp"
#include "support/scene/level_scene_kit.hpp"
#include "support/scene/mesh_kit.hpp"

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

// The build's clock: the platform's monotonic time.
class SteadyBuildClock final : public scene::BuildClock {
public:
    std::int64_t now_ns() override {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
    }
};

constexpr std::uint32_t SHOT = 0x02000600, IMPACT = 0x02000700, PARTICLE = 0x02000039, DEBRIS = 0x0200012B;
constexpr std::uint32_t BODY_PART = 0x02000101;

// The kit's level with `triangles` static triangles spread over its models
// (strips of up to 34 vertices, 32 triangles), the guards' four skins dressed
// with one skinned part each, and the pool models.
struct BuildLevel {
    explicit BuildLevel(const test::LevelSceneOptions& options) : kit(options) {}
    test::LevelSceneKit kit;
    Level level;
    sim::SceneBuildTables tables;
    std::size_t triangles = 0;
};

std::unique_ptr<BuildLevel> build_level(std::size_t placements, std::size_t triangles, std::size_t guards) {
    auto out = std::make_unique<BuildLevel>(test::LevelSceneOptions::scaled(placements, guards));
    Level& level = out->level;
    level = out->kit.level();
    std::size_t models = 0;
    for (const LevelPart& part : level.parts) models += part.entities.size();
    const std::size_t per_model = triangles / models, extra = triangles % models;
    std::size_t m = 0;
    for (std::size_t p = 0; p < level.parts.size(); ++p)
        for (LevelEntity& e : level.parts[p].entities) {
            std::size_t left = per_model + (m < extra ? 1 : 0);
            std::vector<GfxBatch> strips;
            float y = 0;
            while (left > 0) {
                const std::size_t n = std::min<std::size_t>(left, 32);
                strips.push_back(test::zigzag_strip(n + 2, static_cast<float>(m % 50), y, -1));
                out->triangles += n;
                left -= n;
                y += 1;
            }
            e.graphics.packets = {test::packet(std::move(strips))};
            ++m;
        }
    // One skinned part per guard skin, on the kit's skeleton.
    const Skeleton& skeleton = out->kit.skeletons().begin()->second;
    const std::uint32_t skins[] = {0x05000036, 0x05000078, 0x0500001E, 0x05000026};
    LevelPart& main = level.parts[test::level_scene::MAIN];
    const auto add_model = [&](std::uint32_t id, bool skinned) {
        LevelEntity model =
            test::mesh_model({test::packet({test::zigzag_strip(6)})}, {.flags = 0, .id = static_cast<std::int32_t>(id),
                                                                       .centre = {}, .radius = 1});
        model.graphics.skin_info = skinned ? 1 : 0;
        level.entity_index.emplace(static_cast<std::int32_t>(id), EntityRef{test::level_scene::MAIN, main.entities.size()});
        main.entities.push_back(std::move(model));
    };
    for (std::uint32_t k = 0; k < 4; ++k) {
        add_model(BODY_PART + k, true);
        CharacterSkin& skin = level.skins[skins[k]];
        skin.id = skins[k];
        skin.skeleton = skeleton.id_byte();
        skin.part_refs = {BODY_PART + k};
        skin.bone_map.assign(skeleton.bone_count, 0x80);
        skin.bone_map[0] = 0xFF;
    }
    for (const std::uint32_t id : {SHOT, IMPACT, PARTICLE, DEBRIS}) add_model(id, false);
    out->tables = out->kit.tables();
    test::set_weapon(*out->tables.weapons, 40, test::WeaponRecordBuilder{}.word_5c(SHOT));
    EffectInfo e;
    e.effect_kind = IMPACT;
    e.emitters[0].sprite = PARTICLE;
    e.debris_model = DEBRIS;
    out->tables.effects = std::vector<EffectInfo>{e};
    out->tables.effect_model_ids = {0};
    return out;
}

// The bytes of the pools' share of the scene's lists: the indices of the
// pool group's draws, and per draw the vertices its indices reach, each with
// its vertex extra (every pool vertex is bound to its slot's instance).
std::size_t pool_bytes(const scene::Scene& s) {
    std::size_t indices = 0, vertices = 0;
    for (const scene::DrawRecord& d : s.draws) {
        if (d.group != 4) continue;
        indices += d.index_count;
        std::uint32_t lo = std::numeric_limits<std::uint32_t>::max(), hi = 0;
        for (std::uint32_t k = d.first_index; k < d.first_index + d.index_count && k < s.indices.size(); ++k) {
            lo = std::min(lo, s.indices[k]);
            hi = std::max(hi, s.indices[k]);
        }
        if (lo <= hi) vertices += hi - lo + 1;
    }
    return indices * sizeof(std::uint32_t) + vertices * (sizeof(scene::Vertex) + sizeof(scene::VertexExtra));
}

void BM_SceneBuild(benchmark::State& state) {
    const auto placements = static_cast<std::size_t>(state.range(0));
    const auto triangles = static_cast<std::size_t>(state.range(1));
    const auto guards = static_cast<std::size_t>(state.range(2));
    const std::unique_ptr<BuildLevel> l = build_level(placements, triangles, guards);
    SteadyBuildClock clock;
    std::vector<std::pair<std::string, double>> totals;
    std::size_t pools = 0, characters = 0;
    for (auto _ : state) {
        scene::LoadTimeline timeline;
        std::optional<scene::Scene> s = scene::Scene::build(l->level, true, l->kit.skeletons(), l->kit.anim_banks(),
                                                           &l->tables, 2, nullptr, timeline, clock);
        if (totals.empty())
            for (const auto& [label, seconds] : timeline.entries) totals.emplace_back(label, 0.0);
        for (std::size_t k = 0; k < totals.size() && k < timeline.entries.size(); ++k)
            totals[k].second += timeline.entries[k].second;
        pools = pool_bytes(*s);
        characters = s->skinned_models.size();
        state.PauseTiming();
        s.reset();  // the scene's teardown is not the build's
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    for (const auto& [label, seconds] : totals) state.counters[label] = seconds / n * 1e3;
    state.counters["pool_bytes"] = static_cast<double>(pools);
    state.counters["placements"] = static_cast<double>(l->kit.placement_count());
    state.counters["static_triangles"] = static_cast<double>(l->triangles);
    state.counters["skinned_models"] = static_cast<double>(characters);
}
BENCHMARK(BM_SceneBuild)
    ->Args({1000, 20000, 30})
    ->Args({10000, 200000, 300})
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
