// What the STUN table costs the session's datagram filter.
// `stun_parse_reply` reads a Binding response with XOR-MAPPED-ADDRESS,
// SOFTWARE and FINGERPRINT; it should stay within twice `stun_crc32_reply`,
// the CRC-32 of the same bytes. `stun_accept_probe` offers a 12-byte probe
// (a foreign datagram, as the filter offers every one it sets aside) to a
// table of three queries; it should stay under 50 ns. Items are datagrams.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "core/checksum.hpp"
#include "net/stun.hpp"

namespace {

using namespace gw::net;
using gw::platform::SocketAddress;

void put(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A reply as coturn sends it with fingerprints on.
std::vector<std::uint8_t> reply_bytes() {
    std::vector<std::uint8_t> out;
    put(out, 0x0101, 2);
    put(out, 0, 2);
    put(out, STUN_MAGIC_COOKIE, 4);
    for (std::uint8_t i = 0; i < 12; ++i) out.push_back(i);
    put(out, 0x0020, 2);
    put(out, 8, 2);
    put(out, 0x0001B12F, 4);
    put(out, 0x5E12A443, 4);
    const char software[] = "Coturn-4.6.1 'Gorst'";
    put(out, 0x8022, 2);
    put(out, sizeof software - 1, 2);
    out.insert(out.end(), software, software + sizeof software - 1);
    while (out.size() % 4 != 0) out.push_back(0);
    const auto length = static_cast<std::uint32_t>(out.size() + 8 - STUN_HEADER_SIZE);
    out[2] = static_cast<std::uint8_t>(length >> 8);
    out[3] = static_cast<std::uint8_t>(length);
    const std::uint32_t crc = gw::crc32(out) ^ 0x5354554E;
    put(out, 0x8028, 2);
    put(out, 4, 2);
    put(out, crc, 4);
    return out;
}

void stun_parse_reply(benchmark::State& state) {
    const auto bytes = reply_bytes();
    if (!parse_binding_response(bytes)) {
        state.SkipWithError("the reply does not parse");
        return;
    }
    for (auto _ : state) {
        auto reply = parse_binding_response(bytes);
        benchmark::DoNotOptimize(reply);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(stun_parse_reply);

void stun_crc32_reply(benchmark::State& state) {
    const auto bytes = reply_bytes();
    for (auto _ : state) {
        benchmark::DoNotOptimize(gw::crc32(bytes));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(stun_crc32_reply);

void stun_accept_probe(benchmark::State& state) {
    std::uint64_t generator = 99 ^ STUN_SEED_MIX;
    const std::vector servers{SocketAddress::from_ipv4({192, 0, 2, 1}, 3478),
                              SocketAddress::from_ipv4({192, 0, 2, 2}, 3478),
                              SocketAddress::from_ipv4({192, 0, 2, 3}, 19302)};
    StunTable table = StunTable::create(servers, generator);
    (void)table.due_requests(0);
    const std::array<std::uint8_t, 12> probe{'G', 'W', 'L', 'Q', 1, 2, 3, 4, 5, 6, 7, 8};
    const SocketAddress from = SocketAddress::from_ipv4({10, 0, 0, 5}, 40000);
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.accept_reply(probe, from));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(stun_accept_probe);

}  // namespace
