// A session whose rows arrive as a test says: each tick's row is complete or
// missing, the calls the game makes are recorded, and the transfer figures
// are whatever the test set.
//
//   auto [shared, script] = test::ScriptedSession::make();
//   script->missing.insert(12);      // tick 12's row never completes
//   ... run ticks ...
//   EXPECT_EQ(script->windows.size(), 12u);
//   script->pumps.push_back({net::AgentJoined{1}});   // the next step queues this event
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/session.hpp"

namespace gw::test {

class ScriptedSession final : public net::Session {
public:
    // The session behind a shared handle, and a pointer to it for the test.
    static std::pair<net::SharedSession, ScriptedSession*> make();

    // Ticks whose row is not complete; every other tick's row is, made from
    // the local entry handed in and each other slot's entry in `rows`.
    std::set<std::uint32_t> missing;
    std::map<std::uint32_t, net::EntryRow> rows;

    std::uint8_t slot = 0;
    std::uint32_t delay = 2;
    std::uint32_t every = 1;
    bool has_ended = false;
    bool is_closing = false;
    std::optional<net::Instant> start;
    std::uint32_t acknowledged = 0;
    net::TransferStats stats;
    // Each step of the session queues the next group of events (none once they run out).
    std::deque<std::vector<net::MpEvent>> pumps;
    std::vector<std::uint32_t> peer_slots;
    bool made_by_lobby = false;
    std::optional<std::string> host_error;    // `host` fails with it
    std::optional<std::string> lookup_error;  // `lookup_code` fails with it
    net::MatchRecord summary;
    net::RunLog log;
    std::uint32_t latest = 0;  // the tick `acknowledge_latest` moves up to
    std::optional<net::InputEntry> pending;  // the input waiting to be merged

    // What the game did.
    std::vector<std::pair<std::uint32_t, net::InputEntry>> windows;
    std::vector<std::uint32_t> asked;  // ticks whose row was asked for, in order
    std::vector<std::uint32_t> put_rows;
    std::vector<std::pair<std::uint32_t, std::uint64_t>> hashes;
    std::vector<net::Message> sent;
    std::uint32_t left = 0;  // times the session was left
    std::uint32_t steps = 0;  // times the session was stepped
    std::uint32_t taken = 0;  // times its events were taken
    std::vector<std::uint16_t> hosted;
    std::vector<std::string> dialled;
    std::vector<net::MatchRecord> started;
    std::vector<std::uint64_t> exchanged;
    std::vector<std::pair<std::uint32_t, std::uint64_t>> debriefings;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> slot_reasons;
    std::string player_name;
    std::uint32_t pending_joins_cleared = 0;

    void tick_window(std::uint32_t tick, const net::InputEntry& local) override;
    std::optional<net::EntryRow> tick_inputs(std::uint32_t tick) override;
    void put_tick_row(std::uint32_t tick, const net::EntryRow& row) override;
    // Every local entry handed in for `from` and later ticks.
    std::vector<net::InputEntry> queued_local_inputs(std::uint32_t from) const override;
    std::optional<net::InputEntry> pending_local_input() const override { return pending; }
    void record_state_hash(std::uint32_t tick, std::uint64_t hash) override;
    void broadcast(const net::Message& message) override { sent.push_back(message); }
    net::TransferStats transfer_stats() const override { return stats; }
    void leave() override {
        ++left;
        has_ended = true;
    }
    std::uint8_t local_slot() const override { return slot; }
    std::uint32_t input_delay() const override { return delay; }
    std::uint32_t hash_every() const override { return every; }
    bool ended() const override { return has_ended; }
    bool closing() const override { return is_closing; }
    std::optional<net::Instant> start_instant() const override { return start; }
    std::uint32_t acknowledged_tick() const override { return acknowledged; }

    void join_by_code() override;
    std::vector<net::MpEvent> take_events() override;
    std::expected<void, std::string> host(std::uint16_t port) override;
    std::expected<void, std::string> lookup_code(std::string_view target) override;
    void start_match(const net::MatchRecord& record) override { started.push_back(record); }
    void exchange_inputs(std::uint64_t now_ms) override { exchanged.push_back(now_ms); }
    net::MatchRecord match_summary() const override { return summary; }
    net::RunLog run_log() const override { return log; }
    void send_debriefing_reached(std::uint32_t tick, std::uint64_t board_hash) override {
        debriefings.emplace_back(tick, board_hash);
    }
    void send_slot_reason(std::uint8_t s, std::uint8_t reason) override { slot_reasons.emplace_back(s, reason); }
    void set_player_name(std::string_view name) override { player_name = std::string(name.substr(0, 31)); }
    void acknowledge_latest() override { acknowledged = latest; }
    void mark_closing() override { is_closing = true; }
    void clear_pending_join() override { ++pending_joins_cleared; }
    std::vector<std::uint32_t> peers() const override { return peer_slots; }
    bool lobby_made() const override { return made_by_lobby; }

private:
    std::map<std::uint32_t, net::InputEntry> local_;
    std::vector<net::MpEvent> queue_;
};

}  // namespace gw::test
