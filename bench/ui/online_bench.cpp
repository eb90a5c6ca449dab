// The online tick on the host's lobby page with 16 present slots and nothing
// changed, against building the lobby page's message alone (which the tick
// does once itself): the tick's own checks (the listing, the options, the
// roster's labels, the events, the comparison) may take at most twice as
// long as that message. A client's tick in the lobby with nothing received
// is reported beside them.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "net/mp_net.hpp"
#include "ui/menu_state.hpp"
#include "ui/online_flow.hpp"

namespace gw::ui {
namespace {

// An interface that answers a fixed lobby at once and keeps no log.
class QuietMpNet final : public net::MpNet {
public:
    std::uint8_t phase_answer = net::PHASE_HOSTING;
    std::vector<net::RosterEntry> roster_answer;
    std::optional<net::LobbyState> lobby_answer;
    std::optional<net::LobbySetup> setup_answer;

    void poll() override {}
    std::uint8_t phase() override { return phase_answer; }
    std::uint8_t host(std::uint16_t) override { return net::NET_STARTED; }
    std::uint8_t join(std::string_view) override { return net::NET_STARTED; }
    void set_name(std::string_view) override {}
    std::vector<net::RosterEntry> roster() override { return roster_answer; }
    std::uint8_t own_slot() override { return 1; }
    std::optional<net::LobbySetup> setup() override { return setup_answer; }
    void set_setup(const net::LobbySetup&) override {}
    std::optional<net::LobbyState> lobby_state() override { return lobby_answer; }
    void publish_lobby_state(const net::LobbyState&) override {}
    void send_lobby_event(const net::LobbyEvent&) override {}
    std::optional<net::LobbyEvent> next_lobby_event() override { return std::nullopt; }
    void start_match(const MatchStart&) override {}
    std::optional<MatchStart> match_start() override { return std::nullopt; }
    bool late_join_active() override { return false; }
    void leave() override {}
    void set_lan_search(bool) override {}
    std::vector<net::LanGame> lan_games() override { return {}; }
    std::vector<net::LobbyEntry> lobby_list() override { return {}; }
    void set_listing(std::string_view, std::uint32_t, std::uint32_t, std::uint8_t) override {}
    std::optional<net::MpReach> reach_advice() override { return std::nullopt; }
    bool accept_pasted_code(std::string_view) override { return false; }
    net::AdoptAnswer adopt_match(const net::SharedSession&) override { return net::AdoptAnswer::Nothing; }
};

// A host whose lobby has 16 present players, already sent.
MenuState full_host() {
    MenuState m = MenuState::reset(false);
    auto net = std::make_unique<QuietMpNet>();
    net->roster_answer.push_back({"Kade", 0, true});
    for (std::uint64_t s = 1; s < LOBBY_SLOTS; ++s)
        net->roster_answer.push_back({"Runner " + std::to_string(s), s, true});
    m.mpnet = std::move(net);
    m.page = Page::MpHost;
    m.port = 27420;
    menu_host_start(m);
    menu_net_tick(m);  // the roster, the options and the first page go out
    return m;
}

void BM_HostLobbyTick(benchmark::State& s) {
    MenuState m = full_host();
    for (auto _ : s) {
        menu_net_tick(m);
        benchmark::DoNotOptimize(m.lobby_message);
    }
    s.counters["present"] = static_cast<double>(m.lobby.present_count());
}
BENCHMARK(BM_HostLobbyTick);

void BM_LobbyMessageAlone(benchmark::State& s) {
    const MenuState m = full_host();
    for (auto _ : s) benchmark::DoNotOptimize(m.lobby.to_message());
}
BENCHMARK(BM_LobbyMessageAlone);

void BM_ClientLobbyTickIdle(benchmark::State& s) {
    MenuState host = full_host();
    MenuState m = MenuState::reset(false);
    auto net = std::make_unique<QuietMpNet>();
    net->phase_answer = net::PHASE_JOINED;
    net->roster_answer = static_cast<QuietMpNet&>(*host.mpnet).roster_answer;
    net->lobby_answer = host.lobby_message;
    net->setup_answer = host.options_sent;
    m.mpnet = std::move(net);
    m.page = Page::MpOnlineLobby;
    m.net_state = NET_IN_LOBBY;
    m.lobby.own_slot = 1;
    menu_net_tick(m);
    for (auto _ : s) {
        menu_net_tick(m);
        benchmark::DoNotOptimize(m.lobby);
    }
}
BENCHMARK(BM_ClientLobbyTickIdle);

}  // namespace
}  // namespace gw::ui
