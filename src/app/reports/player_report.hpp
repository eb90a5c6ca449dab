// The bug report a player makes from inside the game with one key (F10), or
// that GW_BUG_REPORT_AT asks for at a chosen tick: a picture of the window,
// the game's state as text, the session recording, the settings and the end
// of the log in one report archive, the issue form opened in the browser and
// the archive shown in the file manager. The report runs on the window-loop
// thread between frames and holds the game while it works.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "net/session.hpp"

namespace gw::sim {
struct Sim;
}

namespace gw::app {

// Set by the tick loop when the tick GW_BUG_REPORT_AT names was simulated;
// the next frame's render swaps it back and makes the report.
inline std::atomic<bool> report_requested{false};

// GW_BUG_REPORT_AT as an unsigned 32-bit decimal tick (an optional "+", then
// digits); any other value counts as unset. Read once.
std::optional<std::uint32_t> report_target_override();
std::optional<std::uint32_t> report_target_of(std::string_view text);

// "player: pos [x, y, z] yaw … pitch … substate … health … armour …" of the
// local player, as the reports and the crash context print it.
std::string player_state_line(const sim::Sim& sim);
// "weapon: 0x.. clip … spare …".
std::string weapon_line(const sim::Sim& sim);

// The reach advice in debug notation: "None", or "Some(MpReach {…})"; the
// two codes, which carry this machine's public address, as "<join code>".
std::string reach_debug_text(const std::optional<net::MpReach>& reach);

}  // namespace gw::app
