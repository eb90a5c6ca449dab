/*
 * Answers session calls from values a test set beforehand and records each call for the test to
 * check. Rows are put together in tick_inputs from the scripted rows and the local records; events
 * wait in a queue that poll fills and take_events empties. No network is touched, so an event
 * reaches the game only after a poll.
 */
#include "support/net/scripted_session.hpp"

#include <memory>
#include <utility>

namespace gw::test {

std::pair<net::SharedSession, ScriptedSession*> ScriptedSession::make() {
    auto owned = std::make_unique<ScriptedSession>();
    // The pointer is taken before the move empties `owned`; it is good only while the shared
    // handle's session lives.
    ScriptedSession* raw = owned.get();
    return {std::make_shared<BorrowCell<net::Session>>(std::move(owned)), raw};
}

void ScriptedSession::set_local_input(std::uint32_t tick, const net::InputRecord& local) {
    windows.emplace_back(tick, local);
    local_[tick] = local;
}

std::optional<net::TickRow> ScriptedSession::tick_inputs(std::uint32_t tick) {
    // Noted before the missing check, so refused ticks count as asked too.
    asked.push_back(tick);
    if (missing.contains(tick)) return std::nullopt;
    net::TickRow row{};
    if (const auto it = rows.find(tick); it != rows.end()) row = it->second;
    // The local record wins over the scripted entry for the same slot: with slot 0, row[0] from
    // `rows` is replaced and the others stay.
    if (const auto it = local_.find(tick); it != local_.end()) row[slot] = it->second;
    return row;
}

std::vector<net::InputRecord> ScriptedSession::queued_local_inputs(std::uint32_t from) const {
    std::vector<net::InputRecord> out;
    for (auto it = local_.lower_bound(from); it != local_.end(); ++it) out.push_back(it->second);
    return out;
}

void ScriptedSession::put_tick_row(std::uint32_t tick, const net::TickRow& row) {
    put_rows.push_back(tick);
    logged[tick] = row;
}

void ScriptedSession::poll() {
    ++steps;
    if (pumps.empty()) return;
    // Groups not yet taken pile up in order; an empty group still uses up one poll.
    for (net::MpEvent& e : pumps.front()) queue_.push_back(std::move(e));
    pumps.pop_front();
}

std::vector<net::MpEvent> ScriptedSession::take_events() {
    ++taken;
    return std::exchange(queue_, {});
}

std::expected<void, std::string> ScriptedSession::host(std::uint16_t port) {
    hosted.push_back(port);
    if (host_error) return std::unexpected(*host_error);
    return {};
}

std::expected<void, std::string> ScriptedSession::join(std::string_view target) {
    dialled.emplace_back(target);
    if (lookup_error) return std::unexpected(*lookup_error);
    return {};
}

void ScriptedSession::record_state_hash(std::uint32_t tick, std::uint64_t hash) { hashes.emplace_back(tick, hash); }

std::optional<net::LobbyEvent> ScriptedSession::next_lobby_event() {
    if (events_received.empty()) return std::nullopt;
    const net::LobbyEvent event = events_received.front();
    events_received.pop_front();
    return event;
}

void ScriptedSession::set_listing(std::string_view game_name, std::uint32_t map, std::uint32_t scenario,
                                  std::uint8_t player_count) {
    net::OwnLobbyEntry entry;
    entry.game_name = std::string(game_name);
    entry.host_name = player_name;
    entry.map = map;
    entry.scenario = scenario;
    // Read at this moment: a later change to the summary or the name leaves the listing as it was.
    entry.running = summary.has_value();
    entry.players = player_count;
    listing = std::move(entry);
}

}  // namespace gw::test
