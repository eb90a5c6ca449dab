/*
 * Checks the report that load_diagnostics_text builds from a level and a scene, mostly by
 * comparing whole text, so line order, spacing and number formats are all pinned. The free helpers
 * and LevelBuilder make small meshes and place them, and Fixture combines them with draws,
 * textures and weapon scripts that each leave a visible mark in the report or are expected to be
 * missing from it. The later tests build their own levels to check the cap on low alpha lines and
 * to compare the counts with an independent recount.
 */
#include "app/load/load_diagnostics.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "formats/exe/weapon.hpp"
#include "game/sim/sim.hpp"

namespace gw::app {
namespace load_diagnostics_test {

// Makes one vertex per alpha, so an empty list gives a batch without vertices. Red and x grow with
// the index, which lets a report line show which vertex it read: the first has colour 1, 2, 3 and
// position 0.5, 1, 2.
GfxBatch batch(std::uint16_t prim, std::vector<std::uint8_t> alphas) {
    GfxBatch b;
    b.prim = prim;
    for (std::size_t i = 0; i < alphas.size(); ++i) {
        GfxVertex v;
        v.colour = {static_cast<std::uint8_t>(1 + i), 2, 3, alphas[i]};
        v.position = {0.5f + static_cast<float>(i), 1, 2};
        b.vertices.push_back(v);
    }
    return b;
}

// Puts all batches in a single packet; the recount test relies on this when it reads only
// packets[0].
LevelEntity mesh(std::string name, std::uint32_t flags, std::vector<GfxBatch> batches) {
    LevelEntity e;
    e.name = std::move(name);
    e.flags = flags;
    e.graphics.packets.push_back(GfxPacket{});
    e.graphics.packets[0].batches = std::move(batches);
    return e;
}

// A primary part whose placements name its entities by index.
struct LevelBuilder {
    Level level;
    LevelBuilder() {
        level.parts.resize(1);
        level.parts[0].kind = 1;
        level.parts[0].name = "main";
    }
    // The returned index stays valid because entities are only ever appended.
    std::uint16_t add(LevelEntity e) {
        level.parts[0].entities.push_back(std::move(e));
        return static_cast<std::uint16_t>(level.parts[0].entities.size() - 1);
    }
    // Repeated placements share one entity, yet each counts as an instance in the report.
    void place(std::uint16_t entity, int times = 1) {
        for (int i = 0; i < times; ++i) {
            Placement p;
            p.kind_word = 0x01;
            p.entity_index = entity;
            level.parts[0].placements.push_back(p);
        }
    }
};

// The report turns index counts into whole triangles: the two World draws with 9 and 7 indices
// give 5, and the Effect draw with 5 gives 1.
scene::DrawRecord draw(std::uint8_t layer, scene::DrawState state, std::uint32_t index_count) {
    scene::DrawRecord d;
    d.group = layer;
    d.draw = state;
    d.index_count = index_count;
    return d;
}

// Writes the lowest byte first, so 0x06000010 at 0xA4 becomes the bytes 10 00 00 06. The caller
// must leave room for four bytes from the offset.
void put_u32(WeaponRecord& r, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) r[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(v >> (8 * k));
}

struct Fixture {
    LevelBuilder lb;
    scene::Scene scene;
    Fixture() {
        // The first batch has no alpha below 124 and the second has 100, so two placements give a
        // count of 2 for both (0x4, false) and (0x4, true).
        const auto wall = lb.add(mesh("wall", 0x0, {batch(4, {128, 130, 140}), batch(4, {128, 100})}));
        // Flags 0x5 hold bit 0, which puts the mesh in list 1 and keeps it out of the list-0
        // counts, and bit 2, which also gives it a flag 4/8 line. Its alpha of 10 therefore yields
        // no low alpha line.
        const auto glass = lb.add(mesh("glass", 0x5, {batch(6, {10})}));
        GfxBatch leaf = batch(5, {200, 210});
        leaf.alpha = 0x44;
        leaf.texture_index = 3;
        // The second batch has no vertices. It still counts as a batch without low alpha, which
        // makes (0x5, false) 2, and its leaf line prints dashes for the missing values.
        const auto fence = lb.add(mesh("fence", 0x8, {leaf, batch(5, {})}));
        // Never placed, so prim 7 must not show up in the counts.
        lb.add(mesh("unplaced", 0x0, {batch(7, {1})}));
        lb.place(wall, 2);
        lb.place(glass);
        lb.place(fence);
        Texture animated;
        animated.id = 0x03000045;
        animated.width = 4;
        animated.height = 2;
        animated.frames = 3;
        animated.rate = 2;
        Texture still = animated;
        still.id = 0x03000046;
        still.frames = 1;
        // The single-frame texture comes first and must be skipped; only the three-frame one is
        // printed and counted.
        lb.level.parts[0].textures.textures = {still, animated};

        const scene::DrawState world{.zwrite = 1, .pass = 1, .blend = 0, .atest = 0, .fog = 1};
        const scene::DrawState effect{.zwrite = 0, .pass = 2, .blend = 1, .atest = 1, .fog = 0};
        scene.draws = {draw(2, world, 9), draw(4, effect, 5), draw(2, world, 7)};

        scene.sim.emplace();
        WeaponTable table;
        table.weapons.assign(3, WeaponRecord{});
        put_u32(table.weapons[2], 0xA4, 0x06000010);
        put_u32(table.weapons[2], 0xB0, 0x06000099);  // no such script
        put_u32(table.weapons[2], 0xBC, 0x06000011);
        scene.sim->weapons = table;
        SequenceTable script;
        script.id = 0x06000010;
        script.value = 12;
        // Each record lists its values first and its kind last, while the text puts the kind first
        // and prints decimals: 0x1a3 under kind 1 becomes "k1 5 419".
        script.records = {{{5, 0x1a3}, 1}, {{7, 3, 9}, 4}};
        scene.sim->assets.scripts[script.id] = script;
        SequenceTable empty;
        // A script that exists but has no records still gets its line, with length 0 and a
        // trailing space.
        empty.id = 0x06000011;
        scene.sim->assets.scripts[empty.id] = empty;
    }
    std::string text(LoadDiagnosticSwitches s) const { return load_diagnostics_text(lb.level, scene, false, s); }
};

TEST(LoadDiagnostics, DescribesTheMaterialsMeshesTexturesBatchesScriptsAndLeaves) {
    const Fixture f;
    EXPECT_EQ(f.text({.draws = true, .leaves = "fence"}),
              "Effect pass=2 blend=1 zwrite=0 atest=1 fog=0: 1 materials, 1 triangles\n"
              "World pass=1 blend=0 zwrite=1 atest=0 fog=1: 2 materials, 5 triangles\n"
              "list 1: glass flags 0x5 x1\n"
              "flag 4/8: fence flags 0x8 x1\n"
              "flag 4/8: glass flags 0x5 x1\n"
              "animated texture 0x03000045: 4x2 3 frames, rate 2\n"
              "list-0 batch prims (prim, has low alpha): {(0x4, false): 2, (0x4, true): 2, (0x5, false): 2}\n"
              "PISTOL +0xa4 script 06000010 len 12: k1 5 419, k4 7 3 9\n"
              "PISTOL +0xbc script 06000011 len 0: \n"
              "leaf 0 gs [0x44, 0x0, 0x0] tex 3 verts 2 alpha 200..210 rgb0 [1, 2, 3] p0 [0.5, 1, 2]\n"
              "leaf 1 gs [0x0, 0x0, 0x0] tex 0 verts 0 alpha -..- rgb0 - p0 -\n"
              "low alpha: wall prim 0x4 x2\n"
              "animated textures: 1\n");
}

TEST(LoadDiagnostics, PrintsNothingWithoutTheDrawsSwitchEvenWithLeaves) {
    const Fixture f;
    EXPECT_EQ(f.text({.draws = false, .leaves = "fence"}), "");
}

TEST(LoadDiagnostics, LeavesOfAMeshNoInstanceUsesPrintNothing) {
    const Fixture f;
    // Comparing with the report that names no leaves shows that the rest of the text stays the
    // same too.
    EXPECT_EQ(f.text({.draws = true, .leaves = "unplaced"}), f.text({.draws = true}));
}

TEST(LoadDiagnostics, ALevelWithoutAWeaponTableOrSimulationPrintsNoPistolLine) {
    Fixture f;
    f.scene.sim->weapons.reset();
    EXPECT_EQ(f.text({.draws = true}).find("PISTOL"), std::string::npos);
    f.scene.sim.reset();
    EXPECT_EQ(f.text({.draws = true}).find("PISTOL"), std::string::npos);
}

TEST(LoadDiagnostics, PrintsAtMostFortyLowAlphaKeysInKeyOrder) {
    LevelBuilder lb;
    // Adding the 41 meshes from m40 down to m00 makes insertion order the reverse of key order.
    // Two-digit names keep text order equal to number order, so m40 is the one cut off.
    for (int i = 40; i >= 0; --i) lb.place(lb.add(mesh(fmt::format("m{:02}", i), 0, {batch(4, {50})})));
    const std::string text = load_diagnostics_text(lb.level, scene::Scene{}, false, {.draws = true});
    std::string want;
    for (int i = 0; i < 40; ++i) want += fmt::format("low alpha: m{:02} prim 0x4 x1\n", i);
    const std::size_t first = text.find("low alpha: ");
    ASSERT_NE(first, std::string::npos);
    // Comparing to the end of the text also proves that nothing stands between the fortieth key
    // and the closing line.
    EXPECT_EQ(text.substr(first), want + "animated textures: 0\n");
}

TEST(LoadDiagnostics, CountsAgreeWithARecountOfTheInstances) {
    LevelBuilder lb;
    // A fixed seed and wrapping unsigned arithmetic give the same level on every run. Adding,
    // removing or reordering calls to next changes all the data after that point.
    std::uint32_t x = 12345;
    auto next = [&x] {
        x = x * 1103515245u + 12345u;
        return x >> 16;
    };
    for (int m = 0; m < 12; ++m) {
        std::vector<GfxBatch> batches;
        for (std::uint32_t b = 0, n = next() % 4; b < n; ++b) {
            std::vector<std::uint8_t> alphas;
            for (std::uint32_t v = 0, nv = next() % 5; v < nv; ++v) alphas.push_back(static_cast<std::uint8_t>(next()));
            batches.push_back(batch(static_cast<std::uint16_t>(next() % 3), alphas));
        }
        lb.add(mesh(fmt::format("mesh{}", m), next() % 16, std::move(batches)));
    }
    for (int p = 0; p < 40; ++p) lb.place(static_cast<std::uint16_t>(next() % 12));

    // The recount walks the placements, not the level's instance query.
    std::map<std::pair<std::uint16_t, bool>, int> prims;
    std::map<std::string, int> list1;
    for (const Placement& p : lb.level.parts[0].placements) {
        const LevelEntity& e = lb.level.parts[0].entities[p.entity_index];
        // Bit 0 decides the list: such a mesh is counted by name and its batches stay out of the
        // prim counts.
        if (e.flags & 1) {
            ++list1[fmt::format("list 1: {} flags {:#x} x", e.name, e.flags)];
            continue;
        }
        for (const GfxBatch& b : e.graphics.packets[0].batches) {
            bool low = false;
            for (const GfxVertex& v : b.vertices) low = low || v.colour[3] < 124;
            // The map sorts by prim and then false before true, the order in which the report
            // prints its pairs.
            ++prims[{b.prim, low}];
        }
    }
    std::string prim_line = "list-0 batch prims (prim, has low alpha): {";
    for (auto it = prims.begin(); it != prims.end(); ++it)
        prim_line += fmt::format("{}({:#x}, {}): {}", it == prims.begin() ? "" : ", ", it->first.first,
                                 it->first.second, it->second);
    prim_line += "}\n";
    const std::string text = load_diagnostics_text(lb.level, scene::Scene{}, false, {.draws = true});
    EXPECT_NE(text.find(prim_line), std::string::npos) << text;
    // The newline after the count stops "x1" from matching the start of "x12".
    for (const auto& [key, count] : list1) EXPECT_NE(text.find(key + std::to_string(count) + "\n"), std::string::npos);
}

TEST(ScriptFlagNames, NamesEachRecordByKindAndValues) {
    SequenceTable t;
    // A record without values gives just its kind, with no trailing space.
    t.records = {{{}, 2}, {{1, 65535}, 9}};
    EXPECT_EQ(script_flag_names(t), (std::vector<std::string>{"k2", "k9 1 65535"}));
}

}  // namespace load_diagnostics_test
}  // namespace gw::app
