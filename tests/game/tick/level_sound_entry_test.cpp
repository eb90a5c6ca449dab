// The level's sound entry: the watch settings of the level's row (or the
// defaults) with the two copies, and a fresh director cued for the level.
#include "game/tick/level_sound_entry.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "game/tick/tick.hpp"

namespace gw::ai {
namespace {

// Checks what apply_level_sound_entry() leaves in a Drones that already holds state from before.
// The first test runs a table of cases over the watch settings, the second follows the music
// director up to its first command. The helpers row() and music_for() fill only the fields these
// tests depend on.
constexpr std::uint32_t LEVEL = 0x7000004;

MapDroneDataEntry row(std::int32_t level, std::uint32_t first, float value, std::uint16_t second) {
    MapDroneDataEntry r;
    // The cast wraps -99 to 0xFFFFFF9D.
    r.level_id = static_cast<std::uint32_t>(level);
    r.word8 = first;
    r.value12 = value;
    r.half4 = second;
    return r;
}

MapMusicEntry music_for(std::uint32_t level, std::uint32_t bank) {
    MapMusicEntry m;
    m.level_id = level;
    m.music_id = bank;
    m.words[0] = 70;
    return m;
}

TEST(LevelSoundEntry, TakesTheLevelsFirstRowOrTheDefaultsAndKeepsTheCopies) {
    struct Row {
        const char* name;
        std::vector<MapDroneDataEntry> rows;
        std::uint32_t present, seconds;
        float near_distance;
        std::uint32_t count;
        std::uint32_t fallback_present;
    };
    const std::int32_t level = static_cast<std::int32_t>(LEVEL);
    // Of two rows for the level the earlier wins: 5, 12.5 and 3, not 6, 9.0 and 4. A -99 row is
    // only noted as present: in the second case its 9, 3.0 and 7 go unused and 8, 25.0 and 2
    // apply.
    const Row rows[] = {
        {"the level's first row",
         {row(-99, 1, 1.0f, 1), row(level, 5, 12.5f, 3), row(level, 6, 9.0f, 4)},
         1,
         5,
         12.5f,
         3,
         1},
        {"no row of the level, the -99 row kept",
         {row(0x7000001, 5, 12.5f, 3), row(-99, 9, 3.0f, 7)},
         0,
         8,
         25.0f,
         2,
         1},
        {"no rows at all", {}, 0, 8, 25.0f, 2, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Drones d;
        d.level_id = LEVEL;
        d.alert_watch.counted = 4;  // the old watch goes whole
        apply_level_sound_entry(d, MapTables{{}, r.rows});
        const AlertWatch& w = d.alert_watch;
        EXPECT_EQ(w.level, level);
        EXPECT_EQ(w.level_row_present, r.present);
        EXPECT_EQ(w.seconds, r.seconds);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(w.near_distance), std::bit_cast<std::uint32_t>(r.near_distance));
        EXPECT_EQ(w.count, r.count);
        EXPECT_EQ(w.fallback_row_present, r.fallback_present);
        EXPECT_EQ(w.counted, 0u);
    }
}

TEST(LevelSoundEntry, ReplacesTheDirectorWithOneCuedForTheLevel) {
    Drones d;
    d.level_id = LEVEL;
    // This command and the turn below are leftovers that must be gone after the call.
    d.music_director.commands.push_back(MusicCommand::cut());
    d.music_director.l02_turn = 1;
    apply_level_sound_entry(d, MapTables{{music_for(0x7000001, 2), music_for(LEVEL, 3)}, {}});
    const MusicDirector& m = d.music_director;
    ASSERT_EQ(m.maps.size(), 2u);
    EXPECT_EQ(m.maps[1].bank, 3u);
    EXPECT_TRUE(m.commands.empty());
    EXPECT_EQ(m.l02_turn, 0);
    EXPECT_EQ(m.music_cues[0], static_cast<std::int32_t>(LEVEL));
    EXPECT_EQ(m.music_cues[1], 1);

    // Cued and ready: its first step starts the level's music.
    d.music_director.step(0);
    ASSERT_FALSE(d.music_director.commands.empty());
    // 3 and 70 are music_id and words[0] of the level's own entry, which stands second in the
    // table, so the entry is found by its level id and not by its place.
    EXPECT_EQ(d.music_director.commands.front(), MusicCommand::start(3, 70));
}

}  // namespace
}  // namespace gw::ai
