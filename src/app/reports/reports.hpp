// What the tick loop hands to the bug reporter: each tick's input for the
// session recording and the crash context text; the tick the reporter wants
// a report at; and the lobby's summary line. Until the reporter exists it
// keeps only the crash context text.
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
std::string match_summary_line(const ui::LobbySetup& setup);

class ReportService {
public:
    // The tick at which the reporter wants its report, when it wants one.
    std::optional<std::uint32_t> report_target_override() const { return std::nullopt; }
    // Files the player's report and returns the line about it.
    std::string player_report() { return "player reports are not filed in this build"; }
    // The text a crash report carries.
    void set_crash_context(std::string text) { crash_context_ = std::move(text); }
    const std::string& crash_context() const { return crash_context_; }
    // A peer's state hash differed from ours at `tick`; the last such tick.
    void mark_desync(std::uint32_t tick) { desync_tick_ = tick; }
    std::optional<std::uint32_t> desync_tick() const { return desync_tick_; }

private:
    std::string crash_context_;
    std::optional<std::uint32_t> desync_tick_;
};

}  // namespace gw::app
