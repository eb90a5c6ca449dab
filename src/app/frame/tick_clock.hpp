// The frame's game clocks at 60 ticks per second of frame time, each with
// its own fractional carry: the movie clock, the simulation clock with its
// catch-up cap, the developer panel's single steps and time scale, and the
// online match's clock. Plain functions over the clock values, so the
// arithmetic is the same wherever a frame is run from.
#pragma once

#include <cstdint>
#include <optional>

#include "app/dev/dev.hpp"
#include "net/session.hpp"

namespace gw::app {

// The clocks and counters of the simulation's ticks that the `App` keeps.
struct TickClocks {
    double sim_clock = 0.0;  // ticks since the level's simulation started
    std::uint32_t ticks_due = 0;
    std::uint32_t net_tick = 0;  // the match's next tick
    std::optional<net::Instant> match_clock_start;
    double net_pacing_carry = 0.0;
    bool ticked_this_frame = false;
    bool game_paused = false;
    float movie_clock = 0.0f;  // carry of the movie clock, never negative
    std::uint32_t movie_ticks = 0;  // this frame's, for the movies
    float sound_clock = 0.0f;       // the front end's sound steps
};

// The movie clock's ticks of a frame of `dt` seconds; `clock` keeps the carry.
std::uint32_t movie_ticks(float& clock, float dt);

// The whole ticks the simulation clock crosses in a frame of `dt` seconds,
// at most `cap`; the clock keeps the fraction, so no tick is lost or gained
// over a run, and the excess of a long frame is dropped.
std::uint32_t due_ticks(double& sim_clock, float dt, std::uint64_t cap);

// The developer panel's ticks of a frame with `due` ticks due: one per step
// request while it is open, else the due ticks scaled (with the panel's
// carry) plus a pending step, at most 8.
inline constexpr std::uint32_t PANEL_MAX_TICKS = 8;
std::uint32_t panel_ticks(DevPanel& panel, std::uint32_t due);

// The match tick the clock started at `start` has reached at `now`.
std::uint32_t match_target_tick(net::Instant start, net::Instant now);

// The online match's cap on a frame's ticks.
inline constexpr std::uint32_t NET_MAX_TICKS = 4;

}  // namespace gw::app
