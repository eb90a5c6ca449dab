// Reachability from the Internet: a worker thread that resolves the STUN
// servers and asks the home router to forward the game port (UPnP first,
// NAT-PMP second), and the host's and joiner's reach states that the
// session's poll steps, combining the worker's outcome with the STUN
// answers. The worker never touches the session; the states only poll what
// it published.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "net/join_code.hpp"
#include "net/natpmp.hpp"
#include "net/net_settings.hpp"
#include "net/reach_probes.hpp"
#include "net/stun.hpp"
#include "net/upnp.hpp"
#include "platform/socket.hpp"

namespace gw::net {

inline constexpr std::uint32_t REACH_LEASE_SECS = 3600;
inline constexpr std::uint64_t REACH_RENEWAL_MS = 1'800'000;
inline constexpr std::chrono::nanoseconds REACH_SECOND_SEARCH{300'000'000};

struct MapOutcome {
    struct ByUpnp {
        UpnpMapping mapping;
    };
    struct ByNatPmp {
        platform::SocketAddress gateway;
        NatPmpMapping mapping;
    };
    struct Failed {
        std::string text;
    };
    std::variant<ByUpnp, ByNatPmp, Failed> value;
};

// What a worker publishes and its reach state polls. The lock is held only
// to copy a slot in or out.
class ReachShared {
public:
    void publish_servers(std::vector<platform::SocketAddress> servers);
    void publish_outcome(MapOutcome outcome);
    std::optional<std::vector<platform::SocketAddress>> servers() const;
    std::optional<MapOutcome> outcome() const;

private:
    mutable std::mutex mutex_;
    std::optional<std::vector<platform::SocketAddress>> servers_;
    std::optional<MapOutcome> outcome_;
};

// The router and resolver calls the worker, the renewals and the removal
// make; `system()` gives the real ones, tests their fakes. Copied into every
// thread that uses them.
struct ReachClients {
    std::function<std::expected<std::vector<platform::SocketAddress>, std::string>(std::string_view)> resolve;
    std::function<std::expected<UpnpMapping, UpnpError>(std::string_view, std::uint16_t, std::uint32_t,
                                                        std::chrono::nanoseconds)>
        upnp_map_port;
    std::function<std::expected<std::vector<std::string>, UpnpError>(std::string_view, std::chrono::nanoseconds)>
        upnp_discover;
    std::function<std::optional<Ipv4>()> interface_probe;
    std::function<std::expected<NatPmpMapping, NatPmpError>(const platform::SocketAddress&, std::uint16_t,
                                                            std::uint32_t)>
        natpmp_map_udp;
    std::function<std::expected<void, NatPmpError>(const platform::SocketAddress&, std::uint16_t)> natpmp_unmap_udp;
    std::function<std::expected<std::uint32_t, UpnpError>(const UpnpGateway&, std::uint16_t, std::uint16_t,
                                                          std::uint32_t)>
        upnp_add_port_mapping;
    std::function<std::expected<void, UpnpError>(const UpnpGateway&, std::uint16_t)> upnp_delete_port_mapping;

    static ReachClients system();
};

// The whole forwarding attempt for `port`: the mapping made, or every
// failure's message joined by "; ".
MapOutcome map_port_any(std::uint16_t port, const ReachSettings& settings, const ReachClients& clients);

// The worker's body: publishes the resolved STUN servers, then the outcome
// of forwarding (or "mapping off").
void reach_worker(std::uint16_t port, const ReachSettings& settings, const ReachClients& clients,
                  ReachShared& shared);

// Starts the worker on a thread named "gw-reach" with copies of everything;
// failing to start it is fatal.
std::shared_ptr<ReachShared> spawn_net_worker(std::uint16_t port, ReachSettings settings,
                                              ReachClients clients = ReachClients::system());

// How a step sends a datagram through the session's socket.
using ReachSend = std::function<void(const platform::SocketAddress&, std::span<const std::uint8_t>)>;

// The host's reachability while it hosts. Dropping it removes the router's
// mapping (blocking for one router call).
class HostReach {
public:
    static std::unique_ptr<HostReach> create(const ReachSettings& settings, std::uint16_t port, std::uint64_t seed);
    // Around a worker's record made elsewhere (tests fill it by hand).
    HostReach(std::uint16_t port, std::uint64_t seed, std::shared_ptr<ReachShared> shared, ReachClients clients);
    HostReach(const HostReach&) = delete;
    HostReach& operator=(const HostReach&) = delete;
    ~HostReach();

    void step(std::uint64_t now, const ReachSend& send);
    void remove_mapping();

    // Punches toward the address of a join code or of an "a.b.c.d:port"
    // text; a target already there for that address starts afresh.
    std::expected<platform::SocketAddress, JoinCodeError> add_punch_target(std::string_view text);
    // Takes a datagram that did not decode as a match datagram when it is
    // this state's: a punch target's answer, a joiner's search, a STUN
    // answer or a stray punch.
    bool classify(const platform::SocketAddress& from, std::span<const std::uint8_t> bytes);
    HostReachInfo info() const;
    const std::vector<PunchTarget>& punch_targets() const { return targets_; }
    const std::vector<QueuedReply>& queued_replies() const { return replies_; }

    const std::optional<MapOutcome>& outcome() const { return outcome_; }
    StunTable* stun() { return stun_ ? &*stun_ : nullptr; }
    const std::optional<platform::SocketAddress>& public_endpoint() const { return public_endpoint_; }
    bool ports_differ() const { return ports_differ_; }
    ReachKind kind() const { return kind_; }
    const std::string& note() const { return note_; }
    bool renewal_armed() const { return renewal_armed_; }
    std::uint64_t next_renewal() const { return next_renewal_; }
    std::uint16_t port() const { return port_; }

private:
    void take_outcome(std::uint64_t now);
    void start_renewal();
    void probe_step(std::uint64_t now, const ReachSend& send);

    std::uint16_t port_ = 0;
    std::shared_ptr<ReachShared> shared_;
    ReachClients clients_;
    std::optional<MapOutcome> outcome_;
    std::optional<StunTable> stun_;
    std::optional<ReachKind> stun_candidate_;  // once the table finished
    std::optional<platform::SocketAddress> public_endpoint_;
    bool ports_differ_ = false;
    ReachKind kind_ = ReachKind::checking;
    std::string note_;
    bool renewal_armed_ = false;
    std::uint64_t next_renewal_ = 0;
    std::uint64_t seed_ = 0;
    std::uint64_t token_state_ = 0;  // the punch tokens' generator, from the seed
    std::vector<PunchTarget> targets_;
    std::vector<QueuedReply> replies_;
    // Set while a renewal thread runs, so a slow router never collects a
    // second one; the thread clears it.
    std::shared_ptr<std::atomic<bool>> renewing_ = std::make_shared<std::atomic<bool>>(false);
};

// A joiner's own public endpoint, learnt through STUN alone.
class JoinReach {
public:
    static std::unique_ptr<JoinReach> create(std::string_view target, const ReachSettings& settings,
                                             std::uint64_t seed);
    JoinReach(std::string_view target, std::uint64_t seed, std::shared_ptr<ReachShared> shared);

    void step(std::uint64_t now, const ReachSend& send);
    // Takes the host's answer to this record's search, and STUN answers.
    bool classify(const platform::SocketAddress& from, std::span<const std::uint8_t> bytes);
    JoinReachInfo info(std::uint64_t now) const;

    StunTable* stun() { return stun_ ? &*stun_ : nullptr; }
    const std::optional<platform::SocketAddress>& public_endpoint() const { return public_endpoint_; }
    // The host's public address when the target is an address or a join code.
    const std::optional<platform::SocketAddress>& host_address() const { return host_address_; }
    std::uint64_t token() const { return seed_; }
    // The host's LAN address, when a look-up gave one; searched as well.
    void set_host_lan(const platform::SocketAddress& address) { host_lan_ = address; }
    const std::optional<platform::SocketAddress>& host_lan() const { return host_lan_; }
    // Where the host answered the search from.
    const std::optional<platform::SocketAddress>& answering() const { return answering_; }
    std::uint32_t bursts() const { return bursts_; }
    // The re-dial toward the answering address happens once per record.
    bool redial_done() const { return redial_done_; }
    void mark_redial_done() { redial_done_ = true; }

private:
    void probe_step(std::uint64_t now, const ReachSend& send);

    std::shared_ptr<ReachShared> shared_;
    std::optional<StunTable> stun_;
    std::uint64_t seed_ = 0;
    std::optional<platform::SocketAddress> host_address_;
    std::uint8_t host_flags_ = 0;
    std::optional<platform::SocketAddress> public_endpoint_;
    std::optional<platform::SocketAddress> host_lan_;
    std::optional<platform::SocketAddress> answering_;
    std::uint32_t bursts_ = 0;
    std::uint64_t next_burst_ms_ = 0;
    bool redial_done_ = false;
};

// The poll's offer of the datagrams it set aside: each to the host's
// responder first, then to the joiner's probe (either may be absent).
template <class Datagrams>
void classify_set_aside(HostReach* host, JoinReach* join, const Datagrams& datagrams) {
    for (const auto& datagram : datagrams) {
        if (host != nullptr && host->classify(datagram.from, datagram.bytes)) continue;
        if (join != nullptr) (void)join->classify(datagram.from, datagram.bytes);
    }
}

}  // namespace gw::net
