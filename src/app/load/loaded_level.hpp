// What a level load hands to its caller: the scene with its simulation, and
// the loader's own groups around it (the state carried in from the previous
// level, the loadout's item table, the text table, the level's audio inputs,
// the woman picture's source, the player's start and the load's own stage
// times). Fields the simulation already owns (world, weapons, match state,
// the player's body, inventory and health) live only there. Nothing in the
// record refers back to the loader: it is a plain value that moves whole
// between threads and into the game.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/load/asset_tables.hpp"
#include "core/console_math.hpp"
#include "formats/exe/exe_tables.hpp"
#include "formats/exe/sfx.hpp"
#include "formats/text/text_table.hpp"
#include "game/objects/level_carry.hpp"
#include "render/woman.hpp"
#include "scene/build.hpp"
#include "scene/scene.hpp"
#include "ui/menu_state.hpp"

namespace gw::app {

class LevelAudio;

// The level's sound inputs; the level audio start takes each out and leaves
// it empty, and a level without them still draws and simulates.
struct LevelAudioInputs {
    std::optional<LoadedBank> level_bank;
    std::vector<LoadedBank> other_banks;
    std::optional<SpeechStreams> speech_streams;
    std::optional<LevelMusic> level_music;
    std::optional<MapTables> map_music;  // the executable's map-music and map-guard rows
    // The executable's sound output table: each sound's distance and its
    // looping and distance-cull flags, which the per-tick sound step reads.
    std::optional<std::vector<SfxOutput>> sound_table;
};

// What the animated woman picture is made from: copies of the level's kind-16
// entry, of frame 0 of texture 0x030000DA and of that texture's colour table.
struct WomanSource {
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> frame;
    std::vector<std::array<std::uint8_t, 4>> colours;
    bool operator==(const WomanSource&) const = default;
};

// Where the player starts: set by the scene build when it found a start, and
// rewritten by the load with the start the player's body took.
struct LevelStart {
    std::uint32_t flag = 0;  // 0 or 1
    Vec3 position;
    float yaw = 0.0f;
    bool operator==(const LevelStart&) const = default;
};

// The first draw of the loadout where the held weapon was forced to 71: the
// pending word cleared and the delay before the switch request is drawn.
struct PendingDraw {
    std::uint64_t word = 0;
    std::uint8_t delay = 0;
    bool operator==(const PendingDraw&) const = default;
};

inline constexpr std::size_t CARRIED_BLOCK_SIZE = 72;
inline constexpr std::size_t RETURNED_SLOT_COUNT = 12;

// A mission state handed back to the level a mission returns to: its status
// byte, the twelve slot records it carries and the difficulty.
struct MissionReturn {
    std::uint8_t status = 0;
    std::array<std::uint32_t, RETURNED_SLOT_COUNT> slots{};
    std::uint32_t difficulty = 1;
    bool operator==(const MissionReturn&) const = default;
};
inline constexpr std::size_t MISSION_STATE_SIZE = 52;  // the carry's mission record
inline constexpr std::size_t LOADOUT_ITEM_COUNT = 114;

// The mission's counters the results page shows: the first two (the
// percentage is the second of the first), a third shown in hundreds, four
// further values and a ninth.
struct MissionCounters {
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    std::uint32_t third = 0;
    std::array<std::uint32_t, 4> further{};
    std::uint32_t ninth = 0;
    bool operator==(const MissionCounters&) const = default;
};

// The player's options as the level reads them: the auto-aim setting, five
// option bytes and a flag; a level may take its auto-aim from the
// alternative row.
struct LevelOptions {
    std::int32_t auto_aim = 0;
    std::array<std::uint8_t, 5> bytes{};
    bool flag = false;
    bool alternative_aim = false;
    bool operator==(const LevelOptions&) const = default;
};

struct LoadedLevel {
    // The scene build's result; its `sim` holds the world, the weapon table,
    // the match state and the player's body, health and inventory.
    scene::Scene scene;

    // Carried from the previous level.
    std::optional<std::vector<std::uint32_t>> carried_ids;
    std::uint32_t carried_word = 0;
    std::array<std::uint8_t, CARRIED_BLOCK_SIZE> carried_block{};
    std::array<std::uint8_t, MISSION_STATE_SIZE> mission_state{};
    MissionCounters mission_counters;
    // The whole state the level was entered with; none after a cold load.
    std::optional<objects::LevelCarry> entry_carry;

    // The loadout: one byte per item number 0..113, and the first draw. The
    // switch request and the held weapon are the player state's.
    std::array<std::uint8_t, LOADOUT_ITEM_COUNT> items{};
    std::uint8_t switch_request = 0;
    PendingDraw pending_draw;

    std::optional<TextTable> text_table;
    LevelAudioInputs audio;
    std::optional<WomanSource> woman_source;
    // The picture made from it, its first frame decoded.
    std::optional<render::Woman> woman;
    LevelStart start;

    // The scene's summary text and its hold on the level's sound entry; the
    // scene build writes neither today, so they stay empty and 0.
    std::string scene_text;
    std::uint64_t sound_entry_hold = 0;
    // A returned mission state, and what installing the level made of it:
    // the mission state, the slot records and the difficulty.
    std::optional<MissionReturn> mission_return;
    std::uint32_t returned_mission_state = 0;
    std::array<std::uint32_t, RETURNED_SLOT_COUNT> returned_slots{};
    std::uint32_t returned_difficulty = 0;
    // How the next level started over this one takes the player: with
    // nothing carried, or from the state stored when this level was installed.
    bool no_carry_mark = false;
    bool stored_carry_mark = false;
    // The level's own mission progress for the front end's Stats and bonus pages.
    std::optional<ui::MissionSummary> mission_record;

    LevelOptions options;
    // The player's profile as the level keeps it, with its four values;
    // none until the front end or a stored debriefing hands one over.
    std::optional<script::Profile> profile;
    ui::ProfileValues profile_values;
    // The player's settings block with its float and byte, as the front end
    // (or the copy the game last took of them) handed them over.
    ui::OptionSettings settings;
    ui::SettingsExtras settings_extras;

    // The view's zoom factor now (1.0: none); mouse look turns slower by it.
    float view_zoom = 1.0f;
    // The fade over the game while it is paused (1.0: fully shown).
    float pause_fade = 0.0f;
    // Escape opens no Pause page while set.
    bool pause_block = false;
    // The level's game audio once it was started; the scene owns it.
    LevelAudio* game_audio = nullptr;

    // This load's own entries of its thread's stage timeline, the scene
    // build's phase marks among them, in the order they were taken.
    std::vector<std::pair<std::string, double>> stage_timings;
};

static_assert(std::is_nothrow_move_constructible_v<LoadedLevel>);
static_assert(std::is_nothrow_move_assignable_v<LoadedLevel>);

}  // namespace gw::app
