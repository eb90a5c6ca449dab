/*
 * Builds a level archive in memory from two block chains and three scripts. The placement tables
 * return fresh vectors; the chain functions multiply them through repeated() and add the models
 * their rows name. with_chains() joins the chains and the scripts, and the public functions that
 * return a level differ only in the two arguments they give it. Nothing is kept between calls.
 */
#include "support/level/kitchen_sink.hpp"

#include <limits>
#include <utility>

#include "support/le_writer.hpp"

namespace gw::test {

namespace {

constexpr std::uint32_t MOVES = 0x00080000;

NisScriptSpec object_script() {
    using namespace kitchen;
    NisScriptSpec s;
    s.end_time = 30;
    std::vector<std::uint8_t> first;
    // STATUE goes in twice, so a reader meets a duplicate name before the 0xFF; ZONE has a stream
    // of its own, with no end byte ahead of it.
    append_name_object(first, STATUE);
    append_name_object(first, STATUE);
    first.push_back(0xFF);  // ends the walk: the next object is not boxed
    append_name_object(first, DOOR);
    std::vector<std::uint8_t> second;
    append_name_object(second, ZONE);
    s.streams.push_back({.param_a = 1, .param_b = 0, .code = first});
    s.streams.push_back({.param_a = 2, .param_b = 0, .code = second});
    return s;
}

NisScriptSpec item_script() {
    NisScriptSpec s;
    s.end_time = 10;
    s.streams.push_back({.param_a = 1, .param_b = 2, .code = {4, 0x10, 0x00}});
    return s;
}

// Two keys: from the origin to (0, 0, 2), unrotated.
std::vector<std::uint8_t> two_keys() {
    LeWriter w;
    // A key is seven floats, the position and then the rotation (0, 0, 0, 1), so two keys take 2 *
    // 7 * 4 = 56 bytes. The key count must match the 2 in on_path().
    for (float z : {0.0f, 2.0f}) w.f32(0).f32(0).f32(z).f32(0).f32(0).f32(0).f32(1);
    return std::move(w.bytes);
}

GfxBlockBuilder statue_graphics() {
    const std::vector<std::array<float, 3>> v = kitchen::statue_vertices();
    const auto vertex = [&](std::size_t i) {
        TestVertex t;
        t.position = v[i];
        t.colour = {128, 128, 128, 128};
        return t;
    };
    GfxBlockBuilder b;
    // The chain comes first because box() needs the index that chain() returns.
    const std::size_t c = b.chain(
        DmaChain{}.batch(0, {vertex(0), vertex(1), vertex(2)}).batch(0, {vertex(3), vertex(4), vertex(5)}).ret());
    // These are the extremes of the finite coordinates in statue_vertices(): x -1 to 1, y -2 to 4,
    // z -3 to 3. Vertex 3 has a NaN x but still sets the 4 and the -3. A changed vertex may need a
    // new box here.
    b.box(c, {-1, -2, -3, 1, 4, 3});
    return b;
}

// Works on its own copy and returns it, so table rows can nest these helpers around a place()
// call.
PlacementSpec with_angles(PlacementSpec p, std::array<float, 3> angles) {
    p.angles = angles;
    return p;
}

PlacementSpec with_scale(PlacementSpec p, std::array<float, 3> scale) {
    p.scale = scale;
    return p;
}

PlacementSpec on_path(PlacementSpec p) {
    p.key_path_word = 2;  // two keys, default rate
    p.key_path_index = 0;
    return p;
}

// Declared here because the chain functions call both tables before they are defined.
std::vector<PlacementSpec> primary_placements();
std::vector<PlacementSpec> secondary_placements();

// The placements `copies` times over, each copy 100 units further along x.
std::vector<PlacementSpec> repeated(const std::vector<PlacementSpec>& one, std::size_t copies) {
    std::vector<PlacementSpec> out;
    // Whole lists follow one another, so row i of copy k gets index k * one.size() + i: with 53
    // primary rows, row 4 of copy 1 is at 57. Zero copies give an empty list.
    out.reserve(one.size() * copies);
    for (std::size_t k = 0; k < copies; ++k)
        for (PlacementSpec p : one) {
            // Copy 0 stays where it was. Primary row 21, at x = 20, lands at 120 in copy 1 and at
            // 220 in copy 2.
            p.position[0] += 100.0f * static_cast<float>(k);
            out.push_back(std::move(p));
        }
    return out;
}

LevelChainBuilder primary_chain(std::size_t copies) {
    using namespace kitchen;
    LevelChainBuilder c;
    // The pool's box spans y from -5 to 0, and row 8 places it at y = -10, so it covers -15 to
    // -10. Rows 9 and 10, at y = -12 and -11, lie inside; row 33, at 30, lies far above.
    c.model({.id = CRATE, .flags = MOVES, .name = "crate"})
        .model({.id = DOOR, .box_min = {-0.5f, 0, -0.1f}, .box_max = {0.5f, 2, 0.1f}, .name = "door"})
        .model({.id = POOL, .bounds_radius = 5, .box_min = {-5, -5, -5}, .box_max = {5, 0, 5}, .name = "pool"})
        .model({.id = SIGN, .flags = MOVES, .name = "sign"}, visual_only())
        .model({.id = STATUE, .name = "statue"}, {.graphics = statue_graphics(), .collision = one_triangle_collision()})
        .model({.id = ZONE, .box_min = {-2, -1, -2}, .box_max = {2, 1, 2}, .name = "zone"})
        .model({.id = MOVER, .name = "mover"})
        .model({.id = PANEL, .name = "panel"})
        .raw_block(two_keys())
        .placements(repeated(primary_placements(), copies))
        .map_sounds({{.sound = 9, .values = {6, 5, 4, 3, 2, 1}}, {.sound = 10, .values = {1, 1, 1, 8, 2, 1}}});
    return c;
}

// The number beside a row is its index within one copy, so a row put in the middle shifts all
// later ones. Parameters are pairs of tag and value, and tags may be skipped: row 2 has 0, 1, 3
// and 6.
std::vector<PlacementSpec> primary_placements() {
    using namespace kitchen;
    // Rows 30 and 31 share GROUP and differ only in tag 0, 2 against 1. Row 25 names
    // UNKNOWN_MODEL, for which with_chains() adds no script.
    return {
        /* 0 */ with_angles(place(0xE9, -1, {1, 0, 1}, {{0, 0x10007}, {1, 0xFFFFFFFF}, {2, 0x3F800000}}), {0, 0.5f, 0}),
        /* 1 */ place(0xE9, -1, {2, 0, 2}),
        /* 2 */ place(0x29, -1, {2, 0, 0}, {{0, 21}, {1, 0x06000005}, {3, 2}, {6, 3}}),
        /* 3 */ place(0x29, -1, {3, 0, 0}, {{0, 22}, {6, 3}}),
        /* 4 */ place(0x35, CRATE, {4, 0, 0}, {{0, 5}, {1, 23}, {2, 1}}),
        /* 5 */ place(0xE1, CRATE, {5, 0, 0}, {{3, 100}}),
        /* 6 */ place(0x20, CRATE, {6, 0, 0}, {{0, 1}, {1, 50}}),
        /* 7 */ place(0x30, CRATE, {7, 0, 0}, {{0, 1}}),
        /* 8 */ place(0xC023, POOL, {0, -10, 0}),
        /* 9 */ place(0xDF, CRATE, {0, -12, 0}, {{0, 3}, {3, 10}}),
        /* 10 */ place(0xD8, CRATE, {0, -11, 0}, {{0, 2}}),
        /* 11 */ place(0xDE, PANEL, {10, 5, 10}, {{0, 1}, {4, 30}, {5, 60}}),
        /* 12 */ place(0xDE, PANEL, {10, 0, 11}, {{0, 2}}),
        /* 13 */ on_path(place(0xDB, DOOR, {0, 0, 5}, {{2, 24}, {8, 0x04}})),
        /* 14 */ with_angles(place(0xE8, CRATE, {3, 0, 3}), {0.1f, 0.2f, 0.3f}),
        /* 15 */ place(0xE8, SIGN, {3, 0, 4}),  // no collision: no transform
        /* 16 */ on_path(place(0xE2, MOVER, {8, 0, 8})),
        /* 17 */ on_path(place(0x28, PANEL, {9, 3, 9}, {{1, 60}, {2, 10}})),
        /* 18 */ place(0xD9, -1, {1, 0, 9}, {{0, OBJECT_SCRIPT}}),
        /* 19 */ place(0x31, STATUE, {2, 0, 9}, {{0, OBJECT_SCRIPT}}),
        /* 20 */ place(0x31, STATUE, {3, 0, 9}, {{0, OBJECT_SCRIPT}}),
        /* 21 */ place(0x32, ZONE, {20, 0, 0}),
        /* 22 */ place(0x32, ZONE, {-20, 0, 0}),
        /* 23 */
        with_angles(place(0x39, -1, {4, 1, 9},
                          {{0, 1},
                           {1, 2},
                           {2, 3},
                           {3, 0xFFFFFFFE},
                           {4, 0x10004},
                           {5, 5},
                           {6, 6},
                           {7, 7},
                           {8, 8},
                           {9, 9},
                           {10, 10},
                           {11, 11}}),
                    {0.2f, 0.4f, 0.6f}),
        /* 24 */
        with_angles(place(0x27, -1, {5, 1, 9}, {{0, ITEM_FIRST}, {1, ITEM_SECOND}, {2, 1}}), {0.3f, 0.9f, 0.1f}),
        /* 25 */ place(0x27, -1, {6, 1, 9}, {{0, ITEM_FIRST}, {1, UNKNOWN_MODEL}}),
        /* 26 */ place(0x38, -1, {7, 1, 9}, {{0, 4}}),
        /* 27 */ place(0x0F, -1, {0, 0, 12}),
        /* 28 */ place(0x0F, -1, {1, 0, 12}),
        /* 29 */ place(0x0F, -1, {2, 0, 12}),
        /* 30 */ place(0xF1, -1, {}, {{0, 2}, {1, GROUP}}),
        /* 31 */ place(0xF1, -1, {}, {{0, 1}, {1, GROUP}}),  // mode 1: no spawner
        /* 32 */ place(0xF9, -1, {3, 0, 12}, {{0, 1}}),
        /* 33 */ place(0xDF, CRATE, {0, 30, 0}, {{0, 5}, {9, 1}, {10, 90}, {11, 45}}),
        /* 34 */ place(0x22, CRATE, {0, 0, 14}),
        /* 35 */ place(0x2E, CRATE, {1, 0, 14}, {{1, 1}, {5, 31}, {6, 1}}),  // unlocked at difficulty 1
        /* 36 */ place(0x3A, CRATE, {2, 0, 14}, {{0, 26}}),
        /* 37 */ place(0xFE, CRATE, {3, 0, 14}, {{0, 27}}),
        /* 38 */ on_path(place(0x2F, CRATE, {4, 0, 14}, {{0, 28}})),
        /* 39 */ place(0x2A, CRATE, {5, 0, 14}, {{0, 1}, {1, 29}}),
        /* 40 */ place(0x71, CRATE, {6, 0, 14}, {{0, 30}}),
        /* 41 */ place(0xE3, CRATE, {7, 0, 14}, {{0, 1}}),
        /* 42 */ place(0x21, CRATE, {8, 0, 14}, {{0, 2}}),
        /* 43 */ on_path(place(0x2F, CRATE, {9, 0, 14}, {{4, ITEM_FIRST}, {5, ITEM_SECOND}, {6, 40}})),
        /* 44 */ place(0x2A, CRATE, {10, 0, 14}, {{0, 1}}),
        /* 45 */ place(0x41, CRATE, {11, 0, 14}, {{0, 32}, {1, 33}}),
        // The remaining world-effect kinds: a drift source, a sprite, a texture
        // scroll, a flash timer, a bolt pair and a placed emitter.
        /* 46 */ place(0x2B, CRATE, {12, 4, 14}),
        /* 47 */ place(0xF3, CRATE, {13, 1, 14}, {{0, 5}, {1, 0x0600008C}}),
        /* 48 */ place(0xD4, CRATE, {}, {{0, 1}, {1, 37}, {2, 4294967000u}, {3, 3}, {4, 2}}),
        /* 49 */ place(0x4A, CRATE, {}, {{0, 12}, {1, 2}, {2, 0}, {3, 1}, {4, 1}}),
        /* 50 */ place(0x2C, CRATE, {14, 0, 14}, {{0, 0xB0}, {1, 4}}),
        /* 51 */ place(0x2C, CRATE, {14, 2, 18}, {{0, 0xB0}, {1, 4}}),
        /* 52 */ place(0xF2, CRATE, {15, 2, 14}, {{0, 1}, {1, 120}, {2, 0}, {3, 0}, {4, 9}, {5, 2}}),
    };
}

LevelChainBuilder secondary_chain(std::size_t copies) {
    using namespace kitchen;
    LevelChainBuilder c;
    // The models after the rock have no id, so placements reach them by index: 1 for "local", 2
    // for "glass". Reordering the model() calls would break rows 6 to 8 of the secondary table.
    c.model({.id = ROCK, .bounds_centre = {0.5f, 1, 0.25f}, .bounds_radius = 2, .name = "rock"})
        .model({.bounds_centre = {1, 0, 0}, .box_min = {-1, 0, -2}, .box_max = {3, 2, 2}, .name = "local"})
        .model({.bounds_centre = {0, 1, 0}, .name = "glass"}, visual_only())
        .placements(repeated(secondary_placements(), copies));
    return c;
}

std::vector<PlacementSpec> secondary_placements() {
    using namespace kitchen;
    // Id 999 belongs to no model in either chain. Scales go in as written, zero and negative
    // factors included, as rows 0, 5 and 7 show.
    return {
        /* 0 */ with_scale(
            with_angles(place(0x3E, ROCK, {1, 2, 3}, {{0, 1}, {1, 2}, {2, 0xFFFF}, {3, 4}}), {0, 0.7f, 0.2f}),
            {1, 2, 0}),
        /* 1 */ with_angles(place(0xFA, ROCK, {2, 2, 3}, {{0, 0x1FF}, {2, 3}}), {0, -0.4f, 0}),
        /* 2 */ with_angles(place(0x33, ROCK, {3, 2, 3}, {{0, 1}, {2, 2}, {3, 3}, {4, 4}}), {0, 1.1f, 0}),
        /* 3 */ place(0x33, ROCK, {4, 2, 3}, {{2, 6}}),
        /* 4 */ with_angles(place(0x33, ROCK, {5, 2, 3}), {0, 2.5f, 0}),
        /* 5 */ with_scale(place(0x3F, 999, {6, 2, 3}, {{3, 0xFFFE}}), {-3, 1, 1}),
        /* 6 */ with_angles(place_index(0x3F, 1, {7, 2, 3}), {0, 0.8f, 0}),
        /* 7 */ with_scale(with_angles(place_index(0x22, 1, {8, 2, 3}, {{1, 0xFFFF}}), {0, 0.3f, 0}), {2, 1, -1}),
        /* 8 */ place_index(0x22, 2, {9, 2, 3}),  // no collision: no triangles
        /* 9 */ place(0x3E, 999, {10, 2, 3}),     // no entity: nothing
    };
}

// Entry order sets the part index. With a primary map, "outer" is part 0 and "main" part 1;
// without one, both are kind 0 and the two indices swap.
LevelArchiveBuilder with_chains(bool primary, std::size_t copies = 1) {
    LevelArchiveBuilder b;
    if (primary) {
        b.chain("outer", 0, secondary_chain(copies));
        b.chain("main", 1, primary_chain(copies));
    } else {
        b.chain("main", 0, primary_chain(copies));
        b.chain("outer", 0, secondary_chain(copies));
    }
    // The names must spell OBJECT_SCRIPT, ITEM_FIRST and ITEM_SECOND in hexadecimal. The scripts
    // are added once, whatever the number of copies.
    b.script("06000001", object_script());
    b.script("06000002", item_script());
    b.script("06000003", item_script());
    return b;
}

}  // namespace

std::vector<std::array<float, 3>> kitchen::statue_vertices() {
    // NaN is not equal to itself, so comparing these positions with == fails even when the data is
    // the same.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    return {{0, 0, 0}, {1, 2, 3}, {-1, 0.5f, 2}, {nan, 4, -3}, {0.5f, -2, 1}, {0.25f, nan, nan}};
}

LevelArchiveBuilder kitchen_sink_level() { return with_chains(true); }
LevelArchiveBuilder kitchen_sink_level_without_primary() { return with_chains(false); }
std::vector<std::uint8_t> kitchen_sink_bytes() { return kitchen_sink_level().build().bytes; }
LevelArchiveBuilder kitchen_sink_level_scaled(std::size_t copies) { return with_chains(true, copies); }
std::size_t kitchen_sink_placements(std::size_t copies) {
    // The sizes come from the tables, so new rows count at once. With 53 and 10 rows, three copies
    // give 3 * 63 = 189.
    return copies * (primary_placements().size() + secondary_placements().size());
}

}  // namespace gw::test
