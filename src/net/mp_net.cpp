// The front end's network interface over the shared session. Reads take a
// shared borrow and writes the exclusive one, each for the one call; hosting
// and joining read the own name first and set it again on the new role.
#include "net/mp_net.hpp"

#include <chrono>
#include <utility>
#include <variant>

#include "net/join_code.hpp"

namespace gw::net {
namespace {

// Nanoseconds since the epoch cut to 32 bits; 1 before the epoch.
std::uint32_t wall_clock_seed() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    // The low 32 bits wrap about every 4.3 seconds, so the value varies between calls but cannot
    // serve as a time.
    return ns < 0 ? 1u : static_cast<std::uint32_t>(static_cast<std::uint64_t>(ns));
}

class SessionMpNet final : public MpNet {
public:
    // The handle must not be null: the methods use it without a test.
    explicit SessionMpNet(SharedSession session) : session_(std::move(session)) {}

    void poll() override { session_->borrow_mut()->poll(); }
    std::uint8_t phase() override { return session_phase(*session_->borrow()); }
    std::uint8_t host(std::uint16_t port) override {
        // This is a copy, and the borrow it was read under has ended before host takes the
        // exclusive one. When the bind fails, the name is not set again.
        const std::string name = own_name();
        if (!session_->borrow_mut()->host(port)) return HOST_BIND_FAILED;
        keep_name(name);
        return NET_STARTED;
    }
    std::uint8_t join(std::string_view target) override {
        const std::string name = own_name();
        // Text that is no target is turned away before the session's join is called. Failure is 0
        // here but 1 in host, so callers should compare with NET_STARTED rather than test for
        // zero.
        if (std::holds_alternative<JoinCodeError>(parse_join_target(target))) return JOIN_NOT_A_TARGET;
        if (!session_->borrow_mut()->join(target)) return JOIN_NOT_A_TARGET;
        keep_name(name);
        return NET_STARTED;
    }
    void set_name(std::string_view name) override { session_->borrow_mut()->set_name(name); }
    std::vector<RosterEntry> roster() override { return roster_entries(session_->borrow()->roster()); }
    std::uint8_t own_slot() override { return session_->borrow()->local_slot(); }
    std::optional<LobbySetup> setup() override { return session_->borrow()->lobby_setup(); }
    void set_setup(const LobbySetup& setup) override { session_->borrow_mut()->set_lobby_setup(setup); }
    std::optional<LobbyState> lobby_state() override { return session_->borrow()->lobby_state(); }
    void publish_lobby_state(const LobbyState& state) override { session_->borrow_mut()->publish_lobby_state(state); }
    void send_lobby_event(const LobbyEvent& event) override { session_->borrow_mut()->send_lobby_event(event); }
    // Taking an event changes the session's queue, hence the exclusive borrow for what looks like
    // a read.
    std::optional<LobbyEvent> next_lobby_event() override { return session_->borrow_mut()->next_lobby_event(); }
    void start_match(const MatchStart& start) override { session_->borrow_mut()->start_match(start); }
    std::optional<MatchStart> match_start() override { return session_->borrow()->match_start(); }
    bool late_join_active() override { return late_join_under_way(*session_->borrow()); }
    void leave() override { session_->borrow_mut()->leave(); }
    // A fresh seed is drawn at each call, also when the search is switched off.
    void set_lan_search(bool on) override { session_->borrow_mut()->set_lan_search(on, wall_clock_seed()); }
    std::vector<LanGame> lan_games() override { return session_->borrow()->lan_games(); }
    std::vector<LobbyEntry> lobby_list() override { return session_->borrow()->lobby_list(); }
    void set_listing(std::string_view game_name, std::uint32_t map, std::uint32_t scenario,
                     std::uint8_t players) override {
        session_->borrow_mut()->set_listing(game_name, map, scenario, players);
    }
    std::optional<MpReach> reach_advice() override { return session_->borrow()->reach_advice(); }
    bool add_punch_target(std::string_view code) override { return session_->borrow_mut()->add_punch_target(code); }
    std::optional<std::string> join_code() override { return session_->borrow()->join_code(); }
    std::optional<std::string> status_text() override {
        std::string text = session_->borrow()->status_text();
        // An empty text becomes none, so a text that is returned has at least one character.
        if (text.empty()) return std::nullopt;
        return text;
    }
    bool is_public() override { return session_->borrow()->public_listing(); }
    void set_public(bool on) override { session_->borrow_mut()->set_public_listing(on); }
    AdoptAnswer adopt_match(const SharedSession& lobby) override {
        // A null `lobby` falls back to the session held here. The borrow lasts until the whole
        // expression ends, so it covers the run of adopt_answer.
        return adopt_answer(*(lobby ? lobby : session_)->borrow());
    }

private:
    // The name of the roster entry in the own slot; empty when none.
    std::string own_name() const {
        const auto s = session_->borrow();
        const std::uint8_t slot = s->local_slot();
        // The first entry with the own slot wins, and its name is copied out, so the result
        // outlives the borrow.
        for (const SessionPlayer& p : s->roster())
            if (p.slot == slot) return p.name;
        return {};
    }
    void keep_name(const std::string& name) {
        // An empty name means there was none to carry over; the session then keeps whatever name
        // it has in the new role.
        if (!name.empty()) session_->borrow_mut()->set_name(name);
    }

    SharedSession session_;
};

}  // namespace

std::unique_ptr<MpNet> make_mp_net(SharedSession session) { return std::make_unique<SessionMpNet>(std::move(session)); }

// The order of the tests decides when several flags hold. Hosting comes before the idle test
// because a host has slot 0 too and would read as idle until it starts the match. Refusal also
// comes before it, or a refused client without a slot would seem to be still joining.
std::uint8_t session_phase(const Session& s) {
    if (s.has_left()) return PHASE_LEFT;
    if (s.hosting()) return PHASE_HOSTING;
    if (s.host_lost() || s.host_left()) return PHASE_HOST_GONE;
    if (s.refused()) return PHASE_REFUSED;
    if (s.local_slot() == 0 && !s.match_start()) return PHASE_IDLE;
    return PHASE_JOINED;
}

bool late_join_under_way(const Session& s) { return !s.hosting() && !s.has_left() && s.late_join_active(); }

AdoptAnswer adopt_answer(const Session& s) {
    if (s.has_left()) return AdoptAnswer::Nothing;
    // A held match start wins over a late join, so a late joiner that already has the record gets
    // MatchStarted. Loss of the host is not looked at, so a started match is still reported after
    // it.
    if (s.match_start()) return AdoptAnswer::MatchStarted;
    if (late_join_under_way(s)) return AdoptAnswer::JoinInProgress;
    return AdoptAnswer::Nothing;
}

}  // namespace gw::net
