// A session whose rows arrive as a test says: each tick's row is complete or
// missing, the calls the game makes are recorded, and the transfer figures
// are whatever the test set.
//
//   auto [shared, script] = test::ScriptedSession::make();
//   script->missing.insert(12);      // tick 12's row never completes
//   ... run ticks ...
//   EXPECT_EQ(script->windows.size(), 12u);
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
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
    std::map<std::uint32_t, net::TickRow> rows;

    std::uint8_t slot = 0;
    std::uint32_t delay = 2;
    std::uint32_t every = 1;
    bool has_ended = false;
    bool is_closing = false;
    std::optional<net::Instant> start;
    std::uint32_t acknowledged = 0;
    net::TransferStats stats;

    // What the game did.
    std::vector<std::pair<std::uint32_t, net::InputEntry>> windows;
    std::vector<std::uint32_t> asked;  // ticks whose row was asked for, in order
    std::vector<std::uint32_t> put_rows;
    std::vector<std::pair<std::uint32_t, std::uint64_t>> hashes;
    std::vector<net::Message> sent;
    std::uint32_t left = 0;  // times the session was left

    void tick_window(std::uint32_t tick, const net::InputEntry& local) override;
    std::optional<net::TickRow> tick_inputs(std::uint32_t tick) override;
    void put_tick_row(std::uint32_t tick, const net::TickRow& row) override;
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

private:
    std::map<std::uint32_t, net::InputEntry> local_;
};

}  // namespace gw::test
