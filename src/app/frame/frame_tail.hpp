// What the update does after a frame's ticks: it acts on what the
// simulation raised (a finished mission, a finished match, a level exit, a
// movie trigger), sets the frame's camera, refreshes the window title, runs
// the network's per-frame send and the developer panel's frame work, and
// ticks the front end at its own 60 Hz clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/mp/match_start.hpp"
#include "game/mp/mp_hud.hpp"

namespace gw::sim {
struct Sim;
}

namespace gw::app {

struct App;

// A finished match waiting for its debriefing: the rows in results order
// and the match's start record.
struct MatchEndRecord {
    std::vector<mp::DebriefRow> rows;
    mp::MatchStart setup;
};

// The frame tail's own state in the `App`.
struct FrameTailState {
    bool mission_over_seen = false;  // taken from the scene, consumed later in the same frame
    std::optional<MatchEndRecord> match_end_record;
    // The match-over flag of the current match has raised its debriefing;
    // cleared when the flag drops (a new match or a new level).
    bool match_over_taken = false;
    // The level's request for the front end has opened one; cleared when
    // the request drops.
    bool front_end_request_taken = false;
    float menu_clock = 0.0f;        // carry of the front end's 60 Hz clock
    // The flow's screen id the front end last followed: a page is followed
    // once when the id changes, never pulled back to on every frame.
    std::uint32_t followed_screen = 0;
    std::uint64_t title_ticks = 0;  // whole ticks of the simulation clock at the last title check
};

// The exit id as the level-id map knows it: the first 22 levels and two
// others have a second number.
std::uint32_t wrap_exit_id(std::uint32_t exit_id);

// The window title of the running level: health, rounds, the hit flash and
// the last pick-up within 180 ticks.
std::string window_title(const sim::Sim& sim);

// Whether the whole-tick count crossed a multiple of 30 since `seen`.
bool title_due(std::uint64_t seen, std::uint64_t now);

// The front end's ticks of a frame of `dt` seconds (at most 8); `clock` keeps the carry.
inline constexpr std::uint32_t FRONT_END_MAX_TICKS = 8;
std::uint32_t front_end_ticks(float& clock, float dt);

// The frame tail after `ticks` ticks; `tick_loop_start` is when the tick loop began.
void frame_tail(App& app, std::uint32_t ticks, std::chrono::steady_clock::time_point tick_loop_start);

// The flow's level request becomes the next load, unless it names the
// front-end level or a level already loading or installed.
void take_flow_level(App& app);
// The front end's tick, reached also when the simulation part was skipped:
// its ticks, the page the flow's screen names and the flow's level request.
void front_end_tick(App& app, float dt);

// The hand-over of a finished match to the debriefing front end, once per
// match: the record is built when the match-over flag is first seen, then
// the front end is opened over the front-end level.
void raise_debriefing(App& app);

}  // namespace gw::app
