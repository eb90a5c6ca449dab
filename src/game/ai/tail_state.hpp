// The records the tail of the guard tick keeps in the level's state.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/console_math.hpp"
#include "game/world/world_objects.hpp"

namespace gw::ai {

struct MoverSound {
    std::int16_t sound = 0;
    Vec3 position;
};

// The settings the level's commands switch between: an active word (bit 0)
// and four values, with two stored presets.
struct SettingValues {
    std::uint32_t active = 0;
    std::array<std::uint32_t, 4> values{};
    bool operator==(const SettingValues&) const = default;
};
struct SettingRecord {
    SettingValues current;
    std::array<SettingValues, 2> presets{};  // A, B
    bool operator==(const SettingRecord&) const = default;
};

// The running mission's counters that the tick keeps.
struct TailStatistics {
    std::uint32_t spotted = 0;      // guards that spotted the player, summed over ticks
    std::uint32_t guard_total = 0;  // the guards' statistics counts
    std::array<std::uint32_t, 3> counters{};
    float player_health = 0.0f;
    std::uint32_t bonus_counter = 0;
    std::uint32_t clock_stamp = 0;    // hundredths of a second at the last tick
    std::uint32_t clock_elapsed = 0;  // hundredths of a second
    std::uint8_t clock_stopped = 0;
    std::uint32_t clock_off = 0;
    std::array<std::uint16_t, 10> bonus_flags{};  // channels 101 to 110
    bool operator==(const TailStatistics&) const = default;
};

// A row of the guard class table: four class bytes and a health word (0: unused).
struct GuardClassRow {
    std::array<std::uint8_t, 4> params{};
    std::uint32_t health = 0;
    bool operator==(const GuardClassRow&) const = default;
};

// What a spawner keeps besides its own logic's state: the guards it brought
// in and the speech line it asked for.
struct Spawner {
    std::uint64_t placement = 0;  // its place in the control list
    std::vector<std::uint64_t> guards;
    std::uint8_t speech_flag = 0;
    std::uint32_t speech_line = 0;
};

// What a spawner's own logic decided this tick.
struct SpawnResult {
    enum class Kind : std::uint8_t { None, Spawn, Remove };
    Kind kind = Kind::None;
    std::uint64_t guard = 0;             // Spawn
    std::vector<std::uint64_t> removed;  // Remove
};

// A world effect asked for during the tick.
struct WorldFxRequest {
    std::array<float, 16> block{};
    std::uint64_t value = 0;
    std::uint32_t effect = 0;
    std::uint16_t kind = 0;  // 7 to 11: a held weapon's model, dropped as a pick-up
    std::uint32_t second_kind = 0;
    std::uint32_t target = 0;
    Vec3 position;
    std::array<float, 4> params{};
    std::uint8_t sub_id = 0;
};

// What the tail keeps in the level's state besides the shared records.
struct TailState {
    std::vector<world::WorldObject> dynamic_parts;  // built after the loop, handed to the World
    std::size_t subtitled_requests = 0;             // sound requests already given their subtitles
    std::vector<Vec3> alarm_noise_points;           // queued positions of sound 1095
    float second_flash = 0.0f;                      // falls with the HUD flash
    std::vector<MoverSound> mover_sounds;
    TailStatistics statistics;
    std::uint32_t previous_alert_level = 0;
    SettingRecord settings;
    std::vector<std::uint64_t> setting_commands;
    std::vector<Spawner> spawners;
    std::vector<WorldFxRequest> world_fx_requests;
    std::array<GuardClassRow, 17> guard_classes{};
};

}  // namespace gw::ai
