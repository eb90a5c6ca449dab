// What the reports keep of the running game: the last tick a peer's state
// hash differed from ours; and the lobby's summary line.
#pragma once

#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/reports/replay.hpp"
#include "app/reports/report_archive.hpp"
#include "net/session.hpp"
#include "ui/menu_state.hpp"

namespace gw::app {

// The lobby's match settings on one line, as the menu script's "lobby"
// command prints them: the scalar settings, every enabled bot entry and
// every present player entry by its index among all entries.
std::string match_summary_line(const ui::LobbyState& lobby);

class ReportService {
public:
    // A peer's state hash differed from ours at `tick`; the last such tick.
    void mark_desync(std::uint32_t tick) { desync_tick_ = tick; }
    std::optional<std::uint32_t> desync_tick() const { return desync_tick_; }

private:
    std::optional<std::uint32_t> desync_tick_;
};
}  // namespace gw::app
