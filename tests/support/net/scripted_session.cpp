#include "support/net/scripted_session.hpp"

#include <memory>

namespace gw::test {

std::pair<net::SharedSession, ScriptedSession*> ScriptedSession::make() {
    auto owned = std::make_unique<ScriptedSession>();
    ScriptedSession* raw = owned.get();
    return {std::make_shared<BorrowCell<net::Session>>(std::move(owned)), raw};
}

void ScriptedSession::tick_window(std::uint32_t tick, const net::InputEntry& local) {
    windows.emplace_back(tick, local);
    local_[tick] = local;
}

std::optional<net::TickRow> ScriptedSession::tick_inputs(std::uint32_t tick) {
    asked.push_back(tick);
    if (missing.contains(tick)) return std::nullopt;
    net::TickRow row{};
    if (const auto it = rows.find(tick); it != rows.end()) row = it->second;
    if (const auto it = local_.find(tick); it != local_.end()) row[slot] = it->second;
    return row;
}

void ScriptedSession::put_tick_row(std::uint32_t tick, const net::TickRow& /*row*/) { put_rows.push_back(tick); }

void ScriptedSession::record_state_hash(std::uint32_t tick, std::uint64_t hash) { hashes.emplace_back(tick, hash); }

}  // namespace gw::test
