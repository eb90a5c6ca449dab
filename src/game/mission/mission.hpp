// Single-player missions: the fixed table of every level's objectives, and the
// mission record that watches their trigger channels, reveals, completes and
// fails them, and reports each change as a mission event for the HUD and the
// scene step. A mission spans several levels; its record is copied from one
// level to the next so earlier objectives keep their states.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/channels.hpp"

namespace gw::script {

struct Objective {
    std::uint32_t text = 0;
    std::int32_t failure_text = -1;   // -1: none
    std::uint32_t detail_text = 0;    // all ones: none
    std::uint8_t channel = 0;         // completes the objective; 0: none
    std::uint8_t start_value = 0;     // written to `channel` when the mission starts at or before this stage
    std::uint8_t reveal_channel = 0;  // 0: revealed by reaching the row's level
    bool negative = false;            // must not happen: fails when `channel` becomes set
};

struct MissionStage {
    std::span<const Objective> objectives;
    std::uint32_t level = 0;
    std::uint32_t mission = 0;  // the level id of the mission's first level
    std::uint32_t stage = 0;    // 0 on the mission's first level
};

// Fixed channels of every mission.
inline constexpr std::uint32_t CHANNEL_FAIL_A = 96;
inline constexpr std::uint32_t CHANNEL_FAIL_B = 97;
inline constexpr std::uint32_t CHANNEL_ABORT = 98;
inline constexpr std::uint32_t CHANNEL_FAILED = 99;
inline constexpr std::uint32_t CHANNEL_COMPLETE = 100;

// The level id that stands for "no level".
inline constexpr std::uint32_t NO_LEVEL = 0x7000048;
inline constexpr std::uint32_t OBJECTIVE_DONE_TEXT = 0x2000053;

namespace detail {
inline constexpr std::uint32_t NO_DETAIL = 0xFFFFFFFFu;
constexpr Objective obj(std::uint32_t text, std::uint32_t detail, std::uint8_t channel, std::uint8_t reveal,
                        bool negative = false) {
    return {text, -1, detail, channel, 0, reveal, negative};
}
// Objectives of every stage row, rows back to back in table order.
inline constexpr std::array<Objective, 55> OBJECTIVES{{
    obj(0x4000000, 0x400005B, 70, 69),                                          // row 0
    obj(0x4000001, 0x400005C, 2, 70),                                           // row 1
    obj(0x4000002, 0x400005D, 72, 71),      obj(0x4000003, 0x400005E, 73, 72),  // row 2
    obj(0x4000004, 0x400005F, 74, 73),      obj(0x4000005, 0x4000060, 75, 74),  // row 3
    obj(0x4000006, 0x400000E, 71, 0),                                           // row 4
    obj(0x4000007, 0x400000F, 72, 71),      obj(0x4000008, 0x4000010, 75, 71),
    obj(0x4000009, 0x4000011, 77, 76),  // row 5
    obj(0x400000A, 0x4000012, 78, 77),      obj(0x400000B, 0x4000013, 81, 77),
    obj(0x400000C, 0x4000014, 83, 82),  // row 6
    obj(0x400000D, 0x4000015, 84, 83),  // row 7
    obj(0x4000016, 0x4000021, 97, 0, true), obj(0x4000017, 0x4000022, 70, 0),
    obj(0x4000018, 0x4000023, 71, 70),  // row 8
    obj(0x4000019, 0x4000024, 72, 71),      obj(0x400001A, 0x4000025, 73, 71),
    obj(0x400001B, 0x4000026, 75, 74),  // row 9
    obj(0x400001C, 0x4000027, 76, 75),      obj(0x400001D, 0x4000028, 77, 75),
    obj(0x400001E, 0x4000029, 78, 77),      obj(0x400001F, 0x400002A, 89, 79),
    obj(0x4000020, 0x400002B, 90, 89),  // row 10
    obj(0x400002C, 0x4000061, 27, 0),       obj(0x400002D, 0x4000062, 28, 27),
    obj(0x400002E, 0x4000063, 35, 28),  // row 11
    obj(0x400002F, 0x4000064, 29, 35),      obj(0x4000030, 0x4000065, 30, 29),
    obj(0x4000031, 0x4000066, 31, 29),  // row 12
    obj(0x4000041, NO_DETAIL, 15, 0),       obj(0x4000042, NO_DETAIL, 10, 7),
    obj(0x4000043, NO_DETAIL, 11, 8),       obj(0x4000044, NO_DETAIL, 12, 9),   // row 13
    obj(0x4000045, NO_DETAIL, 0, 0),                                            // row 14
    obj(0x4000035, 0x400003B, 100, 0),      obj(0x4000036, 0x400003C, 72, 0),   // row 15
    obj(0x4000037, 0x400003D, 73, 72),      obj(0x4000038, 0x400003E, 77, 73),  // row 16
    obj(0x4000039, 0x400003F, 74, 77),                                          // row 17
    obj(0x400003A, 0x4000040, 80, 74),                                          // row 18
    obj(0x4000046, NO_DETAIL, 0, 0),        obj(0x4000047, NO_DETAIL, 0, 0),
    obj(0x4000048, NO_DETAIL, 0, 0),  // row 19
    obj(0x4000049, 0x4000050, 71, 0),       obj(0x400004A, 0x4000051, 72, 71),
    obj(0x400004B, 0x4000052, 74, 72),      obj(0x400004C, 0x4000053, 84, 74),
    obj(0x4000069, 0x400006A, 206, 84),                                           // row 20
    obj(0x400004D, 0x4000054, 142, 75),                                           // row 21
    obj(0x400004E, 0x4000055, 143, 142),    obj(0x400004F, 0x4000056, 144, 143),  // row 22
    obj(0x4000059, 0x4000067, 9, 0),        obj(0x400005A, 0x4000068, 11, 9),     // row 23
}};
struct RowShape {
    std::uint32_t count, level, mission, stage;
};
inline constexpr std::array<RowShape, 24> ROW_SHAPES{{
    {1, 0x7000005, 0x7000005, 0}, {1, 0x7000006, 0x7000005, 1}, {2, 0x7000007, 0x7000005, 2},
    {2, 0x7000008, 0x7000005, 3}, {1, 0x7000001, 0x7000001, 0}, {3, 0x7000002, 0x7000001, 1},
    {3, 0x7000003, 0x7000001, 2}, {1, 0x7000004, 0x7000001, 3}, {3, 0x7000009, 0x7000009, 0},
    {3, 0x700000A, 0x7000009, 1}, {5, 0x700000B, 0x7000009, 2}, {3, 0x700000C, 0x700000C, 0},
    {3, 0x700000D, 0x700000C, 1}, {4, 0x700000E, 0x700000E, 0}, {1, 0x700000F, 0x700000E, 1},
    {2, 0x7000011, 0x7000011, 0}, {2, 0x7000012, 0x7000011, 1}, {1, 0x700004A, 0x7000011, 2},
    {1, 0x7000013, 0x7000011, 3}, {3, 0x7000010, 0x7000010, 0}, {5, 0x7000014, 0x7000014, 0},
    {1, 0x7000015, 0x7000014, 1}, {2, 0x7000016, 0x7000014, 2}, {2, 0x700001B, 0x700001B, 0},
}};
constexpr std::array<MissionStage, 24> make_stages() {
    std::array<MissionStage, 24> rows{};
    std::size_t at = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const RowShape& s = ROW_SHAPES[i];
        rows[i] = {std::span<const Objective>(OBJECTIVES).subspan(at, s.count), s.level, s.mission, s.stage};
        at += s.count;
    }
    if (at != OBJECTIVES.size()) throw "every objective belongs to exactly one row";
    return rows;
}
}  // namespace detail

// The stage rows, one per level with objectives.
inline constexpr std::array<MissionStage, 24> MISSION_STAGES = detail::make_stages();

// The level to go to after a mission completes on `level`; NO_LEVEL for most.
std::uint32_t next_level_after(std::uint32_t level);

struct LevelStage {
    std::uint32_t mission = 0;
    std::uint32_t stage = 0;
};
// The mission and stage index of a level that has objectives.
std::optional<LevelStage> level_stage(std::uint32_t level);

struct MissionEvent {
    enum Kind : std::uint8_t {
        OBJECTIVE = 0,  // revealed, failed or completed objective
        MESSAGE = 1,    // mission message, `id` its text
        COMPLETE = 2,   // `id` the next level
        FAILED = 3,
        ABORTED = 4,
        NEXT_LEVEL = 5,  // `id` the next level
        FRONT_END = 6,
    };
    std::uint8_t kind = 0;
    std::uint8_t current = 0;  // the objective's stage is at or after the start stage
    std::uint8_t failed = 0;
    std::uint32_t id = 0;
    std::uint32_t ticks = 0;
    bool operator==(const MissionEvent&) const = default;
};

struct Mission {
    // States of an objective.
    static constexpr std::uint32_t HIDDEN_LEVEL = 0, HIDDEN_CHANNEL = 1, WATCHED = 2, WAITING = 3, DONE = 4, FAILED = 5;
    // States of the mission.
    static constexpr std::uint32_t NOT_STARTED = 0, RUNNING = 1, MISSION_FAILED = 2, ABORTED = 3, FINISHING = 4,
                                   OVER = 5, COMPLETE = 6, ENDING = 7;

    std::vector<std::vector<std::uint32_t>> objective_states = fresh_states();
    std::int32_t mission = -1;
    std::int32_t start_stage = -1;
    std::uint32_t state = 0;
    std::uint32_t outcome = 0;  // 1 running, 2 failed, 3 aborted, 5 no mission, 6 complete
    std::uint32_t current_message = 0;
    std::uint32_t next_level = NO_LEVEL;
    float end_timer = 0.0f;  // ticks left of the ending
    std::uint8_t quit_to_menu = 0;
    std::uint8_t over = 0;
    std::uint8_t ending = 0;

    static std::vector<std::vector<std::uint32_t>> fresh_states();

    // The first tick of a level: find its stage and reset the objectives from it on.
    void start(std::uint32_t level, bool keep_mission, Channels& channels, std::uint32_t frame);
    // Marks the objectives of the mission's earlier stages as met, for a run that
    // starts later than the first level. GW_PRISTINE_MISSION=1 leaves them.
    void apply_start_stage();
    // One frame of the mission on level `level`, appending to `events`.
    void update(Channels& channels, std::uint32_t frame, std::uint32_t level, std::vector<MissionEvent>& events);

    bool operator==(const Mission&) const = default;
};

// The mission's share of the guard state: the record, the frame's events and
// the flags that the events raise.
struct MissionRun {
    Mission mission;
    std::vector<MissionEvent> mission_events;  // consumed by the scene's mission hook
    std::uint32_t mission_events_off = 0;      // non-zero: the mission logic is not run
    std::uint32_t mission_failed = 0;
    std::uint32_t mission_complete = 0;
};

// The ticks of both halves of the fade of a level change that a mission asks for.
inline constexpr std::uint32_t LEVEL_CHANGE_FADE_TICKS = 60;

// Raises the failed and complete flags from `events` and, unless a level-change
// fade is already running, gives the level of the first kind-5 event that names
// a level of the 0x0700xxxx range: the caller starts a fade to it. Completion's
// 0x0730xxxx ids go to the front end's end sequence instead, never to a level
// change.
std::optional<std::uint32_t> apply_mission_events(std::span<const MissionEvent> events, std::uint32_t& failed,
                                                  std::uint32_t& complete, bool fade_running);

// The frame hook used while the player waits out the level-start delay: one
// mission update appended to the pending events, and what they raise.
std::optional<std::uint32_t> flush_mission_events(MissionRun& run, Channels& channels, std::uint32_t frame,
                                                  std::uint32_t level, bool fade_running);

}  // namespace gw::script
