// The session's receiving half against the decoding it cannot avoid, in the
// same run: a host with 15 peers handling an inputs datagram of 15 slots over
// two ticks beside decoding the same bytes alone, and a receive step of 64
// waiting datagrams over loopback beside 64 bare receives with their
// decodes. The sends that fill the socket are outside the timing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "net/datagram.hpp"
#include "net/udp_session.hpp"

namespace {

using namespace gw::net;
using gw::platform::UdpSocket;

constexpr int WAITING = 64;

// Makes records that differ by slot and tick. Slot 15 at tick 1 gets 3.75, -0.5, 1 and 1 as analog
// values, 600 in `word_a` and its first button down.
InputRecord record(std::size_t slot, std::size_t tick) {
    InputRecord r;
    r.analog = {0.25f * static_cast<float>(slot), -0.5f, static_cast<float>(tick), 1.0f};
    r.word_a = static_cast<std::uint16_t>(slot * 40);
    r.buttons[0] = tick % 2 == 1;
    return r;
}

std::vector<std::uint8_t> inputs_datagram() {
    // 0xFFFE has bits 1 to 15 set and bit 0 clear, which matches the slots the loop below fills.
    // The 5000 is one past the `complete_tick` of 4999 that `host_with_peers` sets.
    InputsMessage m{5000, 0xFFFE, {}, 4990, 0b101};
    // Adds 2 * 15 = 30 records, all slots of one tick before the next tick. A change to the slots
    // here must go with a change to the mask above.
    for (std::size_t t = 0; t < 2; ++t)
        for (std::size_t s = 1; s < SLOT_COUNT; ++s) m.records.push_back(record(s, t));
    std::vector<std::uint8_t> out;
    encode_message(m, out);
    return out;
}

UdpSocket loopback_socket() {
    // Port 0 lets the system pick a free port, so callers ask the socket for its address.
    auto socket = UdpSocket::bind(SocketAddress::from_ipv4({127, 0, 0, 1}, 0));
    if (!socket) throw std::runtime_error(socket.error().text);
    return std::move(*socket);
}

// A host whose 15 peers are in slots 1..15; `first` is the address of slot 1.
UdpSession host_with_peers(const SocketAddress& first) {
    auto endpoint = NetSocket::bind("127.0.0.1:0");
    if (!endpoint) throw std::runtime_error(endpoint.error().text);
    // The two callbacks return constants, so what the host reads from them is the same in every
    // pass.
    UdpSession host(SessionCore::create(std::move(*endpoint), SessionConfig::defaults(), MatchSettings::defaults()),
                    {[] { return std::uint64_t{1000}; }, [] { return std::uint64_t{0}; }});
    host.mark_left();
    host.read_clock();
    host.core().complete_tick = 4999;
    for (std::uint8_t s = 1; s < SLOT_COUNT; ++s) {
        // Slot 1 gets the address the test datagrams come from; the others get ports 40002 to
        // 40015, from which nothing is sent.
        const SocketAddress at = s == 1 ? first : SocketAddress::from_ipv4({127, 0, 0, 1}, static_cast<std::uint16_t>(40000 + s));
        host.core().host()->peers.push_back(PeerRecord::create(at, s, "peer", 0));
        host.core().present[s] = true;
    }
    return host;
}

void decode_inputs(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = inputs_datagram();
    for (auto _ : state) benchmark::DoNotOptimize(decode_message(bytes));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void handle_inputs(benchmark::State& state) {
    const SocketAddress from = SocketAddress::from_ipv4({127, 0, 0, 1}, 40001);
    UdpSession host = host_with_peers(from);
    // Decoded once, before the loop, so only the handling is timed. Every pass hands over the same
    // message, so from the second pass on the host is given records it has already had.
    const Message message = *decode_message(inputs_datagram());
    SessionEvents events;
    for (auto _ : state) {
        host.handle_datagram(from, message, events);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// Send results are dropped here because both callers notice a loss on the receiving side.
void fill(UdpSocket& sender, const SocketAddress& to, const std::vector<std::uint8_t>& bytes) {
    for (int i = 0; i < WAITING; ++i) (void)sender.send_to(to, bytes);
}

void bare_receives(benchmark::State& state) {
    UdpSocket sender = loopback_socket();
    UdpSocket receiver = loopback_socket();
    const SocketAddress to = *receiver.local_addr();
    const std::vector<std::uint8_t> bytes = inputs_datagram();
    std::vector<std::uint8_t> buffer(NetSocket::RECEIVE_BUFFER_SIZE);
    for (auto _ : state) {
        state.PauseTiming();
        fill(sender, to, bytes);
        state.ResumeTiming();
        for (int i = 0; i < WAITING; ++i) {
            const auto got = receiver.receive(buffer);
            if (!got) state.SkipWithError("a datagram went missing");
            // The buffer is reused and may still hold older bytes, so only the received length is
            // decoded; a failed receive gives an empty span.
            benchmark::DoNotOptimize(decode_message(std::span(buffer).first(got ? got->size : 0)));
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * WAITING);
}

void receive_step(benchmark::State& state) {
    UdpSocket sender = loopback_socket();
    // The sender's real address becomes slot 1, so the host gets these datagrams from the address
    // of one of its peers.
    UdpSession host = host_with_peers(*sender.local_addr());
    const SocketAddress to = host.core().endpoint.local_addr();
    const std::vector<std::uint8_t> bytes = inputs_datagram();
    SessionEvents events;
    for (auto _ : state) {
        state.PauseTiming();
        fill(sender, to, bytes);
        state.ResumeTiming();
        host.receive_step(events);
    }
    // The host's own count must equal 64 per pass. A datagram lost on the way or left in the
    // socket would make the step look cheaper than it is, so the run is then marked as failed.
    if (host.core().packets_received != static_cast<std::uint64_t>(state.iterations()) * WAITING) {
        state.SkipWithError("a datagram went missing");
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * WAITING);
}

BENCHMARK(decode_inputs);
BENCHMARK(handle_inputs);
BENCHMARK(bare_receives);
BENCHMARK(receive_step);

}  // namespace
