/*
 * Checks how a character's start animation is chosen from its placement tags and the table of
 * animation rows. A table builder marks a few entries with distinct values, so each expected id
 * shows which row and column was read. One table of cases then runs through start_anim_id, each
 * against a freshly built table of its own size.
 */
#include "scene/character_anims.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace gw::scene {
namespace {

// Guard animation rows with marked entries: row 421 (class 11), row 130
// (class 24) and row 282 (every other class).
sim::SceneBuildTables tables_with_rows(std::size_t rows) {
    sim::SceneBuildTables t;
    // New rows start zeroed, and zero counts as an empty entry; the fallback case needs entry 4 of
    // row 282 left unset.
    t.drone_anim_rows.resize(rows);
    const auto set = [&](std::size_t row, std::size_t entry, std::uint16_t value) {
        // Short tables drop the marks that don't fit: 283 rows keep rows 130 and 282 but not 421.
        if (row < rows) t.drone_anim_rows[row][entry] = value;
    };
    set(421, 0, 0x110);
    set(421, 7, 0x117);
    set(421, 15, 0x115);
    set(130, 0, 0x240);
    set(130, 16, 0x246);
    set(282, 0, 0x820);
    set(282, 12, 0x82C);
    return t;
}

TEST(StartAnimId, PlacementScriptOrTheClassRow) {
    constexpr std::uint32_t CLASS_11 = 0x0500001E;  // column 7
    constexpr std::uint32_t CLASS_24 = 0x05000078;  // column 16
    constexpr std::uint32_t CLASS_1 = 0x05000036;   // column 12; 4 with weapon 2
    struct Case {
        const char* what;
        std::vector<PlacementParam> tags;
        std::size_t rows;
        std::optional<std::uint32_t> expected;
    };
    // Row entries come back with 0x06000000 added, so 0x117 in row 421 is expected as 0x06000117.
    const Case cases[] = {
        {"the placement's own script", {{0, CLASS_11}, {1, 0x06000123}}, 422, 0x06000123},
        {"only the first tag 1 counts", {{1, 0x05000001}, {1, 0x06000200}, {0, CLASS_11}}, 422, 0x06000117},
        {"a script id below the range", {{0, CLASS_11}, {1, 0x06000000}}, 422, 0x06000117},
        {"past the range", {{0, CLASS_11}, {1, 0x07000001}}, 422, 0x06000117},
        {"0x06000892 stands for entry 15", {{0, CLASS_11}, {1, 0x06000892}}, 422, 0x06000115},
        {"0x0600089C stands for entry 15", {{0, CLASS_11}, {1, 0x0600089C}}, 422, 0x06000115},
        {"class 24 reads row 130", {{0, CLASS_24}}, 422, 0x06000246},
        {"another class reads row 282", {{0, CLASS_1}}, 422, 0x0600082C},
        {"an empty entry falls back to entry 0", {{0, CLASS_1}, {9, 2}}, 422, 0x06000820},
        {"no skin: class 0, column 12 of row 282", {}, 422, 0x0600082C},
        {"too few rows for class 11", {{0, CLASS_11}}, 421, std::nullopt},
        {"row 282 is there with 283 rows", {{0, CLASS_1}}, 283, 0x0600082C},
        {"no rows", {{0, CLASS_1}}, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The limit equals the id in the "past the range" case, so it is itself excluded.
        EXPECT_EQ(start_anim_id(tables_with_rows(c.rows), c.tags, 0x07000001), c.expected);
    }
    // Entry 15 empty and entry 0 empty: none.
    sim::SceneBuildTables empty = tables_with_rows(422);
    // The row still exists, unlike in the too-few-rows case, so the fallback to entry 0 also finds
    // nothing.
    empty.drone_anim_rows[421] = {};
    EXPECT_EQ(start_anim_id(empty, std::vector<PlacementParam>{{0, CLASS_11}, {1, 0x06000892}}, 0x07000001),
              std::nullopt);
}

}  // namespace
}  // namespace gw::scene
