// The first work of the guard tick: the passes over the guards that run before
// any profiler scope opens (releases on channel 53, the alarm timer, position
// snapshots, touched flags, idle timers), and the bookkeeping that opens the
// shared passes (player snapshot, one level's exit timer, the door-link map of
// the navigation graph and the links that closed doors block this tick).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/channels.hpp"
#include "core/console_math.hpp"
#include "game/objects/doors.hpp"
#include "game/objects/drone.hpp"
#include "game/nav/door_links.hpp"

namespace gw::ai {

struct Drones;
struct TickArgs;

// Guard releases on channel 53 (only while the channel is set): guards in
// state 68 with release code 41, 42 or 136 leave the level, and every guard's
// pending release channel is set now.
void release_on_channel_53(std::span<objects::Drone> guards, Channels& channels, std::uint32_t frame);

// The alarm timer's decay of one tick: about 1/480 s, never below 0.
float alarm_decay(float seconds);

// Idle timers of the guards that have been moved sideways since their timer ran out.
void refill_idle_timers(std::span<objects::Drone> guards);

// The idle time that follows the animation `anim`.
float idle_time_of(std::uint32_t anim);

// The level whose exit opens after channel 1 has been set for 241 ticks in a row.
inline constexpr std::uint32_t TIMED_EXIT_LEVEL = 0x7000041;
inline constexpr std::uint32_t TIMED_EXIT_TARGET = 0x700001B;
inline constexpr std::uint32_t TIMED_EXIT_TICKS = 240;

struct ExitTimer {
    std::uint32_t running = 0;
    std::uint32_t count = 0;
    bool operator==(const ExitTimer&) const = default;
};

// One tick of the exit timer; true when the exit is due now.
bool step_exit_timer(ExitTimer& timer, const Channels& channels);

}  // namespace gw::ai
