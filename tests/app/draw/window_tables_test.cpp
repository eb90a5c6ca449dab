/*
 * Checks the lookup functions of window_tables against tables of inputs and expected results, with
 * no window or shared state. Two functions turn a key into a character, two turn a screen or level
 * id into the id of a movie or picture, and one turns a desktop rectangle into a size. Each test
 * mixes listed inputs with near misses, so a range that grows or shrinks by one entry fails here.
 */
#include "app/draw/window_tables.hpp"

#include <gtest/gtest.h>

namespace gw::app {
namespace window_tables_test {

using platform::Key;

// Relies on the enumerators of a run having consecutive values: plus(Key::KeyA, 2) is the third
// letter only while the letters stay in order without gaps.
Key plus(Key first, int n) { return static_cast<Key>(static_cast<int>(first) + n); }

TEST(KeycodeTables, DigitsLettersAndKeypadTypeTheirCharacterInBothTables) {
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        for (const Key first : {Key::Digit0, Key::Numpad0}) {
            EXPECT_EQ(keycode_char(plus(first, i)), '0' + i);
            EXPECT_EQ(keycode_alnum(plus(first, i)), static_cast<char>('0' + i));
        }
    }
    for (int i = 0; i < 26; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(keycode_char(plus(Key::KeyA, i)), 'A' + i);
        EXPECT_EQ(keycode_alnum(plus(Key::KeyA, i)), static_cast<char>('A' + i));
    }
}

TEST(KeycodeTables, PunctuationTypesOnlyIntoTextFields) {
    struct Row {
        Key key;
        std::int32_t typed;
    };
    // A key that types nothing gives -1 from keycode_char, while keycode_alnum gives nullopt for
    // every row, even those with a character. Semicolon types a colon.
    const Row rows[] = {
        {Key::Minus, '-'},     {Key::NumpadSubtract, '-'}, {Key::Period, '.'}, {Key::NumpadDecimal, '.'},
        {Key::Semicolon, ':'}, {Key::Space, -1},           {Key::Comma, -1},   {Key::Enter, -1},
        {Key::NumpadAdd, -1},  {Key::Quote, -1},           {Key::F1, -1},      {Key::Unidentified, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.key));
        EXPECT_EQ(keycode_char(row.key), row.typed);
        EXPECT_EQ(keycode_alnum(row.key), std::nullopt);
    }
}

TEST(PageBackdropMovie, EveryScreenOfTheTableAndItsNeighbours) {
    EXPECT_EQ(page_backdrop_movie(0x40000002), 0x07330048u);
    const std::uint32_t second[] = {0x40000012, 0x40000013, 0x40000014, 0x40000017, 0x40000019, 0x4000001A, 0x4000001B,
                                    0x4000001C, 0x4000001D, 0x40000020, 0x40000022, 0x40000023, 0x40000025, 0x40000027,
                                    0x40000028, 0x4000002B, 0x4000002C, 0x4000002D, 0x4000002E, 0x40000031, 0x40000033,
                                    0x40000034, 0x40000036, 0x40000037, 0x40000038, 0x4000003F, 0x40000049, 0x40000051,
                                    0x50000001, 0x50000002, 0x50000003, 0x50000005};
    for (const std::uint32_t id : second) EXPECT_EQ(page_backdrop_movie(id), 0x07350048u) << std::hex << id;
    // These ids must give 0, including gaps inside the runs: 0x50000004 lies between two listed
    // ids, and 0x00000002 shares only its low digits with 0x40000002.
    for (const std::uint32_t id :
         {0x40000003u, 0x50000004u, 0x40000001u, 0x40000015u, 0x40000052u, 0x00000002u, 0x50000006u, 0u})
        EXPECT_EQ(page_backdrop_movie(id), 0u) << std::hex << id;
}

TEST(LevelBackdropTexture, RangeEndsMaskedIdsAndTheRest) {
    struct Row {
        std::uint32_t level, picture;
    };
    // Only the second byte is ignored: 0x07AB0001 gives the picture of 0x07000001. The other bytes
    // count, so 0x08000001 and 0x07010100 fall to 0x030000D7, as do the gaps between ranges.
    const Row rows[] = {
        {0x07000001, 0x030000D2}, {0x07000004, 0x030000D2}, {0x07AB0001, 0x030000D2}, {0x07000005, 0x030000D0},
        {0x07000008, 0x030000D0}, {0x07000009, 0x030000D5}, {0x0700000B, 0x030000D5}, {0x0700000C, 0x030000D3},
        {0x0700000D, 0x030000D3}, {0x07000011, 0x030000D6}, {0x07000013, 0x030000D6}, {0x0700004A, 0x030000D6},
        {0x07000014, 0x030000D1}, {0x07000016, 0x030000D1}, {0x07000018, 0x030000D4}, {0x0700001B, 0x030000D4},
        {0x07000021, 0x0300016E}, {0x07000029, 0x0300016E}, {0x0700004B, 0x0300016E}, {0x0700004C, 0x0300016E},
        {0x07FF004C, 0x0300016E}, {0x07000000, 0x030000D7}, {0x0700000E, 0x030000D7}, {0x07000010, 0x030000D7},
        {0x07000017, 0x030000D7}, {0x07000019, 0x030000D7}, {0x07000020, 0x030000D7}, {0x0700002A, 0x030000D7},
        {0x07000048, 0x030000D7}, {0x0700004D, 0x030000D7}, {0x08000001, 0x030000D7}, {0x07010100, 0x030000D7},
    };
    for (const Row& row : rows) EXPECT_EQ(level_backdrop_texture(row.level), row.picture) << std::hex << row.level;
}

TEST(MonitorSize, TheWholeRectangleOrNothing) {
    // The size is right minus left and bottom minus top, so an origin below zero still gives a
    // positive width: 0 - (-1280) = 1280.
    EXPECT_EQ(monitor_size(platform::DesktopRect{0, 0, 1920, 1080}), std::pair(1920u, 1080u));
    // A second monitor left of the first.
    EXPECT_EQ(monitor_size(platform::DesktopRect{-1280, 0, 0, 1024}), std::pair(1280u, 1024u));
    // Without a rectangle the result is a pair of zeros, not an empty optional, so callers have to
    // test for zero.
    EXPECT_EQ(monitor_size(std::nullopt), std::pair(0u, 0u));
}

}  // namespace window_tables_test
}  // namespace gw::app
