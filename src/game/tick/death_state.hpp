// The player's death as the level state keeps it: how far the death script
// has run, which foot stepped last, whether the level has been told, and a log
// of every script event the death played.
#pragma once

#include <cstdint>
#include <vector>

namespace gw::ai {

// One event of the death script as it fired.
struct DeathEvent {
    std::uint32_t status = 0;  // 0: no sound was looked up; 1: the ground's sound list had an entry
    std::uint32_t sound = 0;   // that entry (0xFFFF: none), read only with a non-zero status
    std::uint32_t tick = 0;    // the death's tick count + 1
    std::uint16_t frame = 0;   // the event's script frame
    std::uint16_t code = 0;
    std::uint8_t foot = 0;  // a step's foot: 4 first, 8 second; 0 for other events
    bool operator==(const DeathEvent&) const = default;
};

// All zero while the player lives; a revive clears it again.
struct DeathState {
    std::vector<DeathEvent> events;
    std::uint32_t ticks = 0;  // ticks since the death began
    float frame = 0.0f;       // the death script's frame, 1.0 at the start
    bool dying = false;
    bool down = false;      // set with `dying`, for the code that reads the body as down
    bool finished = false;  // the death has run its course
    bool signalled = false;
    bool foot = false;  // the foot of the last step
    bool operator==(const DeathState&) const = default;
};

}  // namespace gw::ai
