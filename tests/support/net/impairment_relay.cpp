/*
 * Decides each datagram's fate the moment it arrives and sends it on later. `pump` drains both
 * sockets into `take`, which asks the rules first and the seeded draws second, queues what
 * survives with a due time, and writes the ledger. The same `pump` then sorts the queue and
 * releases what has come due, so a datagram with no delay goes through in the call that read it. A
 * fate depends on the draws made before it, so a run repeats when the datagrams arrive in the same
 * order.
 */
#include "support/net/impairment_relay.hpp"

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace gw::test {

namespace {

// Port 0 lets the system pick a free port, which the constructor then reads back with
// `local_addr`.
platform::UdpSocket bind_any_loopback() {
    auto socket = platform::UdpSocket::bind(platform::SocketAddress::from_ipv4({127, 0, 0, 1}, 0));
    if (!socket) throw std::runtime_error("cannot bind 127.0.0.1:0: " + socket.error().text);
    return std::move(*socket);
}

const char* fate_name(LinkFate fate) {
    switch (fate) {
        case LinkFate::Delivered: return "delivered";
        case LinkFate::Lost: return "lost";
        case LinkFate::Dropped: return "dropped by rule";
        case LinkFate::Duplicated: return "duplicated";
        case LinkFate::Reordered: return "reordered";
    }
    return "?";
}

}  // namespace

// The sockets are declared before the two address members, and so are bound before their addresses
// are read; keep that order in the class.
ImpairmentRelay::ImpairmentRelay(const platform::SocketAddress& host, const LinkImpairment& impairment,
                                 std::uint32_t seed)
    : host_facing_(bind_any_loopback()),
      joiner_facing_(bind_any_loopback()),
      host_(host),
      host_side_address_(host_facing_.local_addr().value()),
      joiner_side_address_(joiner_facing_.local_addr().value()),
      impairment_(impairment),
      state_(0x9E3779B97F4A7C15ull ^ seed) {}

// Each call adds a rule with its own count. Two alike rules of 2 and 3 drop five datagrams in all,
// because `take` spends one rule per datagram.
void ImpairmentRelay::drop_first_after(std::uint8_t kind, LinkDirection direction, std::uint32_t count,
                                       std::uint8_t after_kind) {
    counted_.push_back({kind, direction, count, after_kind, false});
}

std::uint32_t ImpairmentRelay::draw(std::uint32_t below) {
    // splitmix64: the same sequence from the same seed on every machine.
    state_ += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return below == 0 ? 0 : static_cast<std::uint32_t>(z % below);
}

// With 20 to 50 ms the span is 30 and `draw(31)` gives 0 to 30, so both ends can occur. A maximum
// at or below the minimum yields the minimum, yet still uses up one draw.
std::uint64_t ImpairmentRelay::delay() {
    const std::uint64_t span = impairment_.delay_max_ms > impairment_.delay_min_ms
                                   ? impairment_.delay_max_ms - impairment_.delay_min_ms
                                   : 0;
    return impairment_.delay_min_ms + draw(static_cast<std::uint32_t>(span + 1));
}

void ImpairmentRelay::take(LinkDirection direction, std::vector<std::uint8_t> bytes, std::uint64_t now_ms) {
    const std::uint8_t kind = bytes.size() >= 4 && bytes[0] == 'W' && bytes[1] == 'G' ? bytes[2] : 0;
    // `seen.bytes` is a view of `bytes`, so the rules must run before `bytes` is moved into the
    // queue, and a predicate must not keep the view.
    const LinkDatagram seen{next_index_++, direction, kind, bytes};
    LedgerLine line{seen.index, now_ms, direction, kind, LinkFate::Delivered};

    bool dropped = false;
    for (Counted& rule : counted_) {
        if (rule.armed && rule.left > 0 && rule.kind == kind && rule.direction == direction) {
            rule.left -= 1;
            dropped = true;
            break;
        }
    }
    // Once a datagram is dropped the remaining predicates are not called, so one that counts its
    // calls does not see it.
    for (const auto& rule : predicates_) dropped = dropped || rule(seen);
    // Arming comes after the counted rules were tried, so the datagram that arms a rule is not
    // itself dropped by it. A dropped datagram still arms.
    for (Counted& rule : counted_) rule.armed = rule.armed || kind == rule.after_kind;

    if (dropped) {
        line.fate = LinkFate::Dropped;
    } else if (draw(1000) < impairment_.loss_permille) {
        line.fate = LinkFate::Lost;
    } else {
        std::uint64_t due = now_ms + delay();
        if (draw(1000) < impairment_.reorder_permille) {
            // Pushes it beyond the longest ordinary delay: with 20 to 50 ms, one taken at 1000
            // with a delay of 30 becomes due at 1081 instead of 1030.
            due += impairment_.delay_max_ms + 1;
            line.fate = LinkFate::Reordered;
        }
        if (draw(1000) < impairment_.duplicate_permille) {
            in_flight_.push_back({now_ms + delay(), next_order_++, direction, bytes});
            // A datagram has one ledger line, so this replaces Reordered, and
            // `count(LinkFate::Reordered)` leaves out those that were also duplicated.
            line.fate = LinkFate::Duplicated;
        }
        in_flight_.push_back({due, next_order_++, direction, std::move(bytes)});
    }
    ledger_.push_back(line);
}

void ImpairmentRelay::pump(std::uint64_t now_ms) {
    std::vector<std::uint8_t> buffer(2048);
    for (;;) {
        const auto got = host_facing_.receive(buffer);
        if (!got) break;
        if (got->from != host_) continue;  // nothing but the host speaks to this side
        take(LinkDirection::ToJoiner, std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got->size)), now_ms);
    }
    for (;;) {
        const auto got = joiner_facing_.receive(buffer);
        if (!got) break;
        // The first sender on this side becomes the joiner for the relay's whole life, and
        // datagrams from other addresses are skipped.
        if (!joiner_) joiner_ = got->from;
        if (got->from != *joiner_) continue;
        take(LinkDirection::ToHost, std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got->size)), now_ms);
    }
    // Arrival order breaks ties, so equal delays keep the sequence, and the release loop can stop
    // at the first entry not yet due.
    std::stable_sort(in_flight_.begin(), in_flight_.end(), [](const InFlight& a, const InFlight& b) {
        return a.due_ms != b.due_ms ? a.due_ms < b.due_ms : a.order < b.order;
    });
    std::size_t released = 0;
    for (; released < in_flight_.size() && in_flight_[released].due_ms <= now_ms; ++released) {
        const InFlight& out = in_flight_[released];
        if (out.direction == LinkDirection::ToHost) {
            (void)host_facing_.send_to(host_, out.bytes);
        } else if (joiner_) {
            (void)joiner_facing_.send_to(*joiner_, out.bytes);
        }
    }
    in_flight_.erase(in_flight_.begin(), in_flight_.begin() + static_cast<std::ptrdiff_t>(released));
}

std::uint64_t ImpairmentRelay::count(LinkFate fate) const {
    return static_cast<std::uint64_t>(
        std::count_if(ledger_.begin(), ledger_.end(), [fate](const LedgerLine& l) { return l.fate == fate; }));
}

std::string ImpairmentRelay::ledger_tail(std::size_t lines) const {
    std::ostringstream out;
    const std::size_t from = ledger_.size() > lines ? ledger_.size() - lines : 0;
    for (std::size_t i = from; i < ledger_.size(); ++i) {
        const LedgerLine& l = ledger_[i];
        out << "#" << l.index << " at " << l.at_ms << " ms "
            << (l.direction == LinkDirection::ToHost ? "to host" : "to joiner") << " kind "
            << static_cast<int>(l.kind) << ": " << fate_name(l.fate) << "\n";
    }
    return out.str();
}

}  // namespace gw::test
