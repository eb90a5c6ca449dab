// What the tick loop hands to the bug reporter: each tick's input for the
// session recording, the crash context text, and the detailed hashes of the
// desync checker; and the tick the reporter wants a report at. Until the
// reporter exists it keeps only the crash context text.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "app/replay.hpp"
#include "ui/menu_state.hpp"

namespace gw::app {

// The lobby's match settings on one line, as the menu script's "lobby"
// command prints them: the scalar settings, every enabled bot entry and
// every present player entry by its index among all entries.
std::string match_summary_line(const ui::LobbySetup& setup);

class ReportService {
public:
    // Appends a tick's input to the session recording of the reporter.
    void add_session_recording(const ReplayRecord& /*record*/, std::uint32_t /*net_tick*/) {}
    // The tick at which the reporter wants its report, when it wants one.
    std::optional<std::uint32_t> report_target_override() const { return std::nullopt; }
    // Files the player's report and returns the line about it.
    std::string player_report() { return "player reports are not filed in this build"; }
    // The text a crash report carries.
    void set_crash_context(std::string text) { crash_context_ = std::move(text); }
    const std::string& crash_context() const { return crash_context_; }
    // A tick's detailed hashes for the desync checker.
    void component_hashes(std::uint32_t /*tick*/, std::span<const std::uint64_t> /*all*/) {}

private:
    std::string crash_context_;
};

}  // namespace gw::app
