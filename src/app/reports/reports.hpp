// What the tick loop hands to the bug reporter: each tick's input for the
// session recording, the crash context text, and the detailed hashes of the
// desync checker; the tick the reporter wants a report at; and the chain of
// routines that turns a desync into a report archive and an issue form.
// Until the reporter exists it keeps only the crash context text, and its
// chain answers that desync reports are not built.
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

struct HashEntry;

// What a desync report is made of.
struct DesyncParts {
    std::vector<std::uint32_t> match_settings;  // the match-settings record
    std::vector<std::uint8_t> run_log;
    std::string hash_history;
    std::optional<net::ComponentHashMessage> local_components;
    net::ComponentHashMessage peer_components;
};

// The report routines the desync report runs through, in the order it calls them.
class ReportChain {
public:
    virtual ~ReportChain() = default;
    // The session's summary of the match settings with the match's seed, as
    // the record the reports carry.
    virtual std::vector<std::uint32_t> write_match_settings_record(const net::MatchRecord& summary,
                                                                   std::uint32_t seed) = 0;
    virtual std::string append_hash_history(const std::deque<HashEntry>& history) = 0;
    // The report's files, or why they could not be made.
    virtual std::expected<std::vector<ReportEntry>, std::string> write_desync_report(std::uint32_t level_id,
                                                                                     const DesyncParts& parts) = 0;
    // One line describing the desync.
    virtual std::string desync_message(std::uint32_t tick, const DesyncParts& parts) = 0;
};

// The chain before the reports exist: the report itself is refused, so
// nothing after it runs.
class LeastReportChain final : public ReportChain {
public:
    std::vector<std::uint32_t> write_match_settings_record(const net::MatchRecord&, std::uint32_t) override {
        return {};
    }
    std::string append_hash_history(const std::deque<HashEntry>& history) override;
    std::expected<std::vector<ReportEntry>, std::string> write_desync_report(std::uint32_t,
                                                                             const DesyncParts&) override {
        return std::unexpected(std::string("desync reports are not built yet"));
    }
    std::string desync_message(std::uint32_t tick, const DesyncParts&) override;
};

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
    // A tick's detailed hashes for the desync checker.
    void component_hashes(std::uint32_t /*tick*/, std::span<const std::uint64_t> /*all*/) {}
    // A peer's state hash differed from ours at `tick`; the last such tick.
    void mark_desync(std::uint32_t tick) { desync_tick_ = tick; }
    std::optional<std::uint32_t> desync_tick() const { return desync_tick_; }

    // The desync report's routines; tests put a fake here.
    std::unique_ptr<ReportChain> chain = std::make_unique<LeastReportChain>();

private:
    std::string crash_context_;
    std::optional<std::uint32_t> desync_tick_;
};

}  // namespace gw::app
