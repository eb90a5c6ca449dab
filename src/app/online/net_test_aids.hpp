// Test aids of online matches: environment switches, read every tick, that
// script the local input before it is sent to the peers (fire, movement,
// walking to pick-ups, weapon switches, sitting at a mounted gun, use
// presses), shake the local body to provoke a desync, and ask for frame
// captures. They act only while a match is on; without one they do nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/reports/replay.hpp"
#include "core/console_math.hpp"

namespace gw::ai {
struct MountedGun;
}  // namespace gw::ai

namespace gw::sim {
struct Sim;
}  // namespace gw::sim

namespace gw::app {

// "A-B": two unsigned decimals (each with an optional "+"); holds for A ≤ tick ≤ B.
struct TickRange {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    bool holds(std::uint32_t tick) const { return first <= tick && tick <= last; }
    bool operator==(const TickRange&) const = default;
};
std::optional<TickRange> parse_tick_range(std::string_view text);

// The switches' values of one tick; none where a switch is unset.
struct NetAidSwitches {
    std::optional<std::string> autofire, automove, autopick, weapon_switch, automount, automount_via, use_at,
        perturb_at, shot, shot_fx;
    bool automount_watch = false;
    static NetAidSwitches from_environment();
};

// What the aids keep between ticks, process-wide: the next waypoint of the
// automount route and the effect captures already taken.
struct NetAidCounters {
    std::size_t waypoint = 0;
    std::uint32_t fx_captures = 0;
};
NetAidCounters& net_aid_counters();

// The seat point the automount walks to: a candidate point before each gun
// along its heading (4 units plus its reach when `far` is set, else 1.3 times
// its reach); the candidate nearest the player in the horizontal plane wins,
// ties keep the earlier gun. One fold step over the guns.
struct MountPick {
    std::size_t gun = 0;
    Vec3 seat;
    float distance = 0.0f;  // horizontal, from the player
};
std::optional<MountPick> nearest_mount_point_step(std::optional<MountPick> best, std::size_t index,
                                                  const ai::MountedGun& gun, Vec3 player, bool far);

// The first gun's watch point: 4 units back along its heading, its reach to the side.
Vec3 mount_watch_point(const ai::MountedGun& gun);

// Everything the input aids read besides the simulation.
struct NetAidTick {
    std::uint32_t net_tick = 0;
    std::uint8_t local_slot = 0;
    bool left_button_held = false;
};

// The input aids in their order: autofire, automove, autopick, weapon
// switches, automount, use presses. Lines go to `lines`.
void apply_input_aids(const NetAidSwitches& sw, NetAidCounters& counters, const NetAidTick& tick, sim::Sim* sim,
                      ReplayRecord& rec, std::string& lines);

// After the scene step: the perturbation of the local body at its tick.
void apply_perturb_aid(const NetAidSwitches& sw, std::uint32_t net_tick, sim::Sim& sim, std::string& lines);

// After the tick counter advanced: whether a capture is asked for this tick.
bool capture_aids(const NetAidSwitches& sw, NetAidCounters& counters, std::uint32_t net_tick, const sim::Sim& sim,
                  std::string& lines);

}  // namespace gw::app
