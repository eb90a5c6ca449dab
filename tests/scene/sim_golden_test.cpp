// The simulation a level's load creates, frozen: a single-player load and a
// match load (gun turrets on, weapon set 12 drawn per turret, destructibles
// kept) of the scene kit's level, once through simulation creation with the
// kit's cel graph and once through the whole scene build. Each hash covers
// the generator, the guards, the level-object lists and the links (for the
// direct path also the cel graph's door links and contained cels).
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/sim/create.hpp"
#include "scene/scene.hpp"
#include "support/scene/level_scene_kit.hpp"

namespace gw::test {
namespace {

// Through the scene, creation takes the scene's own cel graph and zones;
// its inputs differ from the kit's (characters, player start), so the two
// pairs of values differ.
constexpr std::uint64_t SINGLE_CREATE = 0xD914E45649C0D7A0;
constexpr std::uint64_t MATCH_CREATE = 0x88AEB65AE35CE6B8;
constexpr std::uint64_t SINGLE_BUILD = 0x0A64388F8CE29895;
constexpr std::uint64_t MATCH_BUILD = 0x47B9CB675E38276D;

struct Created {
    std::optional<sim::Sim> sim;
    world::CelGraph graph;
    std::vector<std::string> marks;
};

Created create(const LevelSceneKit& kit, const sim::SceneBuildTables& tables, const mp::MatchStart* match) {
    Created out;
    out.graph = kit.cel_graph();
    RecordingMarks marks;
    out.sim = sim::Sim::create(kit.sim_inputs(out.graph, tables, marks, match), LevelSceneKit::table_copies(tables));
    out.marks = marks.labels;
    return out;
}

std::uint64_t created_hash(const Created& c) {
    StateHash h;
    hash_sim(h, *c.sim);
    hash_cel_graph(h, c.graph);
    return h.value();
}

scene::Scene build_match_scene(const LevelSceneKit& kit, const sim::SceneBuildTables& tables,
                               const mp::MatchStart* match) {
    scene::LoadTimeline timeline;
    SteppingClock clock;
    return scene::Scene::build(kit.level(), true, kit.skeletons(), kit.anim_banks(), &tables, 2, match, timeline,
                               clock);
}

TEST(SimGolden, CreatedFromTheKitGraph) {
    const LevelSceneKit kit;
    const sim::SceneBuildTables tables = kit.tables();
    const mp::MatchStart match = LevelSceneKit::match();
    struct Row {
        const char* load;
        const mp::MatchStart* match;
        std::uint64_t frozen;
    };
    for (const Row& row : {Row{"single player", nullptr, SINGLE_CREATE}, Row{"match", &match, MATCH_CREATE}}) {
        SCOPED_TRACE(row.load);
        const Created first = create(kit, tables, row.match);
        ASSERT_TRUE(first.sim.has_value());
        EXPECT_EQ(first.marks,
                  (std::vector<std::string>{"b9a collision world + scope", "b9b nav/cover/volumes/drone creates"}));
        EXPECT_EQ(first.sim->drones.props.gun_cases.size(), kit.turret_placements().size());
        EXPECT_EQ(first.sim->drones.props.props.size(), kit.destructible_placements().size());
        const std::uint64_t value = created_hash(first);
        // A second creation from fresh inputs agrees before the frozen value is asked.
        EXPECT_EQ(created_hash(create(kit, tables, row.match)), value);
        EXPECT_EQ(value, row.frozen) << row.load << ": created hash " << value << "u";
    }
}

TEST(SimGolden, BuiltThroughTheScene) {
    const LevelSceneKit kit;
    const sim::SceneBuildTables tables = kit.tables();
    const mp::MatchStart match = LevelSceneKit::match();
    struct Row {
        const char* load;
        const mp::MatchStart* match;
        std::uint64_t frozen;
    };
    for (const Row& row : {Row{"single player", nullptr, SINGLE_BUILD}, Row{"match", &match, MATCH_BUILD}}) {
        SCOPED_TRACE(row.load);
        const scene::Scene first = build_match_scene(kit, tables, row.match);
        ASSERT_TRUE(first.sim.has_value());
        const scene::Scene second = build_match_scene(kit, tables, row.match);
        EXPECT_EQ(scene_differences(first, second), std::vector<std::string>{});
        const std::uint64_t value = sim_hash(*first.sim);
        EXPECT_EQ(value, row.frozen) << row.load << ": built hash " << value << "u";
    }
}

}  // namespace
}  // namespace gw::test
