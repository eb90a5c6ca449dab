// A front-end network interface that answers as a test says and logs every
// call with its arguments. The answers are plain fields; `script` changes
// them at a given poll (the first poll is 1), so a test can say what the
// session answers frame by frame. Two of them joined with `ScriptedWire`
// carry what the host publishes to the client and the client's events to
// the host, so two menu states can run a whole lobby round.
//
//   auto net = std::make_unique<test::ScriptedMpNet>();
//   net->answer = net::AdoptAnswer::MatchStarted;
//   net->script[3] = [](test::ScriptedMpNet& n) { n.phase_answer = net::PHASE_REFUSED; };
//   k.app.front_end->mpnet = std::move(net);
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "net/mp_net.hpp"

namespace gw::test {

class ScriptedMpNet final : public net::MpNet {
public:
    // The answers.
    net::AdoptAnswer answer = net::AdoptAnswer::Nothing;
    std::optional<net::MpReach> advice;
    bool accept = false;
    std::uint8_t phase_answer = net::PHASE_LEFT;
    std::uint8_t host_answer = net::NET_STARTED;
    std::uint8_t join_answer = net::NET_STARTED;
    bool late_join = false;
    std::uint8_t own_slot_answer = 0;
    std::vector<net::RosterEntry> roster_answer;
    std::optional<net::LobbySetup> setup_answer;
    std::optional<net::LobbyState> lobby_answer;
    std::deque<net::LobbyEvent> events;
    std::vector<net::LanGame> lan;
    std::vector<net::LobbyEntry> listings;
    std::optional<MatchStart> match_start_answer;
    std::optional<std::string> code_answer;
    std::optional<std::string> status_answer;
    bool public_answer = true;
    // Changes to the answers, by the poll they come with, and a change that
    // comes with every poll (after the scripted one).
    std::map<std::uint32_t, std::function<void(ScriptedMpNet&)>> script;
    std::function<void(ScriptedMpNet&)> every_poll;

    // What it was asked.
    std::vector<std::string> calls;  // every call, "name(arguments)"
    std::uint32_t polls = 0;
    std::string name;                             // the last name set
    std::vector<net::SharedSession> adopt_asked;  // the sessions asked about
    std::vector<std::string> pasted;
    std::vector<MatchStart> started;  // the records handed over by a hosted start
    std::vector<net::LobbySetup> setups_sent;
    std::vector<net::LobbyState> published;
    std::vector<net::LobbyEvent> events_sent;
    // Called after each call that sends something, for a wire to carry it.
    std::function<void()> on_send;

    void poll() override {
        calls.emplace_back("poll");
        ++polls;
        if (const auto it = script.find(polls); it != script.end()) it->second(*this);
        if (every_poll) every_poll(*this);
    }
    std::uint8_t phase() override { return log("phase", phase_answer); }
    std::uint8_t host(std::uint16_t port) override {
        calls.push_back(fmt::format("host({})", port));
        if (host_answer == net::NET_STARTED) {
            phase_answer = net::PHASE_HOSTING;
            roster_answer = {net::RosterEntry{name, 0, true}};
        }
        return host_answer;
    }
    std::uint8_t join(std::string_view target) override {
        calls.push_back(fmt::format("join({})", target));
        if (join_answer == net::NET_STARTED) phase_answer = net::PHASE_IDLE;
        return join_answer;
    }
    void set_name(std::string_view n) override {
        calls.push_back(fmt::format("set_name({})", n));
        name = n;
    }
    std::vector<net::RosterEntry> roster() override { return log("roster", roster_answer); }
    std::uint8_t own_slot() override { return log("own_slot", own_slot_answer); }
    std::optional<net::LobbySetup> setup() override { return log("setup", setup_answer); }
    void set_setup(const net::LobbySetup& setup) override {
        calls.emplace_back("set_setup");
        setup_answer = setup;
        setups_sent.push_back(setup);
        sent();
    }
    std::optional<net::LobbyState> lobby_state() override { return log("lobby_state", lobby_answer); }
    void publish_lobby_state(const net::LobbyState& state) override {
        calls.emplace_back("publish_lobby_state");
        lobby_answer = state;
        published.push_back(state);
        sent();
    }
    void send_lobby_event(const net::LobbyEvent& event) override {
        calls.push_back(fmt::format("send_lobby_event({:#x})", event.bits()));
        events_sent.push_back(event);
        sent();
    }
    std::optional<net::LobbyEvent> next_lobby_event() override {
        calls.emplace_back("next_lobby_event");
        if (events.empty()) return std::nullopt;
        const net::LobbyEvent e = events.front();
        events.pop_front();
        return e;
    }
    void start_match(const MatchStart& start) override {
        calls.emplace_back("start_match");
        started.push_back(start);
        match_start_answer = start;
        sent();
    }
    std::optional<MatchStart> match_start() override { return log("match_start", match_start_answer); }
    bool late_join_active() override { return log("late_join_active", late_join); }
    void leave() override {
        calls.emplace_back("leave");
        phase_answer = net::PHASE_LEFT;
        roster_answer.clear();
    }
    void set_lan_search(bool on) override { calls.push_back(fmt::format("set_lan_search({})", on ? 1 : 0)); }
    std::vector<net::LanGame> lan_games() override { return log("lan_games", lan); }
    std::vector<net::LobbyEntry> lobby_list() override { return log("lobby_list", listings); }
    void set_listing(std::string_view game_name, std::uint32_t map, std::uint32_t scenario,
                     std::uint8_t players) override {
        calls.push_back(fmt::format("set_listing({}, {:#x}, {:#x}, {})", game_name, map, scenario, players));
    }
    std::optional<net::MpReach> reach_advice() override { return advice; }
    bool add_punch_target(std::string_view code) override {
        pasted.emplace_back(code);
        return accept;
    }
    std::optional<std::string> join_code() override { return log("join_code", code_answer); }
    std::optional<std::string> status_text() override { return log("status_text", status_answer); }
    bool is_public() override { return log("is_public", public_answer); }
    void set_public(bool on) override {
        calls.push_back(fmt::format("set_public({})", on ? 1 : 0));
        public_answer = on;
    }
    net::AdoptAnswer adopt_match(const net::SharedSession& lobby) override {
        adopt_asked.push_back(lobby);
        return answer;
    }

    // The calls named `call` (with or without arguments).
    std::size_t count(std::string_view call) const {
        std::size_t n = 0;
        for (const std::string& c : calls)
            if (c == call || (c.starts_with(call) && c.size() > call.size() && c[call.size()] == '(')) ++n;
        return n;
    }

private:
    template <class T>
    T log(const char* call, const T& value) {
        calls.emplace_back(call);
        return value;
    }
    void sent() {
        if (on_send) on_send();
    }
};

// Two scripted interfaces joined as a host and one client in `slot`: once
// the client has asked to join and the host hosts, the client's next poll
// connects it; from then on what either sends reaches the other.
struct ScriptedWire {
    ScriptedMpNet* host = nullptr;
    ScriptedMpNet* client = nullptr;
    std::uint8_t slot = 1;
    bool connected = false;

    // Fits the two ends together; the wire must outlive both interfaces' use.
    void join() {
        auto carry = [this] { carry_all(); };
        host->on_send = carry;
        client->on_send = carry;
        client->every_poll = [this](ScriptedMpNet&) {
            if (!connected && client->phase_answer == net::PHASE_IDLE && host->phase_answer == net::PHASE_HOSTING)
                connect();
            carry_all();
        };
    }

private:
    std::size_t events_carried = 0;

    void connect() {
        connected = true;
        client->phase_answer = net::PHASE_JOINED;
        client->own_slot_answer = slot;
        host->roster_answer.push_back(net::RosterEntry{client->name, slot, true});
        client->roster_answer = {net::RosterEntry{client->name, slot, true}, net::RosterEntry{host->name, 0, true}};
        carry_all();
    }
    void carry_all() {
        if (!connected) return;
        client->setup_answer = host->setup_answer;
        client->lobby_answer = host->lobby_answer;
        client->match_start_answer = host->match_start_answer;
        for (; events_carried < client->events_sent.size(); ++events_carried)
            host->events.push_back(client->events_sent[events_carried]);
    }
};

}  // namespace gw::test
