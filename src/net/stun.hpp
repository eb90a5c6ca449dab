// The public endpoint of the game socket, as STUN servers see it. The
// requests leave through the session's own socket, so the mapped address
// that comes back is the public mapping of the game port itself; the table
// has no socket or thread of its own. Its owner sends what `due_requests`
// gives and offers received datagrams to `accept_reply`. IPv4 only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "platform/socket.hpp"

namespace gw::net {

inline constexpr std::size_t STUN_HEADER_SIZE = 20;
inline constexpr std::uint32_t STUN_MAGIC_COOKIE = 0x2112A442;
// Mixed into the owner's seed to start the transaction-id generator, so the
// ids do not repeat the seed's own bits.
inline constexpr std::uint64_t STUN_SEED_MIX = 0x9E3779B97F4A7C15;
// Sends per server, and the wait after each.
inline constexpr std::uint32_t STUN_MAX_ATTEMPTS = 3;
inline constexpr std::uint64_t STUN_RETRY_MS = 500;

using StunTransactionId = std::array<std::uint8_t, 12>;

// One server's question and its answer.
struct StunQuery {
    platform::SocketAddress server;  // where the request goes and the answer must come from
    bool answered = false;
    std::array<std::uint8_t, 4> mapped_address{};
    std::uint16_t mapped_port = 0;
    std::uint64_t next_send = 0;  // milliseconds; 0 sends at the first step
    StunTransactionId transaction_id{};
    std::uint32_t attempts = 0;  // requests sent so far
};

// A Binding success response as read.
struct StunReply {
    enum class Fingerprint : std::uint8_t { Absent, Valid, Invalid };
    StunTransactionId transaction_id{};
    std::array<std::uint8_t, 4> address{};
    std::uint16_t port = 0;
    Fingerprint fingerprint = Fingerprint::Absent;
    bool operator==(const StunReply&) const = default;
};

// The next transaction id of the xorshift generator `state`, which moves on.
StunTransactionId next_transaction_id(std::uint64_t& state);
// The 20-byte Binding request of `id`.
std::array<std::uint8_t, STUN_HEADER_SIZE> binding_request(const StunTransactionId& id);
// The IPv4 mapped address of a Binding success response; none for anything
// else (a foreign datagram, a malformed message, an IPv6-only answer).
std::optional<StunReply> parse_binding_response(std::span<const std::uint8_t> bytes);

class StunTable {
public:
    struct Request {
        platform::SocketAddress server;
        std::array<std::uint8_t, STUN_HEADER_SIZE> bytes{};
    };

    // One query per IPv4 server, in order, each with a fresh id from
    // `generator` (which moves on); IPv6 servers are left out.
    static StunTable create(std::span<const platform::SocketAddress> servers, std::uint64_t& generator);

    // The requests to send at `now` (milliseconds), in table order; each
    // counts as sent.
    std::vector<Request> due_requests(std::uint64_t now);
    // True when `bytes` from `source` answered a query that was sent (the
    // caller then consumes it); false leaves the datagram to the others.
    bool accept_reply(std::span<const std::uint8_t> bytes, const platform::SocketAddress& source);
    // Every query answered, or given up after its last send's wait.
    bool is_finished(std::uint64_t now) const;
    // The answered queries' public endpoints, in table order.
    std::vector<std::pair<std::array<std::uint8_t, 4>, std::uint16_t>> mapped_addresses() const;

    const std::vector<StunQuery>& queries() const { return queries_; }

private:
    std::vector<StunQuery> queries_;
};

}  // namespace gw::net
