// The poll's reachability step over a full set-aside list: 64 datagrams,
// probes of every kind mixed with foreign ones, offered to a host's
// responder and a joiner's probe, then both steps. `probe_poll_step` should
// stay within 1.5 times `probe_first_bytes`, which only sorts the same 64
// datagrams by their first bytes, in the same run.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "net/reach.hpp"
#include "net/reach_probes.hpp"

namespace {

using namespace gw::net;
using gw::platform::SocketAddress;

// A vector of these goes straight to `classify_set_aside`, so check that call before changing a
// member's name or type.
struct Datagram {
    SocketAddress from;
    std::vector<std::uint8_t> bytes;
};

// Builds the same 64 datagrams for both benchmarks, each from its own address and port. By k % 4,
// half are queries or punches, a quarter replies and a quarter strays.
std::vector<Datagram> mixed_datagrams() {
    std::vector<Datagram> out;
    for (std::uint16_t k = 0; k < 64; ++k) {
        const SocketAddress from = SocketAddress::from_ipv4({192, 168, 1, static_cast<std::uint8_t>(k)}, 40000 + k);
        std::vector<std::uint8_t> bytes;
        switch (k % 4) {
            case 0:
            case 1: {
                // Only k = 0, 8, 16 and so on give a query, 8 in all; the other 24 probes of these
                // two cases are punches.
                const auto probe = encode_probe({k % 8 == 0 ? ProbeKind::Query : ProbeKind::Punch, k});
                bytes.assign(probe.begin(), probe.end());
                break;
            }
            case 2: {
                // All 16 replies carry 7, the same number the `JoinReach` below is built with.
                const auto probe = encode_probe({ProbeKind::Reply, 7});
                bytes.assign(probe.begin(), probe.end());
                break;
            }
            // Lengths run from 43 bytes at k = 3 to 103 at k = 63. One value fills the whole
            // datagram, so it can never start with "GW", whatever its length.
            default: bytes.assign(40 + k, static_cast<std::uint8_t>(k));  // a stray datagram
        }
        out.push_back({from, std::move(bytes)});
    }
    return out;
}

void probe_poll_step(benchmark::State& state) {
    // The servers and the failed mapping are published before the first step, so no thread has to
    // deliver them while the loop runs.
    auto host_shared = std::make_shared<ReachShared>();
    host_shared->publish_servers({SocketAddress::from_ipv4({10, 0, 0, 1}, 3478)});
    host_shared->publish_outcome({MapOutcome::Failed{"mapping off"}});
    HostReach host(27500, 1, host_shared, ReachClients{});
    (void)host.add_punch_target("198.51.100.20:40000");
    auto join_shared = std::make_shared<ReachShared>();
    join_shared->publish_servers({SocketAddress::from_ipv4({10, 0, 0, 1}, 3478)});
    JoinReach join("203.0.113.7:27500", 7, join_shared);
    std::size_t sent = 0;
    // Counts the sends instead of making them, so no socket call enters the timing.
    const ReachSend send = [&sent](const SocketAddress&, std::span<const std::uint8_t>) { ++sent; };
    const std::vector<Datagram> datagrams = mixed_datagrams();
    std::uint64_t now = 0;
    for (auto _ : state) {
        classify_set_aside(&host, &join, datagrams);
        host.step(now, send);
        join.step(now, send);
        // The time moves on by one each pass, so the steps do not see a frozen clock.
        ++now;
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(sent);
}
BENCHMARK(probe_poll_step);

// The baseline touches no reach state: it looks at the length and the first three bytes, then adds
// to one of four counters. The 16 strays land in the last one.
void probe_first_bytes(benchmark::State& state) {
    const std::vector<Datagram> datagrams = mixed_datagrams();
    std::array<std::size_t, 4> kinds{};
    for (auto _ : state) {
        for (const Datagram& d : datagrams) {
            std::size_t kind = 3;
            // The length is compared first, so the reads of bytes 0 to 2 stay inside the datagram.
            if (d.bytes.size() == PROBE_SIZE && std::memcmp(d.bytes.data(), "GW", 2) == 0) {
                if (d.bytes[2] == 'P') kind = 0;
                else if (d.bytes[2] == 'Q') kind = 1;
                else if (d.bytes[2] == 'R') kind = 2;
            }
            ++kinds[kind];
        }
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(kinds);
}
BENCHMARK(probe_first_bytes);

}  // namespace
