// The host's announcement steps of one poll with 64 set-aside datagrams, 8
// of them LAN queries (each answered with a beacon sent on loopback), beside
// the 8 beacon answers and 64 first-bytes checks alone, in the same run
// (target: at most 1.5 times), and beside the same with the 8 beacons sent
// as the steps send them (the sends' system calls are most of the steps'
// time). And a whole poll of a hosting session with nothing set aside and
// nothing due (report; target: 2 µs at most).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <stdexcept>
#include <vector>

#include "host_match.hpp"
#include "net/lan_beacon.hpp"

namespace {

using namespace gw::bench;

constexpr std::size_t SET_ASIDE = 64;
constexpr std::size_t QUERY_EVERY = 8;

struct Announcing {
    std::shared_ptr<std::uint64_t> now = std::make_shared<std::uint64_t>(1000);
    std::unique_ptr<UdpSession> host;
    UdpSocket searcher = loopback_socket();
    std::deque<SetAside> datagrams;

    Announcing() {
        auto endpoint = NetSocket::bind("127.0.0.1:0");
        if (!endpoint) throw std::runtime_error(endpoint.error().text);
        host = std::make_unique<UdpSession>(
            SessionCore::create(std::move(*endpoint), SessionConfig::defaults(), MatchSettings::defaults()),
            SessionClock{[n = now] { return *n; }, [n = now] { return *n; }});
        host->set_interface_probe([] { return std::optional<Ipv4>(Ipv4{10, 1, 2, 3}); });
        host->set_listing("Den", 0x07000021, 4, 3);
        host->read_clock();
        const SocketAddress from = *searcher.local_addr();
        for (std::size_t i = 0; i < SET_ASIDE; ++i) {
            std::vector<std::uint8_t> bytes;
            if (i % QUERY_EVERY == 0) {
                bytes = {'G', 'W', 'L', 'Q', static_cast<std::uint8_t>(i), 0, 0, 0, 0, 0, 0, 0};
            } else {
                // Something else a poll sets aside: a STUN answer's size.
                bytes.assign(32, static_cast<std::uint8_t>(i));
            }
            datagrams.push_back(SetAside{from, std::move(bytes)});
        }
    }
    ~Announcing() { host->mark_left(); }
};

void announcement_steps(benchmark::State& state) {
    Announcing a;
    for (auto _ : state) {
        a.host->announce(*a.now, a.datagrams);
        state.PauseTiming();
        if (drain(a.searcher) != SET_ASIDE / QUERY_EVERY) state.SkipWithError("a query went unanswered");
        state.ResumeTiming();
    }
}

// The answers alone; with `send`, each beacon goes to the searcher from a
// socket of its own, as the steps send it from the session's.
void answers(benchmark::State& state, bool send) {
    Announcing a;
    const OwnLobbyEntry entry = *a.host->own_lobby_entry();
    UdpSocket from = loopback_socket();
    for (auto _ : state) {
        for (const SetAside& d : a.datagrams) {
            const bool query = d.bytes.size() >= 4 && d.bytes[0] == 'G' && d.bytes[1] == 'W' && d.bytes[2] == 'L' &&
                               d.bytes[3] == 'Q';
            benchmark::DoNotOptimize(query);
            if (!query) continue;
            const std::optional<std::vector<std::uint8_t>> beacon = answer_lan_query(d.bytes, entry);
            benchmark::DoNotOptimize(beacon);
            if (send && beacon) (void)from.send_to(d.from, *beacon);
        }
        if (send) {
            state.PauseTiming();
            drain(a.searcher);
            state.ResumeTiming();
        }
    }
}

void answers_alone(benchmark::State& state) { answers(state, false); }
void answers_sent_alone(benchmark::State& state) { answers(state, true); }

void idle_hosting_poll(benchmark::State& state) {
    Announcing a;
    a.host->poll();
    for (auto _ : state) {
        a.host->poll();
        benchmark::DoNotOptimize(a.host->take_events());
    }
}

BENCHMARK(announcement_steps);
BENCHMARK(answers_alone);
BENCHMARK(answers_sent_alone);
BENCHMARK(idle_hosting_poll);

}  // namespace
