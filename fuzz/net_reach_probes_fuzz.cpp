// What anyone on the network may send to the game port that is not a match
// datagram, as the host's responder and the joiner's probe read it. Nothing
// may read past the datagram; the host never owes more than 16 answers; a
// joiner stores an answering address only from a reply carrying its token.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "net/reach.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace gw::net;
    using gw::platform::SocketAddress;
    const std::span<const std::uint8_t> bytes(data, size);
    const SocketAddress stun = SocketAddress::from_ipv4({10, 0, 0, 1}, 3478);
    const SocketAddress friend_address = SocketAddress::from_ipv4({198, 51, 100, 20}, 40000);
    const ReachSend send = [](const SocketAddress&, std::span<const std::uint8_t>) {};

    auto host_shared = std::make_shared<ReachShared>();
    host_shared->publish_servers({stun});
    host_shared->publish_outcome({MapOutcome::Failed{"mapping off"}});
    HostReach host(27500, 1, host_shared, ReachClients{});
    (void)host.add_punch_target(friend_address.text());
    host.step(0, send);
    for (int k = 0; k < 20; ++k) (void)host.classify(friend_address, bytes);
    if (host.queued_replies().size() > MAX_QUEUED_REPLIES) __builtin_trap();
    host.step(1, send);
    if (!host.queued_replies().empty()) __builtin_trap();

    // The token is the datagram's own when it could carry one, so replies are reached.
    std::uint64_t token = 0;
    for (std::size_t i = 0; i < 8 && 4 + i < size; ++i) token |= std::uint64_t{data[4 + i]} << (8 * i);
    auto join_shared = std::make_shared<ReachShared>();
    join_shared->publish_servers({stun});
    JoinReach join("203.0.113.7:27500", token, join_shared);
    join.step(0, send);
    (void)join.classify(friend_address, bytes);
    const std::optional<Probe> probe = decode_probe(bytes);
    if (probe && size != PROBE_SIZE) __builtin_trap();
    const bool answered = probe && probe->kind == ProbeKind::Reply && probe->token == token;
    if (join.answering().has_value() != answered) __builtin_trap();
    return 0;
}
