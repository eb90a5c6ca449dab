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

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "net/debrief_report.hpp"
#include "net/session.hpp"

namespace gw::test {

class ScriptedSession final : public net::Session {
public:
    // The session behind a shared handle, and a pointer to it for the test.
    static std::pair<net::SharedSession, ScriptedSession*> make();

    // Ticks whose row is not complete; every other tick's row is, made from
    // the local entry handed in and each other slot's entry in `rows`.
    std::set<std::uint32_t> missing;
    std::map<std::uint32_t, net::TickRow> rows;

    std::uint8_t slot = 0;
    std::uint32_t delay = 2;
    std::uint32_t every = 1;
    bool has_ended = false;
    bool is_closing = false;
    std::uint64_t time_ms = 0;  // what `session_time_ms` answers
    net::NetStats stats;
    // Each step of the session queues the next group of events (none once they run out).
    std::deque<std::vector<net::MpEvent>> pumps;
    std::vector<std::uint32_t> peer_slots;
    std::vector<net::SessionPlayer> players;  // what `roster` answers
    std::optional<net::MpReach> reach;        // what `reach_advice` answers
    bool made_by_lobby = false;
    std::optional<std::string> host_error;    // `host` fails with it
    std::optional<std::string> lookup_error;  // `join` fails with it
    std::optional<MatchStart> summary;
    net::RunLog log;
    std::optional<net::InputRecord> pending;  // the input waiting to be merged

    // What the game did.
    std::vector<std::pair<std::uint32_t, net::InputRecord>> windows;
    std::vector<std::uint32_t> asked;  // ticks whose row was asked for, in order
    std::vector<std::string> punch_texts;  // handed to `add_punch_target`
    std::vector<std::uint32_t> put_rows;
    std::map<std::uint32_t, net::TickRow> logged;  // the rows put, by tick
    std::vector<std::pair<std::uint32_t, std::uint64_t>> hashes;
    std::vector<net::Message> sent;
    std::uint32_t left = 0;  // times the session was left
    std::uint32_t steps = 0;  // times the session was stepped
    std::uint32_t taken = 0;  // times its events were taken
    std::vector<std::uint16_t> hosted;
    std::vector<std::string> dialled;
    std::vector<MatchStart> started;
    std::vector<std::uint64_t> exchanged;
    std::string player_name;
    std::uint32_t pending_joins_cleared = 0;
    // The network settings and the lobby page as the game left them.
    std::optional<net::ReachSettings> traversal;
    std::optional<std::string> service;
    std::optional<net::LobbySetup> setup;
    std::optional<net::LobbyState> lobby;
    std::vector<net::LobbyEvent> events_sent;
    std::deque<net::LobbyEvent> events_received;  // what `next_lobby_event` hands out
    std::optional<net::OwnLobbyEntry> listing;
    std::vector<net::LobbyEntry> lobbies;  // what `lobby_list` hands out
    std::optional<std::string> code;       // what `join_code` answers
    bool searching = false;                // the LAN search is on
    std::vector<net::LanGame> lan;         // what `lan_games` hands out while searching
    bool listed_publicly = true;
    // The flags the session's phase is read from.
    bool was_refused = false;
    bool lost_host = false;
    bool host_went = false;
    bool catching_up = false;  // a late join's transfer is under way

    void set_local_input(std::uint32_t tick, const net::InputRecord& local) override;
    std::optional<net::TickRow> tick_inputs(std::uint32_t tick) override;
    void put_tick_row(std::uint32_t tick, const net::TickRow& row) override;
    // Every local record handed in for `from` and later ticks.
    std::vector<net::InputRecord> queued_local_inputs(std::uint32_t from) const override;
    std::optional<net::InputRecord> pending_local_input() const override { return pending; }
    void record_state_hash(std::uint32_t tick, std::uint64_t hash) override;
    void broadcast(const net::Message& message) override { sent.push_back(message); }
    net::NetStats net_stats() const override { return stats; }
    void leave() override {
        ++left;
        has_ended = true;
    }
    std::uint8_t local_slot() const override { return slot; }
    std::uint32_t hash_interval() const override { return every; }
    bool hosting() const override { return !hosted.empty(); }
    bool refused() const override { return was_refused; }
    bool host_lost() const override { return lost_host; }
    bool host_left() const override { return host_went; }
    bool has_left() const override { return has_ended; }
    std::string status_text() const override { return {}; }
    bool late_join_active() const override { return catching_up; }
    bool closing() const override { return is_closing; }
    std::uint64_t session_time_ms() const override { return time_ms; }

    void poll() override;
    std::vector<net::MpEvent> take_events() override;
    std::expected<void, std::string> host(std::uint16_t port) override;
    std::expected<void, std::string> join(std::string_view target) override;
    void start_match(const MatchStart& match) override { started.push_back(match); }
    void exchange_inputs(std::uint64_t now_ms) override { exchanged.push_back(now_ms); }
    std::optional<MatchStart> match_start() const override { return summary; }
    net::RunLog run_log() const override { return log; }
    void set_name(std::string_view name) override { player_name = std::string(name.substr(0, 31)); }
    void mark_closing() override { is_closing = true; }
    void clear_pending_join() override { ++pending_joins_cleared; }
    std::array<std::uint8_t, net::SLOT_COUNT> peer_table() const override {
        std::array<std::uint8_t, net::SLOT_COUNT> table{};
        for (const std::uint32_t peer : peer_slots)
            if (peer < net::SLOT_COUNT) table[peer] = 1;
        return table;
    }
    std::vector<net::SessionPlayer> roster() const override { return players; }
    std::optional<net::MpReach> reach_advice() const override { return reach; }
    bool add_punch_target(std::string_view text) override {
        punch_texts.emplace_back(text);
        return false;
    }
    bool lobby_made() const override { return made_by_lobby; }
    void mark_lobby_made() override { made_by_lobby = true; }
    void set_reach_settings(net::ReachSettings settings) override { traversal = std::move(settings); }
    std::optional<net::ReachSettings> reach_settings() const override { return traversal; }
    void set_lobby_service(std::optional<std::string> address) override { service = std::move(address); }
    std::optional<std::string> lobby_service() const override { return service; }
    void set_lobby_setup(const net::LobbySetup& s) override { setup = s; }
    std::optional<net::LobbySetup> lobby_setup() const override { return setup; }
    void publish_lobby_state(const net::LobbyState& state) override { lobby = state; }
    std::optional<net::LobbyState> lobby_state() const override { return lobby; }
    void send_lobby_event(const net::LobbyEvent& event) override { events_sent.push_back(event); }
    std::optional<net::LobbyEvent> next_lobby_event() override;
    void set_listing(std::string_view game_name, std::uint32_t map, std::uint32_t scenario,
                     std::uint8_t player_count) override;
    std::optional<net::OwnLobbyEntry> own_lobby_entry() const override { return listing; }
    std::vector<net::LobbyEntry> lobby_list() const override { return lobbies; }
    std::optional<std::string> join_code() const override { return code; }
    void set_lan_search(bool on, std::uint32_t /*seed*/) override { searching = on; }
    std::vector<net::LanGame> lan_games() const override { return searching ? lan : std::vector<net::LanGame>{}; }
    bool public_listing() const override { return listed_publicly; }
    void set_public_listing(bool on) override { listed_publicly = on; }

    // The debriefing reports among the messages broadcast, read back.
    std::vector<net::DebriefReport> debrief_reports() const {
        std::vector<net::DebriefReport> out;
        for (const net::Message& m : sent)
            if (const auto* payload = std::get_if<net::LobbyMessage>(&m);
                payload && !payload->bytes.empty() && payload->bytes[0] == net::DEBRIEF_REPORT_KIND)
                if (const std::optional<net::DebriefReport> r = net::decode_debrief_report(payload->bytes))
                    out.push_back(*r);
        return out;
    }

private:
    std::map<std::uint32_t, net::InputRecord> local_;
    std::vector<net::MpEvent> queue_;
};

}  // namespace gw::test
