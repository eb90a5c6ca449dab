// A small whole disc for the level load and for newcomers: two levels, their
// sequence archives, a game executable with the tables a load reads, a text
// table and the sound bank of the first level. No game data: every byte is
// made here.
//
//  - 07000001.bin: three rooms in a row joined by portals with a door in
//    each, drawn with floors, ceilings and walls (see demo_rooms.hpp); a
//    guard drawn in its skin's body, patrolling a loop in the first room; a
//    pick-up of weapon 2 in the first room; an exit panel on the last room's
//    far wall; three starts in this order, each facing down the rooms (+x):
//    '$' gated on channel 5, '$' ungated, '-'; a skeleton, the guard's
//    standing and walking scripts and an animation script. 07F00001.bin:
//    their sequences.
//  - 07000048.bin: the front-end level, one room and one '$' start.
//  - 07000021.bin: the match arena (below), and 07F00021.bin.
//  - ACTION.ELF: 115 weapons (weapon n's model is 0x05000100 + n), the
//    ammunition records, tuning, guard types and animation tables, sound
//    outputs, effects, guard sounds, collision bones, map music, the HUD, the
//    match skins and animation sets, the sticks' response curve, and the
//    FileList of FILES.BIN.
//  - USATxt.dat and the level bank of 07000001 in slot 0, whose one sound
//    with a definition is the tone of a map sound at the open start.
//
//   test::DemoDisc demo;
//   const std::filesystem::path iso = demo.write(dir);   // or: build/tests/gw-demo-disc demo.iso
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/app/demo_rooms.hpp"
#include "support/app/disc_kit.hpp"
#include "support/temp_dir.hpp"

namespace gw::test {

namespace demo {
inline constexpr std::uint32_t LEVEL_ID = 0x07000001;
inline constexpr std::uint32_t FRONT_END_ID = 0x07000048;
inline constexpr const char* LEVEL = "07000001.bin";
inline constexpr const char* SEQUENCES = "07F00001.bin";
inline constexpr const char* FRONT_END = "07000048.bin";
inline constexpr const char* FRONT_END_SEQUENCES = "07F00048.bin";
inline constexpr std::uint32_t WEAPON_MODEL_BASE = 0x05000100;
inline constexpr std::size_t WEAPON_COUNT = 115;
inline constexpr std::uint8_t SKELETON = 6;
inline constexpr std::uint16_t GATE = 5;
inline constexpr std::size_t LEVEL_ROOMS = 3;
// The starts' positions in the level's primary placements, in list order
// (at height 1, z 0), and their heading: down the row of rooms.
inline constexpr float GATED_X = 4, OPEN_X = 8, MARKER_X = 12;
inline constexpr float START_YAW = 1.5707964f;
// The level's weapon pick-up (pick-up class 0): weapon 2 with 24 rounds, on
// the line the starts look down, where a walk from them takes it.
inline constexpr std::uint16_t PICKUP_WEAPON = 2, PICKUP_ROUNDS = 24;
inline constexpr std::array<float, 3> PICKUP_AT{13, 0.5f, 0};
// The guard: its skin, whose one part is the body model, and its patrol
// loop, which it starts on the first node facing the last (+z): in the
// starts' view, to the right of the line they walk down the rooms.
inline constexpr std::uint32_t GUARD_SKIN = 0x05000036, GUARD_BODY_MODEL = 0x02000201;
inline constexpr std::array<std::array<float, 3>, 4> PATROL_NODES{{{15, 0, 2}, {17, 0, 2}, {17, 0, 6}, {15, 0, 6}}};
inline constexpr float GUARD_HEADING = 0;
// The exit panel on the last room's far wall, and the channel its use raises.
inline constexpr std::array<float, 3> EXIT_AT{59.8f, 0.8f, 4};
inline constexpr std::uint8_t EXIT_CHANNEL = 61;
// The arena, on the disc after the levels: two rooms drawn as the level's,
// crates for cover, one '$' start, six spawn points (sides 0 and 1 by
// turns), a hill item, the match script, and every arena HUD texture but
// 0x03000005.
inline constexpr std::uint32_t ARENA_ID = 0x07000021;
inline constexpr const char* ARENA = "07000021.bin";
inline constexpr const char* ARENA_SEQUENCES = "07F00021.bin";
inline constexpr std::size_t ARENA_SPAWNS = 6;
inline constexpr std::array<std::array<float, 3>, 4> ARENA_COVER{{{5, 0, -2}, {13, 0, 2}, {27, 0, -2}, {34, 0, 1}}};
inline constexpr std::uint32_t MATCH_SCRIPT = 0x0600003E;
inline constexpr std::uint16_t MATCH_SCRIPT_LENGTH = 0x2A;
inline constexpr std::array<std::uint32_t, 16> ARENA_HUD_TEXTURE_IDS{
    0x03000088, 0x0300016F, 0x03000180, 0x03000182, 0x03000185, 0x03000186, 0x03000187, 0x03000188,
    0x03000189, 0x0300018A, 0x0300018B, 0x0300018C, 0x03000170, 0x03000171, 0x03000172, 0x03000005};
// The radar's background among them, and its size in texels (and so on the virtual screen).
inline constexpr std::uint32_t ARENA_RADAR = 0x03000088, ARENA_RADAR_SIZE = 32;
// The exit level of `demo_exit_disc_parts`: one room, one '$' start, and a
// switch whose message is the level exit to LEVEL_ID. An all-of trigger over
// no channels sets the switch's use channel on its first step, so the exit
// fires in the first ticks without any input.
inline constexpr std::uint32_t EXIT_LEVEL_ID = 0x07000002;
inline constexpr const char* EXIT_LEVEL = "07000002.bin";
inline constexpr const char* EXIT_LEVEL_SEQUENCES = "07F00002.bin";
inline constexpr std::uint8_t EXIT_USE_CHANNEL = 60;
// The level's ambient tone: a map sound at the open start, heard 50 m wide,
// whose definition plays a looping 1 kHz square wave at its place (mode 2,
// near 0, far 50) at volume 100. The wave's samples are exactly +-AMPLITUDE
// (filter 0, shift 0, nibbles +-7), 24 of each a period at 48000 a second.
inline constexpr std::uint32_t TONE_SOUND = 0x60;
inline constexpr std::array<float, 3> TONE_AT{OPEN_X, 1, 0};
inline constexpr float TONE_FAR = 50;
inline constexpr double TONE_HZ = 1000;
inline constexpr std::int32_t TONE_AMPLITUDE = 7 << 12;
// The HUD's text sheet and its one stored palette colour (opaque white as
// the console stores it: alpha 128 is whole).
inline constexpr std::uint32_t HUD_SHEET = 0x03000003;
inline constexpr std::array<std::uint8_t, 4> HUD_SHEET_TEXEL{255, 255, 255, 128};
// The menu disc's text sheet: MENU_SHEET_SIZE square, clear in its top-left
// MENU_SHEET_CLEAR square (where the backdrop takes its texel, so the page
// shows through it) and white elsewhere (where the glyphs lie); the title
// font's sheet all white; and the texts of the Main page.
inline constexpr std::uint32_t MENU_SHEET_SIZE = 128, MENU_SHEET_CLEAR = 8;
inline constexpr std::uint32_t TITLE_SHEET = 0x03000005;
inline constexpr std::array<std::pair<std::uint32_t, std::string_view>, 7> MENU_TEXTS{{
    {40, "Story"},
    {329, "Codename"},
    {331, "Versus"},
    {1358, "~V Scroll  ~A Select"},
    {0x1000000, "Play the story"},
    {0x1000001, "Pick a codename"},
    {0x1000002, "Play a match"},
}};
}  // namespace demo

// What each part of the disc holds; a test damages one part and writes.
struct DemoDiscParts {
    std::vector<std::uint8_t> level;
    std::vector<std::uint8_t> sequences;
    std::vector<std::uint8_t> front_end;
    std::vector<std::uint8_t> front_end_sequences;
    std::vector<std::uint8_t> texts;  // USATxt.dat
    bool executable = true;
    bool guard_anim_tables = true;  // in the executable
    bool sound_bank = true;
    // Extra archives of FILES.BIN, in list order after the levels.
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> extra_archives;
};

// The level archive bytes and the rest, before they are laid on a disc.
DemoDiscParts demo_disc_parts();
// The level archive with its starts replaced: (x position, gate, kind word
// '$' or '-', start kind in parameter 3), in list order.
struct DemoStart {
    float x = 0;
    std::uint16_t gate = 0;
    char kind = '$';
    std::uint32_t start_kind = 0;
};
// With `hud_sheet` the level also holds the HUD's text sheet (0x03000003):
// 4 × 4 texels all `demo::HUD_SHEET_TEXEL`, which the 2-D boxes draw with.
std::vector<std::uint8_t> demo_level_archive(const std::vector<DemoStart>& starts, bool hud_sheet = false);
// The demo disc's parts with that sheet in the level.
DemoDiscParts demo_hud_sheet_disc_parts();
// The demo disc's parts with the menu sheets in the level and the menu
// texts; and with more texts beside them and a 4 × 4 all-white sprite in the
// level for each of `white_sprites` (a page's frames and pictures).
DemoDiscParts demo_menu_disc_parts(const std::vector<std::pair<std::uint32_t, std::string>>& more_texts = {},
                                   const std::vector<std::uint32_t>& white_sprites = {});

// The arena level archive, and the demo disc's parts (which hold it).
std::vector<std::uint8_t> demo_arena_archive();
DemoDiscParts demo_arena_disc_parts();

// The exit level's archive, and the demo disc's parts with it and its
// sequence archive added after the levels.
std::vector<std::uint8_t> demo_exit_archive();
DemoDiscParts demo_exit_disc_parts();

// The disc builder for the parts, and the written image.
LoaderDiscBuilder demo_disc_builder(const DemoDiscParts& parts);
// The demo disc dressed as the supported release (its volume label, SYSTEM.CNF
// and boot file), so that the launcher's check takes it and the game loads it.
std::filesystem::path write_launchable_demo_disc(const TempDir& dir, std::string_view name = "demo.iso");
std::filesystem::path write_demo_disc(const TempDir& dir, const DemoDiscParts& parts = demo_disc_parts(),
                                      std::string_view name = "demo.iso");
// The demo disc, and the demo disc with the arena, each written once into a
// temporary folder that lives until the test program ends.
const std::filesystem::path& shared_demo_disc();
const std::filesystem::path& shared_demo_arena_disc();

}  // namespace gw::test
