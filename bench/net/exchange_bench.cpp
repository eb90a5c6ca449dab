// The input exchange against the socket work it cannot avoid, in the same
// run: one host frame of a started match (its receive step and its
// exchange) with 1 and with 15 joiners on loopback, beside bare sends and
// receives of the very datagrams such a frame moves; and the game's
// queries of one tick beside 16 keyed look-ups and one row copy. What
// fills and drains the joiners' sockets is outside the timing.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "host_match.hpp"
#include "net/datagram.hpp"
#include "net/udp_session.hpp"

namespace {

using namespace gw::bench;

void host_frame(benchmark::State& state) {
    Match match(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        match.joiners_send();
        state.ResumeTiming();
        match.frame();
        state.PauseTiming();
        for (UdpSocket& j : match.joiners) drain(j);
        state.ResumeTiming();
    }
    state.counters["peers"] = static_cast<double>(state.range(0));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));  // per peer
}

// The same datagrams as a 15-joiner frame, by bare sockets: the joiners'
// datagrams received, the host's sent, in their count and sizes.
void bare_frame(benchmark::State& state) {
    Match match(15);
    for (int i = 0; i < 60; ++i) {
        match.joiners_send();
        match.frame();
        for (UdpSocket& j : match.joiners) drain(j);
    }
    match.joiners_send();
    std::vector<std::size_t> in_sizes;
    std::vector<std::size_t> out_sizes;
    // The joiners' datagrams of one frame, as they wait on the host's socket.
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < 15; ++i) {
        const auto slot = static_cast<std::uint8_t>(i + 1);
        encode_message(InputsMessage{100, static_cast<std::uint16_t>(1u << slot), {record(slot, 100)}, 99, 0}, bytes);
        in_sizes.push_back(bytes.size());
    }
    match.frame();
    std::vector<std::vector<std::size_t>> per_joiner(15);
    for (std::size_t i = 0; i < 15; ++i) drain(match.joiners[i], &per_joiner[i]);
    for (const auto& sizes : per_joiner) out_sizes.insert(out_sizes.end(), sizes.begin(), sizes.end());

    std::vector<UdpSocket> senders;
    for (int i = 0; i < 15; ++i) senders.push_back(loopback_socket());
    UdpSocket hub = loopback_socket();
    const SocketAddress hub_at = *hub.local_addr();
    std::vector<UdpSocket> sinks;
    std::vector<SocketAddress> sink_at;
    for (int i = 0; i < 15; ++i) {
        sinks.push_back(loopback_socket());
        sink_at.push_back(*sinks.back().local_addr());
    }
    std::vector<std::uint8_t> payload(1400, 0x5A);
    std::vector<std::uint8_t> buffer(NetSocket::RECEIVE_BUFFER_SIZE);
    for (auto _ : state) {
        state.PauseTiming();
        for (std::size_t i = 0; i < 15; ++i) (void)senders[i].send_to(hub_at, std::span(payload).first(in_sizes[i]));
        state.ResumeTiming();
        for (std::size_t i = 0; i < 15; ++i) benchmark::DoNotOptimize(hub.receive(buffer));
        for (std::size_t j = 0; j < 15; ++j) {
            for (const std::size_t size : per_joiner[j]) (void)hub.send_to(sink_at[j], std::span(payload).first(size));
        }
        state.PauseTiming();
        for (UdpSocket& s : sinks) drain(s);
        state.ResumeTiming();
    }
    state.counters["sent"] = static_cast<double>(out_sizes.size());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 15);
}

// One tick of the game's queries: the local input handed over, the row
// taken, the row logged.
void tick_queries(benchmark::State& state) {
    constexpr std::uint32_t SPAN = 4096;
    auto endpoint = NetSocket::bind("127.0.0.1:0");
    if (!endpoint) throw std::runtime_error(endpoint.error().text);
    UdpSession session(SessionCore::create(std::move(*endpoint), SessionConfig::defaults(), MatchSettings::defaults()),
                       {[] { return std::uint64_t{0}; }, [] { return std::uint64_t{0}; }});
    session.mark_left();
    SessionCore& core = session.core();
    core.started = true;
    core.run_log.reserve(SPAN);
    for (std::uint8_t s = 1; s < SLOT_COUNT; ++s) {
        core.present[s] = true;
        for (std::uint32_t t = 0; t < SPAN + DELAY; ++t) core.inputs[s][t] = record(s, t);
    }
    const InputRecord local = record(0, 1);
    std::uint32_t t = 0;
    for (auto _ : state) {
        if (t == SPAN) {  // once per span: the match begins again
            t = 0;
            core.next_local_tick.reset();
            core.run_log.clear();
        }
        session.set_local_input(t, local);
        const auto row = session.tick_inputs(t);
        if (row) session.put_tick_row(t, *row);
        benchmark::DoNotOptimize(row);
        ++t;
    }
}

// The yardstick: 16 look-ups in keyed tables and one row copy.
void keyed_lookups(benchmark::State& state) {
    constexpr std::uint32_t SPAN = 4096;
    std::array<std::unordered_map<std::uint32_t, InputRecord>, SLOT_COUNT> tables;
    for (std::uint8_t s = 0; s < SLOT_COUNT; ++s) {
        for (std::uint32_t t = 0; t < SPAN + DELAY; ++t) tables[s][t] = record(s, t);
    }
    std::vector<TickRow> log(SPAN);
    std::uint32_t t = 0;
    for (auto _ : state) {
        if (t == SPAN) t = 0;
        TickRow row;
        for (std::uint8_t s = 0; s < SLOT_COUNT; ++s) row[s] = tables[s].find(t)->second;
        log[t] = row;
        benchmark::DoNotOptimize(log[t]);
        ++t;
    }
}

BENCHMARK(host_frame)->Arg(1)->Arg(15);
BENCHMARK(bare_frame);
BENCHMARK(tick_queries);
BENCHMARK(keyed_lookups);

}  // namespace
