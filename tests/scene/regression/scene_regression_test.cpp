// The whole scene build, frozen on three levels read from archive bytes: a
// mission level, the same with every placement, and a match arena. Per level
// the vertex, index, vertex-extra, draw, instance and skinned-model lists are
// frozen as (element count, hash), each element fed field by field, and the
// simulation's state hash beside them. A list that moves is named with its
// count; two builds in one process must agree element for element (a
// difference is named down to the field).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "scene/scene.hpp"
#include "support/scene/level_scene_kit.hpp"
#include "support/scene/regression_kit.hpp"

namespace gw::test {
namespace {

struct FrozenList {
    const char* list;
    std::uint64_t count;
    std::uint64_t hash;
};
using FrozenLists = std::array<FrozenList, 6>;

struct LevelCase {
    const char* name;
    RegressionLevel (*make)();
    FrozenLists lists;
    std::uint64_t sim;
};

RegressionLevel mission() { return mission_level(true); }
RegressionLevel mission_all() { return mission_level(false); }

// clang-format off
const LevelCase LEVELS[] = {
    {"mission", mission,
     {{{"vertices", 8008, 0xFA6757417B0E6968}, {"indices", 11556, 0x108822357D13E775}, {"vertex_extras", 7965, 0xA29088D5DB6D33F5},
       {"draws", 72, 0x75F2014AF43A2CB6}, {"instances", 2004, 0x888A427F83531EFE}, {"skinned_models", 60, 0x8D5364FFEE358F11}}},
     0x86BA1C3BBA27B41B},
    {"mission, every placement", mission_all,
     {{{"vertices", 8102, 0x7B8EB592B336B1A3}, {"indices", 11718, 0x119D81516A886B66}, {"vertex_extras", 7965, 0xA29088D5DB6D33F5},
       {"draws", 90, 0xF6343FAED3BC4F52}, {"instances", 2004, 0x888A427F83531EFE}, {"skinned_models", 60, 0x8D5364FFEE358F11}}},
     0x86BA1C3BBA27B41B},
    {"match arena", match_arena,
     {{{"vertices", 7180, 0x3ED15D4F0A090EE5}, {"indices", 10092, 0x3F3DF24912C64D24}, {"vertex_extras", 7104, 0x47230251C408B9F7},
       {"draws", 48, 0xDFDDABE993B0DECE}, {"instances", 1840, 0x337CF01F8E067C78}, {"skinned_models", 32, 0x23E73A8F72CB42E1}}},
     0xCFB8288432914CBC},
};
// The instance, skinned-model, light-row and pick-up lists of a single-player
// and a match load.
constexpr std::uint64_t MISSION_PLACED = 0xBF4A691A6344BD3F, ARENA_PLACED = 0x0B4D04ACC697C424;
// clang-format on

// The frozen table of a level as it stands in this file, for re-freezing.
std::string frozen_source(const std::vector<ListDigest>& digests, std::uint64_t sim) {
    std::string out = "{{";
    for (std::size_t k = 0; k < digests.size(); ++k)
        out += fmt::format("{}{{\"{}\", {}, 0x{:016X}}}", k == 0 ? "" : ", ", digests[k].list, digests[k].count,
                           digests[k].hash);
    out += fmt::format("}}, 0x{:016X}", sim);
    return out;
}

TEST(SceneRegression, ListsAndSimulationFrozen) {
    for (const LevelCase& c : LEVELS) {
        SCOPED_TRACE(c.name);
        const RegressionLevel level = c.make();
        const scene::Scene first = build_regression(level);
        const scene::Scene second = build_regression(level);
        ASSERT_TRUE(first.sim.has_value());
        EXPECT_EQ(first_list_difference(first, second), "") << "two builds in one process";
        EXPECT_EQ(scene_differences(first, second), std::vector<std::string>{});

        const std::vector<ListDigest> digests = list_digests(first);
        const std::uint64_t sim = sim_hash(*first.sim);
        bool moved = sim != c.sim;
        for (std::size_t k = 0; k < digests.size(); ++k) {
            const ListDigest& d = digests[k];
            const FrozenList& f = c.lists[k];
            ASSERT_EQ(d.list, f.list);
            const bool same = d.count == f.count && d.hash == f.hash;
            EXPECT_TRUE(same) << c.name << ": " << d.list << " moved: " << d.count << " elements (frozen " << f.count
                              << "), hash " << fmt::format("0x{:016X}", d.hash);
            moved = moved || !same;
        }
        EXPECT_EQ(sim, c.sim) << c.name << ": simulation state hash " << fmt::format("0x{:016X}", sim);
        if (moved) ADD_FAILURE() << c.name << " now: " << frozen_source(digests, sim);
    }
}

TEST(SceneRegression, PlacedListsFrozen) {
    struct Row {
        const char* name;
        RegressionLevel (*make)();
        std::uint64_t frozen;
    };
    for (const Row& row : {Row{"mission", mission, MISSION_PLACED}, Row{"match arena", match_arena, ARENA_PLACED}}) {
        SCOPED_TRACE(row.name);
        const RegressionLevel level = row.make();
        const std::uint64_t value = placed_lists_hash(build_regression(level));
        EXPECT_EQ(placed_lists_hash(build_regression(level)), value);
        EXPECT_EQ(value, row.frozen) << row.name << ": 0x" << fmt::format("{:016X}", value);
    }
}

// What the frozen levels hold, so that a hash is never frozen over a level
// that lost its point (a reader or kit fault that drops the pools, the
// characters or the ladders would otherwise freeze quietly).
TEST(SceneRegression, LevelsHoldWhatTheyFreeze) {
    const RegressionLevel flagged = mission_level(true), every = mission_level(false), arena = match_arena();
    for (const RegressionLevel* l : {&flagged, &every, &arena}) {
        SCOPED_TRACE(l->name);
        ASSERT_EQ(l->level.parts.size(), 2u);
        EXPECT_FALSE(l->level.skins.empty());
        EXPECT_FALSE(l->level.parts[1].portals.empty());
    }
    const scene::Scene a = build_regression(flagged), b = build_regression(every), c = build_regression(arena);
    const auto count = [](const scene::Scene& s, auto pred) {
        std::size_t n = 0;
        for (const scene::SceneInstance& i : s.instances) n += pred(i) ? 1 : 0;
        return n;
    };
    const auto projectile = [](const scene::SceneInstance& i) { return i.projectile_slot.has_value(); };
    const auto pooled = [](const scene::SceneInstance& i) { return i.pool_slot.has_value(); };
    for (const scene::Scene* s : {&a, &b, &c}) {
        ASSERT_TRUE(s->sim.has_value());
        // Two projectile models of 576 slots, the second family's model of 128.
        EXPECT_EQ(count(*s, projectile), 2u * 576 + 128);
        EXPECT_GT(count(*s, pooled), 0u);
        EXPECT_FALSE(s->skinned_models.empty());
    }
    // Some guards changed into their class's variant skin.
    std::size_t variants = 0;
    for (const scene::SkinnedModel& m : a.skinned_models)
        for (std::size_t k = regression::WORN_SKINS; k < regression::SKIN_IDS.size(); ++k)
            variants += m.skin.id == regression::SKIN_IDS[k] ? 1 : 0;
    EXPECT_GT(variants, 0u);
    EXPECT_FALSE(a.sim->drones.pickups.empty());
    EXPECT_FALSE(a.sim->drones.guards.empty());
    // The ladder is drawn only with the scene form's placements: one draw more.
    EXPECT_NE(a.vertices.size(), b.vertices.size());
    EXPECT_EQ(c.sim->drones.props.gun_cases.size(), 3u);
    // The match's seed keeps the first vehicle's own mesh (with its extra) and
    // draws the second as the two variants the level holds.
    EXPECT_EQ(c.drawn_kinds.at(0xDA), 4u);
    EXPECT_EQ(c.drawn_kinds.at(0x34), 3u);
    EXPECT_EQ(c.destructible_anchors.size(), 3u);
}

// A moved list is named down to the element and the field.
TEST(SceneRegression, FirstDifferenceNamesTheField) {
    const RegressionLevel level = mission_level(true);
    const scene::Scene first = build_regression(level);
    scene::Scene second = build_regression(level);
    ASSERT_GT(second.draws.size(), 3u);
    second.draws[3].mesh_flags ^= 1;
    EXPECT_EQ(first_list_difference(first, second), "draws[3].mesh_flags");
    second.draws[3].mesh_flags ^= 1;
    ASSERT_FALSE(second.instances.empty());
    second.instances.back().transform[3][1] += 1;
    EXPECT_EQ(first_list_difference(first, second),
              fmt::format("instances[{}].transform", second.instances.size() - 1));
    second.vertices.pop_back();
    EXPECT_EQ(first_list_difference(first, second),
              fmt::format("vertices: {} elements against {}", first.vertices.size(), second.vertices.size()));
}

}  // namespace
}  // namespace gw::test
