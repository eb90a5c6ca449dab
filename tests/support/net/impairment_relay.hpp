// A forwarder between one joiner and its host on 127.0.0.1 that spoils the
// link the way the internet does: it loses, delays (with jitter), reorders
// and duplicates datagrams from a seed, and drops what the test's rules
// name. It has one socket per side: the joiner dials `joiner_side()`, the
// host sees the joiner at `host_side()`. Time is the test's: `pump(now)`
// takes in what waits and releases what is due. Every decision goes to a
// ledger that a failing test prints.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/socket.hpp"

namespace gw::test {

struct LinkImpairment {
    std::uint32_t loss_permille = 0;
    std::uint64_t delay_min_ms = 0;
    std::uint64_t delay_max_ms = 0;
    std::uint32_t reorder_permille = 0;    // held back past the next ones
    std::uint32_t duplicate_permille = 0;  // a second copy on its own delay
};

enum class LinkDirection : std::uint8_t { ToHost, ToJoiner };

// A datagram as a rule sees it: its place on this link, its direction and kind.
struct LinkDatagram {
    std::uint64_t index = 0;
    LinkDirection direction = LinkDirection::ToHost;
    std::uint8_t kind = 0;  // the match datagram's kind byte; 0 for other bytes
    std::span<const std::uint8_t> bytes;
};

enum class LinkFate : std::uint8_t { Delivered, Lost, Dropped, Duplicated, Reordered };

struct LedgerLine {
    std::uint64_t index = 0;
    std::uint64_t at_ms = 0;
    LinkDirection direction = LinkDirection::ToHost;
    std::uint8_t kind = 0;
    LinkFate fate = LinkFate::Delivered;
};

class ImpairmentRelay {
public:
    ImpairmentRelay(const platform::SocketAddress& host, const LinkImpairment& impairment, std::uint32_t seed);

    platform::SocketAddress joiner_side() const { return joiner_side_address_; }
    platform::SocketAddress host_side() const { return host_side_address_; }
    void set_impairment(const LinkImpairment& impairment) { impairment_ = impairment; }

    // Drops the first `count` datagrams of `kind` going `direction` once a
    // datagram of `after_kind` has come through (either way).
    void drop_first_after(std::uint8_t kind, LinkDirection direction, std::uint32_t count, std::uint8_t after_kind);
    // Drops every datagram the predicate holds for.
    void drop_if(std::function<bool(const LinkDatagram&)> rule) { predicates_.push_back(std::move(rule)); }

    // Takes in every waiting datagram at `now_ms` and sends on what is due.
    void pump(std::uint64_t now_ms);

    const std::vector<LedgerLine>& ledger() const { return ledger_; }
    std::uint64_t count(LinkFate fate) const;
    // The last `lines` decisions, one a line.
    std::string ledger_tail(std::size_t lines = 120) const;

private:
    struct Counted {
        std::uint8_t kind = 0;
        LinkDirection direction = LinkDirection::ToHost;
        std::uint32_t left = 0;
        std::uint8_t after_kind = 0;
        bool armed = false;
    };
    struct InFlight {
        std::uint64_t due_ms = 0;
        std::uint64_t order = 0;
        LinkDirection direction = LinkDirection::ToHost;
        std::vector<std::uint8_t> bytes;
    };
    std::uint32_t draw(std::uint32_t below);  // 0 … below − 1
    std::uint64_t delay();
    void take(LinkDirection direction, std::vector<std::uint8_t> bytes, std::uint64_t now_ms);

    platform::UdpSocket host_facing_;
    platform::UdpSocket joiner_facing_;
    platform::SocketAddress host_;
    platform::SocketAddress host_side_address_;
    platform::SocketAddress joiner_side_address_;
    std::optional<platform::SocketAddress> joiner_;
    LinkImpairment impairment_;
    std::uint64_t state_;
    std::vector<Counted> counted_;
    std::vector<std::function<bool(const LinkDatagram&)>> predicates_;
    std::vector<InFlight> in_flight_;
    std::vector<LedgerLine> ledger_;
    std::uint64_t next_index_ = 0;
    std::uint64_t next_order_ = 0;
};

}  // namespace gw::test
