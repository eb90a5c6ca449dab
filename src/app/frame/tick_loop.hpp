// The simulation's part of the frame: how many ticks the frame runs, and the
// ticks themselves. Each tick takes the local input (live, or from a replay),
// exchanges it with the peers in an online match, steps the scene, steps the
// other slots from the match row, hashes the state and keeps the hashes.
#pragma once

#include <atomic>
#include <cstdint>

#include "app/reports/replay.hpp"

namespace gw::app {

struct App;

// Ticks that waited for a late peer since the last rate line.
inline std::atomic<std::uint32_t> STALL_COUNT{0};

// The level that drops weapon requests until its channel 0x48 is raised,
// and then switches to the pistol once.
inline constexpr std::uint32_t WEAPON_LOCK_LEVEL = 0x07000007;
inline constexpr std::uint32_t WEAPON_LOCK_CHANNEL = 0x48;

// The frame's tick count: the simulation clock's due ticks (kept in
// `ticks_due`), the developer panel's steps and time scale, or the match
// pacing during an online match; sets `ticked_this_frame`.
std::uint32_t sim_tick_count(App& app, float dt);

// Runs up to `count` ticks; fewer when a peer is late, the match clock has
// not started or a replay runs out. Nothing without a loaded level.
void run_tick_loop(App& app, std::uint32_t count);

// The tick's live input: the keys and the mouse, then the network test aids,
// the developer weapon test and the weapon lock's filter.
ReplayRecord assemble_tick_input(App& app);

}  // namespace gw::app
