// The level's music director: once per frame it reads the music cues that the
// rest of the simulation raised during the frame, applies the level's music
// record and the level's own rules, and queues commands for the music player
// and for the alert watch. It never plays anything itself.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "formats/exe/exe_tables.hpp"

namespace gw::ai {

// One level's music record.
struct MapMusic {
    std::vector<std::uint32_t> action_tracks;  // list A
    std::vector<std::uint32_t> calm_tracks;    // list C
    std::uint32_t level = 0;
    std::uint32_t bank = 0;  // 0: the record is never used
    std::uint32_t start_track = 0;
    std::uint32_t cue6_track = 0;
    std::uint32_t cue7_track = 0;
    std::uint32_t end_track_action = 0;
    std::uint32_t end_track_calm = 0;
    std::int32_t alarm_delay = 0;
    std::int32_t alarm_hold = 0;

    static MapMusic from_entry(const MapMusicEntry& entry);
};

// A command for the music player. Kind 0's bank and start track travel as
// plain bits in `a` and `b`; they are never converted to numbers of another type.
struct MusicCommand {
    enum Kind : std::uint8_t { START = 0, TRACK = 1, CUT = 2 };
    std::uint8_t kind = START;
    std::uint8_t flag = 0;  // TRACK: handed on with the request; CUT: the transition value
    std::uint32_t a = 0;    // START: bank; TRACK: track
    std::uint32_t b = 0;    // START: start track

    static constexpr MusicCommand start(std::uint32_t bank, std::uint32_t track) { return {START, 0, bank, track}; }
    static constexpr MusicCommand track(std::uint32_t t, std::uint8_t flag) { return {TRACK, flag, t, 0}; }
    static constexpr MusicCommand cut() { return {CUT, 0, 0, 0}; }
    bool operator==(const MusicCommand&) const = default;
};

// The alert-watch commands the director writes (bits 0-15 kind; kind 3 a
// count in bits 16-31, kind 2 an f32 in bits 32-63).
inline constexpr std::uint64_t WATCH_LEVEL_ROW = 0;
inline constexpr std::uint64_t WATCH_FALLBACK_ROW = 1;
inline constexpr std::uint64_t WATCH_COUNT_ONE = 0x10003;
inline constexpr std::uint64_t WATCH_NEAR_ONE = 0x3F80000000000002;
inline constexpr std::uint64_t WATCH_LEVEL_ROW_HIGH = 0x3F80000000000000;  // kind 0; the high bits are ignored

struct MusicDirector {
    static constexpr std::uint32_t NO_TRACK = 0xFFFFFFFF;
    static constexpr std::size_t CUE_COUNT = 64;

    std::vector<MapMusic> maps;
    std::vector<MusicCommand> commands;         // the level's whole log; the scene step hands each record on once
    std::vector<std::uint64_t> watch_commands;  // drained by the tick right after the step
    std::optional<MapMusic> current;
    std::array<std::int32_t, CUE_COUNT> music_cues{};
    std::uint64_t action_turn = 0;
    std::uint64_t calm_turn = 0;
    std::int32_t cue5_timer = 0;
    std::int32_t settle = 0;
    std::uint32_t current_track = 0;
    std::uint32_t pending_track = NO_TRACK;
    std::int32_t hold_b = 0;
    std::int32_t alarm_delay_left = 0;
    std::int32_t hold_a = 0;

    // The level rules' words; "kept" ones survive a level start.
    bool l01_started = false;
    std::int32_t l01_timer = 0;
    bool l01_calm_started = false;
    std::int32_t l01_action_turn = 0;  // kept
    std::int32_t l01_calm_turn = 0;    // kept
    bool l02_scene_on = false;
    bool l02_waiting = false;
    std::int32_t l02_timer = 0;
    bool l02_cue31_done = false;
    bool l02_cue32_done = false;
    bool l02_cue30_done = false;
    std::int32_t l02_turn = 0;  // kept
    bool l03_waiting = false;
    bool l03_cue31_done = false;
    bool l03_cue32_done = false;
    std::int32_t l03_timer = 0;
    std::int32_t l03_calm_turn = 0;    // kept
    std::int32_t l03_action_turn = 0;  // kept
    bool l04_script_done = false;
    bool l04_scene_seen = false;
    bool l05_locked = false;
    std::int32_t l05_lock_timer = 0;
    std::int32_t l05_delay = 0;
    bool l05_scene = false;
    bool l06_scene_done = false;
    std::int32_t l07_stage = 0;     // kept; levels 0x7000007 and 0x7000008
    bool l07_done = false;          // kept
    bool l07_second_scene = false;  // kept
    bool l0a_latched = false;
    std::int32_t l0b_stage = 0;
    bool l0b_alarmed = false;
    bool l0c_stopped = false;
    bool l0c_switched = false;
    bool l0d_stopped = false;
    std::int32_t l0d_wait = 0;
    bool l0d_final = false;
    std::int32_t l12_stage = 0;
    bool l14_scene_a = false;
    bool l14_scene_b = false;
    bool l14_scene_c = false;
    bool l14_end_scene = false;
    std::int32_t l14_frames = 0;
    std::int32_t l16_stage = 0;

    bool suspended = false;  // a cut-scene runs: the alarm logic is frozen
    bool ended = false;      // the level's music has ended; no rule runs again
    bool alarm = false;
    bool hold = false;  // copied from the music player each frame; while set the director waits
    bool script_flag = false;

    static MusicDirector create(std::vector<MapMusic> maps);

    // One frame: `reported_track` is the track the music player last reported (0: none).
    void step(std::uint32_t reported_track);

    std::vector<std::uint64_t> take_watch_commands() { return std::exchange(watch_commands, {}); }

    void queue_track(std::uint32_t track, std::uint8_t flag);
    void to_action(std::uint8_t flag);
    void to_calm();
    void rules_end_cue(std::int32_t cue3, std::int32_t cue8);
    void rules_level_01(std::int32_t cue12);
    void rules_level_04(std::int32_t cue5, std::int32_t cue11);
    void rules_level_09(std::int32_t cue43);
    void rules_level_0a(std::int32_t cue40);
    void rules_level_0c(std::int32_t cue13, std::int32_t cue45);
    void rules_level_0d(std::span<const std::int32_t, CUE_COUNT> cues);

private:
    void level_start(const MapMusic& record);
    void alarm_timers();
    void run_level_rules();
    void end_now();
    void alternate(std::uint32_t x, std::uint32_t y, std::int32_t& turn);
    bool in_action(std::uint32_t track) const;
    bool in_calm(std::uint32_t track) const;
    void level_02();
    void level_03();
    void level_05();
    void level_06();
    void level_07();
    void level_08();
    void level_0b();
    void level_12();
    void level_14();
    void level_16();
};

}  // namespace gw::ai
