// The misc placements walk of the scene build (the rest of phase b5f: the
// fifteen misc kinds and the match props) on a level of 1,000 and 10,000
// such placements in a random-vehicle match. The walk's time is its
// timeline entry of a whole build; in the same iteration the same
// `add_mesh` calls are made alone into a fresh batch map, so `vs_add_mesh`
// is the walk's cost over the drawing it does (aim: at most 1.5), and
// `per_placement` at both sizes shows how close to linear it runs (aim:
// within 1.2x).
#include <benchmark/benchmark.h>

#include <array>
#include <bit>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "game/mp/match_start.hpp"
#include "scene/batch_map.hpp"
#include "scene/build.hpp"
#include "support/scene/character_kit.hpp"
#include "support/scene/mesh_kit.hpp"

namespace {

using namespace gw;

constexpr std::uint32_t OWN = 0x02000700, COMPANION = 0x02000701;
constexpr std::array<std::uint32_t, 3> VARIANTS = {0x02000194, 0x02000B4D, 0x02000B4E};
constexpr std::array<std::uint32_t, 2> EXTRAS = {0x02000502, 0x02000505};
constexpr std::array<std::uint8_t, 15> KINDS = {0x2E, 0x30, 0x34, 0x35, 0x3B, 0x4A, 0x71, 0xD5,
                                                0xD8, 0xDA, 0xE1, 0xE3, 0xFA, 0xFD, 0xFE};
constexpr std::size_t STRIP = 24;  // vertices per model
constexpr std::uint32_t MATCH_SEED = 0x2468ACE1;

double phase_seconds(const scene::LoadTimeline& timeline, std::string_view label) {
    for (const auto& [name, seconds] : timeline.entries)
        if (name == label) return seconds;
    return 0.0;
}

struct MiscLevel {
    test::CharacterLevel k;
    sim::SceneBuildTables tables = test::character_tables();
    mp::MatchStart match;

    explicit MiscLevel(std::size_t placements) {
        const auto model = [&](std::uint32_t id, float y) {
            const EntityRef ref = k.add_model(id, false, {}, "prop", 0x800);
            k.level.parts[0].entities[ref.entity].graphics.packets[0].batches[0] = test::zigzag_strip(STRIP, 0, y, 0);
            k.level.parts[0].entities[ref.entity].bounds_centre = {1, y, 0};
        };
        model(OWN, 0);
        model(COMPANION, 1);  // at the own model's mesh word + 1: the destructibles' companion
        for (const std::uint32_t id : VARIANTS) model(id, 2);
        for (const std::uint32_t id : EXTRAS) model(id, 3);
        for (std::size_t i = 0; i < placements; ++i) {
            const float f = static_cast<float>(i);
            k.place(KINDS[i % KINDS.size()], {static_cast<float>(i % 100) * 20, 0, static_cast<float>(i / 100) * 20},
                    {}, static_cast<std::int32_t>(OWN), {0.001f * f, 0.01f * f, 0});
        }
        match.vehicles = 3;
        match.gun_turrets = 1;
        match.destructibles = 1;
        match.match_seed = MATCH_SEED;
    }
};

// One `add_mesh` call the walk makes.
struct Call {
    scene::MeshRef mesh;
    scene::AddMeshOptions options;
};

// The calls the walk makes on this level, worked out by its rules (every
// model has geometry, the light flag and no other flag; no cels, so lit
// models take 254/255).
std::vector<Call> walk_calls(const MiscLevel& m, scene::Box3* bounds) {
    const Level& level = m.k.level;
    const auto ref = [&](std::uint32_t id) { return level.entity_index.at(static_cast<std::int32_t>(id)); };
    const float lit = 254.0f / 255.0f;
    std::vector<Call> calls;
    const auto add = [&](const Placement& p, EntityRef mesh, const Mat4& t, bool white, scene::Box3* b,
                         std::optional<std::array<std::uint32_t, 3>> key = std::nullopt) {
        calls.push_back({scene::MeshRef{p.params, mesh.part, mesh.entity, t},
                         scene::AddMeshOptions{.owner = std::nullopt,
                                               .bounds = b,
                                               .objects = {},
                                               .colour_scale = white ? Vec3{1, 1, 1} : Vec3{lit, lit, lit},
                                               .zones = {},
                                               .room_zone = -1,
                                               .cel = -1,
                                               .anchor_override = key}});
    };
    std::uint32_t seed = MATCH_SEED ^ 0x63CB0FBBu;
    for (const Placement& p : level.parts[0].placements) {
        const std::uint8_t kind = p.kind();
        if (kind == 0x34 || kind == 0x3B || kind == 0x71 || kind == 0xD8 || kind == 0xFE) continue;
        const Mat4 t = rotation_from_angles(p.angles, p.position);
        if (kind == 0xDA) {
            seed = (seed & 0xFFFF) * 30903 + (seed >> 16);
            if ((seed & 0xFFF0) < 0x8290) {
                Mat4 raised = t;
                raised[3][1] += 1.5f;
                Mat4 upright = scene::IDENTITY;
                upright[3] = raised[3];
                add(p, ref(VARIANTS[0]), raised, false, nullptr);
                add(p, ref(VARIANTS[1]), raised, false, nullptr);
                add(p, ref(VARIANTS[2]), upright, false, nullptr);
                continue;
            }
        }
        add(p, ref(OWN), t, kind == 0x2E || kind == 0xD5, bounds);
        if (kind == 0xE1) {
            const Vec3 at = transform_point(t, {1, 1, 0});
            add(p, ref(COMPANION), t, false, bounds,
                std::array<std::uint32_t, 3>{std::bit_cast<std::uint32_t>(at.x) ^ 1u, std::bit_cast<std::uint32_t>(at.y),
                                             std::bit_cast<std::uint32_t>(at.z)});
        }
        if (kind == 0xDA) {
            Mat4 upright = scene::IDENTITY;
            upright[3] = t[3];
            add(p, ref(EXTRAS[0]), t, false, nullptr);
            add(p, ref(EXTRAS[1]), upright, false, nullptr);
        }
    }
    return calls;
}

void BM_MiscPlacements(benchmark::State& state) {
    const std::size_t placements = static_cast<std::size_t>(state.range(0));
    const MiscLevel m(placements);
    scene::Box3 bounds{};
    const std::vector<Call> calls = walk_calls(m, &bounds);
    double walk = 0, alone = 0;
    std::uint64_t drawn = 0;
    for (auto _ : state) {
        scene::LoadTimeline timeline;
        const scene::Scene built = scene::Scene::build(m.k.level, true, m.k.skeletons, m.k.banks, &m.tables, 1,
                                                       &m.match, timeline, scene::system_build_clock());
        const double seconds = phase_seconds(timeline, "b5f coronas/wires/ladders/misc");
        state.SetIterationTime(seconds);
        walk += seconds;
        drawn = 0;
        for (const auto& [kind, n] : built.drawn_kinds) drawn += n;

        scene::BatchMap map;
        const auto start = std::chrono::steady_clock::now();
        for (const Call& c : calls) map.add_mesh(m.k.level.parts, c.mesh, 2, c.options);
        alone += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(map);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["placements"] = static_cast<double>(placements);
    state.counters["add_mesh_calls"] = static_cast<double>(calls.size());
    state.counters["drawn_kinds_total"] = static_cast<double>(drawn);
    state.counters["per_placement_us"] = walk / iterations / static_cast<double>(placements) * 1e6;
    state.counters["alone_ms"] = alone / iterations * 1e3;
    state.counters["vs_add_mesh"] = alone > 0 ? walk / alone : 0;
}
BENCHMARK(BM_MiscPlacements)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
