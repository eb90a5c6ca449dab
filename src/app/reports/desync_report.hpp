// After two peers' state hashes differed: the wait for the peer's hash
// components of the diverging tick, and the desync report written once they
// are here, with the issue form and the archive handed to the desktop and
// the player sent back to the lobby.
#pragma once

#include <cstdint>
#include <optional>

#include "net/session.hpp"

namespace gw::app {

struct App;

inline constexpr auto DESYNC_EXCHANGE_LIMIT = std::chrono::seconds(3);

// One frame of the wait: the report once the peer's components of the
// waited tick are here, the timeout notice after 3 seconds.
void desync_step(App& app);

// Writes the report of the desync at `tick` from the peer's components and
// shows the outcome.
void write_desync_report(App& app, std::uint32_t tick, const net::ComponentHashMessage& peer);

// The text after "report_id: " on the first line of `report_txt` that starts so.
std::optional<std::string> report_id_from(std::string_view report_txt);

}  // namespace gw::app
