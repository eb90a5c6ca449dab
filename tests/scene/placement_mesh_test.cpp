// What a placement draws: its mesh, whether that has geometry, its companion,
// and the GW_HIDE patterns.
#include "scene/placement_mesh.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "support/game/kit/level_kit.hpp"
#include "support/scene/hide_variable.hpp"
#include "support/scene/level_scene_kit.hpp"

namespace gw::test {
namespace {

using scene::HidePatterns;

// Part 0 (kind 0) holds the model of id 0x40; part 1 (primary) holds three models.
struct TwoParts {
    kit::LevelKit kit;
    // Just the prop gets an explicit id, so a lookup by id lands in part 0 and a lookup by index
    // in part 1, and the two can't be confused. Models a, b and c take indices 0 to 2, which makes
    // 3 the first index out of range.
    TwoParts() {
        kit.part(0, "props");
        kit.part(1, "main");
        kit.model(0, {.name = "prop", .id = 0x40});
        for (const char* name : {"a", "b", "c"}) kit.model(1, {.name = name});
    }
};

TEST(PlacementMesh, OwnModelBelowTheCountOrTheIdMapEntry) {
    const Level level = TwoParts().kit.level();
    struct Row {
        const char* name;
        std::int32_t id;
        std::uint16_t index;
        std::optional<EntityRef> mesh;
    };
    // With id -1 the index counts within the primary part: 2 is below 3 and gives {1, 2}. Any
    // other id here goes through the id map and the index is ignored: 0x40 gives {0, 0}, not {1,
    // 1}, and the unmapped 0x41 gives nothing although index 1 is valid.
    const Row rows[] = {
        {"own model", -1, 2, EntityRef{1, 2}},
        {"own model at the count", -1, 3, std::nullopt},
        {"id in the map", 0x40, 1, EntityRef{0, 0}},
        {"id not in the map", 0x41, 1, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Placement p;
        p.entity_id = row.id;
        p.entity_index = row.index;
        EXPECT_EQ(scene::placement_mesh(level, p), row.mesh);
    }
    // With part 1's kind cleared both parts are of kind 0, so an own-model index has no part to
    // count in.
    Level no_primary = level;
    no_primary.parts[1].kind = 0;
    Placement own;
    EXPECT_EQ(scene::placement_mesh(no_primary, own), std::nullopt);
}

TEST(MeshHasGeometry, NeedsAVertexInOneOfItsPackets) {
    Level level = TwoParts().kit.level();
    level.parts[1].entities[0].graphics.packets.emplace_back().batches.emplace_back();  // a packet, no vertex
    // This empty packet must go in before give_geometry adds its own, so that a search stopping at
    // the first packet would fail.
    level.parts[1].entities[1].graphics.packets.emplace_back();
    give_geometry(level, {1, 1});  // an empty packet, then one with a vertex
    EXPECT_EQ(scene::mesh_has_geometry(level, EntityRef{1, 0}), std::nullopt);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(scene::mesh_has_geometry(level, EntityRef{1, 1}), (EntityRef{1, 1}));
    EXPECT_EQ(scene::mesh_has_geometry(level, EntityRef{1, 2}), std::nullopt);  // no packets
    EXPECT_EQ(scene::mesh_has_geometry(level, EntityRef{1, 3}), std::nullopt);  // outside the part
    EXPECT_EQ(scene::mesh_has_geometry(level, std::nullopt), std::nullopt);
}

// The table is indexed by the mesh's model, and an entry counts from 0 up to the model count.
// Otherwise the fallback is the placement's index word plus one, if that is below the count.
TEST(CompanionMesh, TableEntryElseTheNextModelOfThePart) {
    struct Row {
        const char* name;
        std::vector<std::int32_t> table;  // of part 1
        std::size_t mesh;                 // the placement's model in part 1
        std::uint16_t index;              // its own model index word
        std::optional<EntityRef> companion;
    };
    // In the last row the table is empty and the index word is 1, so the companion is model 2;
    // counting from mesh 0 would give model 1. Index word 2 leads to 3, the count, hence no
    // companion.
    const std::vector<Row> rows = {
        {"entry", {2, 0, -1}, 0, 0, EntityRef{1, 2}},
        {"entry 0 counts", {2, 0, -1}, 1, 1, EntityRef{1, 0}},
        {"negative entry: next model", {2, 0, -1}, 2, 1, EntityRef{1, 2}},
        {"entry at the model count: next model", {3}, 0, 0, EntityRef{1, 1}},
        {"table too short: next model", {2}, 1, 0, EntityRef{1, 1}},
        {"next model is the count", {-1, -1, -1}, 2, 2, std::nullopt},
        {"the index word, not the model, picks the next", {}, 0, 1, EntityRef{1, 2}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Level level = TwoParts().kit.level();
        level.parts[1].entity_refs = row.table;
        Placement p;
        p.entity_index = row.index;
        EXPECT_EQ(scene::companion_mesh(level, EntityRef{1, row.mesh}, p), row.companion);
    }
}

TEST(HidePatterns, SplitsAtCommasDroppingEmptyPiecesAndMatchesRawSubstrings) {
    struct Row {
        const char* name;
        std::optional<std::string> value;
        std::vector<std::string> hidden, shown;
    };
    // An empty piece must be dropped because it is a substring of every name and would hide
    // everything. "lad,,der" leaves "lad" and "der", so "border" is hidden through its ending,
    // while "LAD" stays shown because case counts.
    const std::vector<Row> rows = {
        {"unset", std::nullopt, {}, {"ladder", ""}},
        {"empty", "", {}, {"ladder", ""}},
        {"two items, an empty one between",
         "lad,,der",
         {"ladder", "xlad", "border", "\xFFlad\xFE"},
         {"LAD", "la d", ""}},
        {"leading and trailing commas", ",pipe,", {"pipe01"}, {"pip", ","}},
        {"only commas", ",,,", {}, {",,,", "a"}},
        {"blanks are part of a pattern", " lamp", {"desk lamp"}, {"lamp"}},
        {"raw bytes, untrimmed name", "\xC3\xA9t", {"\xC3\xA9t\xC3\xA9", "  \xC3\xA9t "}, {"et", "\xC3\xA9"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The view points into the row's own string, which outlives the patterns built from it.
        const HidePatterns hide(row.value ? std::optional<std::string_view>(*row.value) : std::nullopt);
        for (const std::string& name : row.hidden) EXPECT_TRUE(hide.hides(name)) << name;
        for (const std::string& name : row.shown) EXPECT_FALSE(hide.hides(name)) << name;
    }
}

TEST(HidePatterns, ReadsTheVariableAtEachCallAndTakesInvalidTextAsUnset) {
    const HideVariable keep;
    setenv("GW_HIDE", "crate,", 1);
    EXPECT_EQ(HidePatterns::from_environment().patterns(), (std::vector<std::string>{"crate"}));
    // The byte 0xFF never occurs in UTF-8, and one such byte discards the whole value, the
    // well-formed "crate" included.
    setenv("GW_HIDE", "crate,\xFF", 1);
    EXPECT_TRUE(HidePatterns::from_environment().patterns().empty());
    unsetenv("GW_HIDE");
    EXPECT_TRUE(HidePatterns::from_environment().patterns().empty());
}

}  // namespace
}  // namespace gw::test
