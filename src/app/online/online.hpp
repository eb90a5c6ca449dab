// Online play in the game window: the front end's network interface over the
// lobby's session, the hand-over of that session to the running match, the
// match session's events with the lines and notices they give, and the wait
// after a match until every peer reached its debriefing. Everything runs on
// the window-loop thread; each use of a session borrows it and releases it
// before the next.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/online/online_records.hpp"
#include "app/load/loaded_level.hpp"
#include "game/mp/match_start.hpp"
#include "net/mp_net.hpp"
#include "net/session.hpp"

namespace gw::app {

// The slot number a peer's event may name; anything above is dropped.
inline constexpr std::uint32_t HIGHEST_SLOT = 15;
// How long the end of a match waits for every peer's debriefing.
inline constexpr std::chrono::seconds DEBRIEF_WAIT{15};
// A late joiner's pacing starts this many ticks before its arm tick.
inline constexpr std::uint32_t ARM_LEAD_TICKS = 90;

using LateJoinLoader = std::function<std::expected<LateJoinLoaded, std::string>(const LateJoinRequest&)>;
// Loads the match's arena and replays the host's run log into it through the
// networked tick step, one row a tick, the joined slots respawned at their
// rows; the hash of the last tick stepped is what the join is verified by.
// Built beside that step (app/frame/net_step.cpp).
std::expected<LateJoinLoaded, std::string> late_join_load(const LateJoinRequest& request);

// Step 5 of the update: the sound system dropped under a front-end movie
// outside the front-end level, the lobby's session adopted, a finished
// match's lobby session pumped or left, and the debriefing wait advanced.
void online_lobby_step(App& app);
// The session's step and its queued events, the borrow released on return.
inline std::vector<net::MpEvent> step_session(const net::SharedSession& session) {
    auto s = session->borrow_mut();
    s->poll();
    return s->take_events();
}
// Each event in order, with its line; stops when an event took the match away.
void handle_match_events(App& app, std::vector<net::MpEvent>& events);
// Step 10 of the update: the match session pumped and each of its events
// handled. Most frames bring no event, so that path stays in the caller.
inline void online_match_events(App& app) {
    if (!app.match_session) return;
    std::vector<net::MpEvent> events = step_session(app.match_session);
    if (!events.empty()) handle_match_events(app, events);
}

// Whether every peer the debriefing wait lists reached its debriefing or dropped out.
bool handover_complete(const DebriefWait& wait);

}  // namespace gw::app
