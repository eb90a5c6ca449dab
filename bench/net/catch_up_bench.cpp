// The catch-up transfer against the socket work it cannot avoid, in the same
// run: an 18,000-tick run log (6,000 chunks) from a host session to a late
// joiner's session on loopback, chunk passes and acknowledgements, beside
// the same 6,000 chunk datagrams and their acknowledgements by bare
// sockets; the same transfer through a relay that loses 1 % of the
// datagrams, paced as the game paces it (one frame of 16 ms), with the
// match time it takes; and the state-hash comparison of 15 peers with 512
// hashed ticks each beside walking the same maps with look-ups alone.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "net/datagram.hpp"
#include "net/udp_session.hpp"
#include "support/net/impairment_relay.hpp"

namespace {

using namespace gw::net;
using gw::platform::UdpSocket;

constexpr std::uint32_t LOG_TICKS = 18'000;
constexpr std::uint64_t FRAME_MS = 16;

TickRow row_of(std::uint32_t tick) {
    TickRow row{};
    for (std::size_t s = 0; s < SLOT_COUNT; ++s) {
        row[s].analog = {0.25f * static_cast<float>(s), -0.5f, static_cast<float>(tick % 7), 1.0f};
        row[s].word_a = static_cast<std::uint16_t>(s * 40 + tick / 4);
        row[s].buttons[0] = tick % 2 == 1;
    }
    return row;
}

UdpSocket loopback_socket() {
    auto socket = UdpSocket::bind(SocketAddress::from_ipv4({127, 0, 0, 1}, 0));
    if (!socket) throw std::runtime_error(socket.error().text);
    return std::move(*socket);
}

UdpSession loopback_session(bool host, const std::shared_ptr<std::uint64_t>& now, const SocketAddress& to = {}) {
    auto endpoint = NetSocket::bind("127.0.0.1:0");
    if (!endpoint) throw std::runtime_error(endpoint.error().text);
    const SessionClock clock{[now] { return *now; }, [now] { return *now; }};
    if (host) {
        return UdpSession(
            SessionCore::create(std::move(*endpoint), SessionConfig::defaults(), MatchSettings::defaults()), clock);
    }
    return UdpSession(SessionCore::create_client(std::move(*endpoint), SessionConfig::defaults(), to), clock);
}

const std::vector<TickRow>& the_log() {
    static const std::vector<TickRow> log = [] {
        std::vector<TickRow> rows;
        rows.reserve(LOG_TICKS);
        for (std::uint32_t t = 0; t < LOG_TICKS; ++t) rows.push_back(row_of(t));
        return rows;
    }();
    return log;
}

// A host whose match ran 18,000 ticks and a joiner admitted late, its
// transfer of 6,000 chunks about to start.
struct Transferring {
    std::shared_ptr<std::uint64_t> now = std::make_shared<std::uint64_t>(1000);
    std::unique_ptr<UdpSession> host;
    std::unique_ptr<UdpSession> joiner;
    std::unique_ptr<gw::test::ImpairmentRelay> relay;
    SessionEvents events;

    explicit Transferring(std::optional<gw::test::LinkImpairment> link = std::nullopt) {
        host = std::make_unique<UdpSession>(loopback_session(true, now));
        host->mark_left();
        SessionCore& core = host->core();
        core.started = true;
        core.run_log = the_log();
        core.consumed_tick = LOG_TICKS - 1;
        core.state_hashes[LOG_TICKS - 2] = 0xC0FFEE;
        SocketAddress host_at = core.endpoint.local_addr();
        if (link) {
            relay = std::make_unique<gw::test::ImpairmentRelay>(host_at, *link, 197);
            host_at = relay->joiner_side();
        }
        joiner = std::make_unique<UdpSession>(loopback_session(false, now, host_at));
        joiner->mark_left();
        joiner->read_clock();
        joiner->send_message(host_at, HelloMessage{8, 1, "late"});
        pump();
        host->read_clock();
        host->receive_step(events);
        pump();
        joiner->receive_step(events);
        // Its first ping has come: the host may stream to it.
        joiner->send_message(host_at, KeepAliveMessage{0});
        pump();
        host->receive_step(events);
        events.clear();
        if (!transferring()) throw std::runtime_error("no transfer started");
    }
    void pump() {
        if (relay) relay->pump(*now);
    }
    bool transferring() const {
        const auto& peers = host->core().host()->peers;
        return !peers.empty() && peers.front().transfer.has_value();
    }
    // One chunk pass and the joiner's acknowledgements of what arrived.
    void step() {
        host->exchange_inputs(*now);
        pump();
        joiner->read_clock();
        joiner->receive_step(events);
        pump();
        host->read_clock();
        host->receive_step(events);
        events.clear();
    }
};

void session_transfer(benchmark::State& state) {
    std::uint64_t passes = 0;
    std::optional<Transferring> t;
    for (auto _ : state) {
        state.PauseTiming();
        t.reset();  // the last one's tear-down is not timed
        t.emplace();
        state.ResumeTiming();
        while (t->transferring()) {
            t->step();
            ++passes;
        }
        benchmark::DoNotOptimize(t->joiner->core().started);
    }
    state.counters["passes"] = benchmark::Counter(static_cast<double>(passes), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 6000);  // chunks
}

// The same 6,000 chunk datagrams in windows of 16 and one acknowledgement
// each, by bare sockets.
void bare_transfer(benchmark::State& state) {
    UdpSocket from = loopback_socket();
    UdpSocket to = loopback_socket();
    const SocketAddress to_at = *to.local_addr();
    const SocketAddress from_at = *from.local_addr();
    const std::vector<TickRow>& log = the_log();
    std::vector<std::vector<std::uint8_t>> chunks(6000);
    for (std::size_t c = 0; c < chunks.size(); ++c) {
        ChunkMessage m{0, 3, static_cast<std::uint16_t>(c), 6000, {}};
        for (std::size_t r = 3 * c; r < 3 * c + 3; ++r) m.records.insert(m.records.end(), log[r].begin(), log[r].end());
        encode_message(m, chunks[c]);
    }
    std::vector<std::uint8_t> ack;
    encode_message(ChunkAckMessage{1}, ack);
    std::vector<std::uint8_t> buffer(2048);
    for (auto _ : state) {
        for (std::size_t c = 0; c < chunks.size(); c += 16) {
            const std::size_t end = std::min(c + 16, chunks.size());
            for (std::size_t i = c; i < end; ++i) (void)from.send_to(to_at, chunks[i]);
            while (to.receive(buffer)) (void)to.send_to(from_at, ack);
            while (from.receive(buffer)) {
            }
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 6000);
}

// The transfer as the game paces it, one chunk pass a 16 ms frame, through a
// relay that loses 1 % of the datagrams either way: the match time it takes.
void lossy_transfer(benchmark::State& state) {
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Transferring t(gw::test::LinkImpairment{10, 0, 0, 0, 0});
        state.ResumeTiming();
        std::uint64_t frames = 0;
        while (t.transferring() && frames < 100'000) {
            t.step();
            *t.now += FRAME_MS;
            ++frames;
        }
        seconds = static_cast<double>(frames * FRAME_MS) / 1000.0;
    }
    state.counters["match_s"] = seconds;
}

// A host with 15 peers, each with 512 reported hashes that agree with its own.
struct Comparing {
    std::shared_ptr<std::uint64_t> now = std::make_shared<std::uint64_t>(1000);
    UdpSession host = loopback_session(true, now);
    SessionEvents events;
    Comparing() {
        host.mark_left();
        SessionCore& core = host.core();
        for (std::uint32_t t = 0; t < 512; ++t) core.state_hashes[10'000 + t] = t * 0x9E3779B97F4A7C15ull;
        for (std::uint8_t s = 1; s < SLOT_COUNT; ++s) {
            PeerRecord peer = PeerRecord::create(SocketAddress::from_ipv4({127, 0, 0, 1}, 40000 + s), s, "p", 0);
            peer.hashes = core.state_hashes;
            core.host()->peers.push_back(std::move(peer));
        }
        host.compare_hashes(events);  // every pair compared once already, as in a running match
    }
};

void compare_step(benchmark::State& state) {
    Comparing c;
    for (auto _ : state) {
        c.host.compare_hashes(c.events);
        benchmark::DoNotOptimize(c.events.size());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 15 * 512);
}

void compare_lookups_alone(benchmark::State& state) {
    Comparing c;
    const SessionCore& core = c.host.core();
    for (auto _ : state) {
        std::uint64_t found = 0;
        for (const PeerRecord& peer : core.host()->peers) {
            for (const auto& [tick, hash] : peer.hashes) {
                const auto own = core.state_hashes.find(tick);
                found += own != core.state_hashes.end() && own->second == hash ? 1 : 0;
            }
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 15 * 512);
}

BENCHMARK(session_transfer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(bare_transfer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(lossy_transfer)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(compare_step)->Unit(benchmark::kMicrosecond);
BENCHMARK(compare_lookups_alone)->Unit(benchmark::kMicrosecond);

}  // namespace
