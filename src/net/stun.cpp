/*
 * Learns a socket's public IPv4 endpoint from STUN servers by building requests and reading
 * answers, without any input or output of its own. A table is created with one query per server;
 * due_requests then hands out the bytes and counts each attempt, and accept_reply parses a
 * datagram and ties it to a query by transaction id and source address. All progress lives in the
 * queries, which is_finished and mapped_addresses merely read. The times passed in must come from
 * one clock, since each send stores a deadline that later calls compare against.
 */
#include "net/stun.hpp"

#include <algorithm>

#include "core/buf.hpp"
#include "core/checksum.hpp"

namespace gw::net {

namespace {

// Reads in network byte order and checks no length; the caller must know that two bytes are there.
std::uint16_t read16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

constexpr std::uint16_t BINDING_REQUEST = 0x0001;
constexpr std::uint16_t BINDING_SUCCESS = 0x0101;
constexpr std::uint16_t ATTR_MAPPED_ADDRESS = 0x0001;
constexpr std::uint16_t ATTR_XOR_MAPPED_ADDRESS = 0x0020;
constexpr std::uint16_t ATTR_FINGERPRINT = 0x8028;
constexpr std::uint32_t FINGERPRINT_XOR = 0x5354554E;
constexpr std::uint8_t FAMILY_IPV4 = 0x01;

struct Endpoint {
    std::array<std::uint8_t, 4> address{};
    std::uint16_t port = 0;
};

// An address attribute's IPv4 endpoint as it stands; none for another family
// or a short value.
std::optional<Endpoint> read_address(std::span<const std::uint8_t> value) {
    // Byte 1 holds the family, bytes 2 and 3 the port and bytes 4 to 7 the address, hence the
    // minimum of 8.
    if (value.size() < 8 || value[1] != FAMILY_IPV4) return std::nullopt;
    return Endpoint{{value[4], value[5], value[6], value[7]}, read16(value.data() + 2)};
}

}  // namespace

StunTransactionId next_transaction_id(std::uint64_t& state) {
    StunTransactionId id{};
    std::uint64_t x = state;
    for (std::uint8_t& byte : id) {
        // The state must not be zero: xorshift maps zero to zero, and every id would then consist
        // of twelve zero bytes.
        x ^= x << 13;
        x ^= x >> 7;
        byte = static_cast<std::uint8_t>(x);
        x ^= x << 17;
    }
    state = x;
    return id;
}

std::array<std::uint8_t, STUN_HEADER_SIZE> binding_request(const StunTransactionId& id) {
    // The zero fill also supplies the length field in bytes 2 and 3, which is right because the
    // request has no attributes.
    std::array<std::uint8_t, STUN_HEADER_SIZE> bytes{};
    bytes[0] = BINDING_REQUEST >> 8;
    bytes[1] = BINDING_REQUEST & 0xFF;
    for (std::size_t i = 0; i < 4; ++i) bytes[4 + i] = static_cast<std::uint8_t>(STUN_MAGIC_COOKIE >> (24 - 8 * i));
    std::ranges::copy(id, bytes.begin() + 8);
    return bytes;
}

std::optional<StunReply> parse_binding_response(std::span<const std::uint8_t> bytes) {
    // The two top bits of a STUN message are zero; match datagrams and probes
    // never pass the first byte.
    if (bytes.size() < STUN_HEADER_SIZE || bytes[0] > 63) return std::nullopt;
    if (gw::be32(bytes.data() + 4) != STUN_MAGIC_COOKIE || read16(bytes.data()) != BINDING_SUCCESS) {
        return std::nullopt;
    }
    const std::size_t length = read16(bytes.data() + 2);
    // The declared length must fit in the datagram and leave room for at least one attribute
    // header.
    if (STUN_HEADER_SIZE + length > bytes.size() || length < 4) return std::nullopt;
    const std::size_t end = STUN_HEADER_SIZE + length;

    StunReply reply;
    std::ranges::copy(bytes.subspan(8, 12), reply.transaction_id.begin());
    std::optional<Endpoint> mapped, xor_mapped;
    std::size_t at = STUN_HEADER_SIZE;
    while (at + 4 <= end) {
        const std::uint16_t type = read16(bytes.data() + at);
        const std::size_t size = read16(bytes.data() + at + 2);
        if (at + 4 + size > bytes.size()) return std::nullopt;
        const auto value = bytes.subspan(at + 4, size);
        if (type == ATTR_MAPPED_ADDRESS) {
            if (const auto seen = read_address(value)) mapped = seen;
        } else if (type == ATTR_XOR_MAPPED_ADDRESS) {
            if (auto seen = read_address(value)) {
                // The port is masked with the cookie's upper half, 0x2112, so 0x3A8D on the wire
                // is 0x1B9F, port 7071. The address bytes are masked with the cookie's four bytes
                // in order.
                seen->port ^= static_cast<std::uint16_t>(STUN_MAGIC_COOKIE >> 16);
                for (std::size_t i = 0; i < 4; ++i) {
                    seen->address[i] ^= static_cast<std::uint8_t>(STUN_MAGIC_COOKIE >> (24 - 8 * i));
                }
                xor_mapped = seen;
            }
        } else if (type == ATTR_FINGERPRINT && size == 4) {
            // The checksum covers everything ahead of this attribute. A mismatch is only noted
            // here; accept_reply is what turns the message away.
            const bool valid = gw::be32(value.data()) == (crc32(bytes.first(at)) ^ FINGERPRINT_XOR);
            reply.fingerprint = valid ? StunReply::Fingerprint::Valid : StunReply::Fingerprint::Invalid;
        }
        // Attributes are padded to a multiple of four that their size field leaves out: a size of
        // 5 advances 4 + 8 = 12 bytes.
        at += 4 + (size + 3) / 4 * 4;
    }
    // The masked form wins wherever both are present, in whichever order they came; the plain one
    // is the fallback.
    const auto& chosen = xor_mapped ? xor_mapped : mapped;
    if (!chosen) return std::nullopt;
    reply.address = chosen->address;
    reply.port = chosen->port;
    return reply;
}

StunTable StunTable::create(std::span<const platform::SocketAddress> servers, std::uint64_t& generator) {
    StunTable table;
    for (const platform::SocketAddress& server : servers) {
        if (server.family() != platform::SocketAddress::Family::V4) continue;
        StunQuery query;
        query.server = server;
        query.transaction_id = next_transaction_id(generator);
        table.queries_.push_back(query);
    }
    return table;
}

std::vector<StunTable::Request> StunTable::due_requests(std::uint64_t now) {
    std::vector<Request> due;
    for (StunQuery& query : queries_) {
        if (query.answered || query.attempts >= STUN_MAX_ATTEMPTS || query.next_send > now) continue;
        ++query.attempts;
        // The deadline is set after the last attempt as well, and is_finished waits for it. With
        // prompt polling from 0, sends go out at 0, 500 and 1000 ms, and an unanswered query is
        // given up at 1500.
        query.next_send = now + STUN_RETRY_MS;
        due.push_back(Request{query.server, binding_request(query.transaction_id)});
    }
    return due;
}

bool StunTable::accept_reply(std::span<const std::uint8_t> bytes, const platform::SocketAddress& source) {
    const auto reply = parse_binding_response(bytes);
    if (!reply || reply->fingerprint == StunReply::Fingerprint::Invalid) return false;
    // An answer to a request that never left is forged, so only sent queries match.
    const auto query = std::ranges::find_if(queries_, [&](const StunQuery& q) {
        return q.attempts > 0 && q.transaction_id == reply->transaction_id && q.server == source;
    });
    if (query == queries_.end()) return false;
    // A query already answered still matches, so a duplicate answer is consumed too and does not
    // fall through to other readers.
    query->answered = true;
    query->mapped_address = reply->address;
    query->mapped_port = reply->port;
    return true;
}

bool StunTable::is_finished(std::uint64_t now) const {
    // An empty table, as when every server was IPv6, is finished at once.
    return std::ranges::all_of(queries_, [now](const StunQuery& q) {
        return q.answered || (q.attempts >= STUN_MAX_ATTEMPTS && q.next_send <= now);
    });
}

std::vector<std::pair<std::array<std::uint8_t, 4>, std::uint16_t>> StunTable::mapped_addresses() const {
    std::vector<std::pair<std::array<std::uint8_t, 4>, std::uint16_t>> out;
    for (const StunQuery& q : queries_) {
        if (q.answered) out.emplace_back(q.mapped_address, q.mapped_port);
    }
    return out;
}

}  // namespace gw::net
