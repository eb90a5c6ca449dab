#include "scene/script_gathering.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "support/script/script_asm.hpp"

namespace gw::scene {
namespace {

constexpr std::uint32_t A = 0x06000100, B = 0x06000101, X = 0x06000200, Y = 0x06000201;

// A level with a primary part and scripts whose streams each name the given
// nested scripts (a stream per list).
struct ScriptLevel {
    Level level;
    ScriptLevel() { level.parts.emplace_back().kind = 1; }

    void script(std::uint32_t id, std::vector<std::vector<std::uint32_t>> streams) {
        NisScript& s = level.cutscene_scripts[id];
        s.id = id;
        for (const auto& nested : streams) {
            test::ScriptAsm code;
            for (const std::uint32_t n : nested) code.nested(n);
            s.streams.push_back(NisStream{code.bytes(), 0, 0});
        }
    }
    void place(std::uint8_t kind, std::vector<PlacementParam> tags) {
        Placement p;
        p.kind_word = kind;
        p.params = std::move(tags);
        level.parts[0].placements.push_back(std::move(p));
    }
    ScriptGathering gather() {
        DecodedScripts scripts(level.cutscene_scripts);
        return gather_scripts(level, scripts);
    }
};

TEST(ScriptGathering, BaseListAloneIsVisitedFromItsEnd) {
    ScriptLevel k;
    k.script(0x0600004f, {{X}});
    const ScriptGathering g = k.gather();
    EXPECT_EQ(g.visit_order, (std::vector<std::uint32_t>{0x060007c4, 0x0600004f, X, 0x06000027, 0x06000052,
                                                         0x06000044, 0x06000045}));
    EXPECT_EQ(g.weights, (std::map<std::uint32_t, std::uint64_t>{{X, 4}}));
    EXPECT_TRUE(g.placement_only.empty());
}

TEST(ScriptGathering, WeightsAddUpOverParentsAndVisits) {
    ScriptLevel k;
    k.script(0x06000052, {{X}, {Y}});
    k.script(0x06000027, {{X}});
    k.script(A, {{X, Y}});  // counted three times below
    k.script(X, {{Y}});     // visited once: its parents' weights add up, its own is 1
    for (int i = 0; i < 3; ++i) k.place(56, {{0, A}});
    const ScriptGathering g = k.gather();
    EXPECT_EQ(g.counts, (std::map<std::uint32_t, std::uint64_t>{{A, 3}}));
    EXPECT_EQ(g.weights.at(X), 4u + 4u + 3u);
    EXPECT_EQ(g.weights.at(Y), 4u + 3u + 1u);
    // The counted id goes in front of the list, so it is visited last.
    EXPECT_EQ(g.visit_order.back(), A);
}

TEST(ScriptGathering, ActorsCountOnceEachAndRepeatsAreVisitedAgain) {
    ScriptLevel k;
    k.script(A, {{X}});
    k.script(B, {{Y}});
    k.place(0xD9, {{0, A}, {1, B}});  // A and B
    k.place(0xD9, {{0, A}});          // A again: A weighs 2 and is listed (and visited) twice
    k.place(0xD9, {{0, B}, {1, B}});  // B named twice by one actor: it weighs 2, but is listed three times
    const ScriptGathering g = k.gather();
    ASSERT_EQ(g.actors.size(), 3u);
    EXPECT_EQ(g.weights.at(X), 2u + 2u);
    EXPECT_EQ(g.weights.at(Y), 2u + 2u + 2u);
    EXPECT_EQ(std::count(g.visit_order.begin(), g.visit_order.end(), A), 2);
}

TEST(ScriptGathering, CountsAndPlacementOnlyScripts) {
    ScriptLevel k;
    k.script(0x060007c4, {{X}});
    k.script(A, {{Y}});
    k.place(56, {{0, 0x05000001}, {0, B}, {1, A}});  // the first tag 0 is below the script ids: nothing for it
    k.place(57, {{11, X}, {8, A}});
    k.place(49, {{0, B}});
    k.place(49, {{0, B}});
    k.place(41, {{1, 0x05FFFFFF}});  // below the script ids: not listed
    k.place(47, {{4, 0}, {5, 0x06000300}});
    const ScriptGathering g = k.gather();
    EXPECT_EQ(g.counts, (std::map<std::uint32_t, std::uint64_t>{{A, 2}, {X, 1}}));
    EXPECT_EQ(g.kind49_ids, (std::vector<std::uint32_t>{B, B}));
    // X is reachable from a base script; A and what only A reaches are not.
    EXPECT_EQ(g.placement_only, (std::set<std::uint32_t>{A, Y}));
    EXPECT_NE(std::find(g.visit_order.begin(), g.visit_order.end(), 0x06000300), g.visit_order.end());
    EXPECT_EQ(std::find(g.visit_order.begin(), g.visit_order.end(), 0x05FFFFFF), g.visit_order.end());
}

TEST(ScriptGathering, ReachableEndsOnCyclesAndKeepsMissingIds) {
    ScriptLevel k;
    k.script(A, {{B}});
    k.script(B, {{A, X}});
    DecodedScripts scripts(k.level.cutscene_scripts);
    EXPECT_EQ(reachable_scripts(scripts, {A, 0x06000999}), (std::set<std::uint32_t>{A, B, X, 0x06000999}));
}

TEST(ScriptGathering, NothingWithoutAPrimaryPart) {
    ScriptLevel k;
    k.level.parts[0].kind = 0;
    EXPECT_TRUE(k.gather().visit_order.empty());
}

}  // namespace
}  // namespace gw::scene
