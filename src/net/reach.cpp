#include "net/reach.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/diag.hpp"
#include "platform/thread.hpp"

namespace gw::net {

using platform::SocketAddress;

namespace {

// The table's generator is seeded apart from the seed's other uses.
std::optional<StunTable> table_when_published(const ReachShared& shared, std::uint64_t seed) {
    std::optional<std::vector<SocketAddress>> servers = shared.servers();
    if (!servers) return std::nullopt;
    std::uint64_t generator = seed ^ STUN_SEED_MIX;
    return StunTable::create(*servers, generator);
}

void send_due(StunTable& table, std::uint64_t now, const ReachSend& send) {
    for (const StunTable::Request& request : table.due_requests(now)) send(request.server, request.bytes);
}

SocketAddress mapped_endpoint(const std::array<std::uint8_t, 4>& ip, std::uint16_t port) {
    return SocketAddress::from_ipv4(ip, port);
}

void spawn_or_die(std::string_view name, std::move_only_function<void()> body) {
    if (!platform::spawn_detached(name, std::move(body))) fatal_error("failed to spawn thread", name);
}

}  // namespace

void ReachShared::publish_servers(std::vector<SocketAddress> servers) {
    const std::lock_guard lock(mutex_);
    servers_ = std::move(servers);
}

void ReachShared::publish_outcome(MapOutcome outcome) {
    const std::lock_guard lock(mutex_);
    outcome_ = std::move(outcome);
}

std::optional<std::vector<SocketAddress>> ReachShared::servers() const {
    const std::lock_guard lock(mutex_);
    return servers_;
}

std::optional<MapOutcome> ReachShared::outcome() const {
    const std::lock_guard lock(mutex_);
    return outcome_;
}

ReachClients ReachClients::system() {
    ReachClients c;
    c.resolve = [](std::string_view text) { return platform::resolve_host_port(text); };
    c.upnp_map_port = [](std::string_view ssdp, std::uint16_t port, std::uint32_t lease,
                         std::chrono::nanoseconds window) { return Upnp::map_port(ssdp, port, lease, window); };
    c.upnp_discover = [](std::string_view ssdp, std::chrono::nanoseconds window) {
        return Upnp::discover(ssdp, window);
    };
    c.interface_probe = [] { return outgoing_interface_probe(); };
    c.natpmp_map_udp = [](const SocketAddress& gateway, std::uint16_t port, std::uint32_t lifetime) {
        return NatPmp::map_udp(gateway, port, lifetime);
    };
    c.natpmp_unmap_udp = [](const SocketAddress& gateway, std::uint16_t port) {
        return NatPmp::unmap_udp(gateway, port);
    };
    c.upnp_add_port_mapping = [](const UpnpGateway& gateway, std::uint16_t external, std::uint16_t internal,
                                 std::uint32_t lease) {
        return Upnp::add_port_mapping(gateway, external, internal, lease);
    };
    c.upnp_delete_port_mapping = [](const UpnpGateway& gateway, std::uint16_t external) {
        return Upnp::delete_port_mapping(gateway, external);
    };
    return c;
}

MapOutcome map_port_any(std::uint16_t port, const ReachSettings& settings, const ReachClients& clients) {
    std::vector<std::string> messages;
    std::expected<UpnpMapping, UpnpError> upnp =
        clients.upnp_map_port(settings.ssdp_addr, port, REACH_LEASE_SECS, settings.upnp_wait);
    if (upnp) return MapOutcome{MapOutcome::ByUpnp{std::move(*upnp)}};
    messages.push_back("UPnP: " + upnp.error().to_string());

    // A device that answered a short second search, when its LOCATION names
    // an IPv4 host, is the likeliest NAT-PMP gateway after a configured one.
    std::optional<Ipv4> candidate;
    if (std::expected<std::vector<std::string>, UpnpError> found =
            clients.upnp_discover(settings.ssdp_addr, REACH_SECOND_SEARCH)) {
        for (const std::string& location : *found) {
            const std::optional<HttpUrl> url = parse_http_url(location);
            if (!url) continue;
            const std::optional<SocketAddress> host = SocketAddress::parse(url->host_port);
            if (!host || !host->ipv4()) continue;
            candidate = host->ipv4();
            break;
        }
    }

    std::optional<SocketAddress> gateway = settings.natpmp_gateway;
    if (!gateway && candidate) gateway = SocketAddress::from_ipv4(*candidate, NATPMP_PORT);
    if (!gateway) {
        if (const std::optional<Ipv4> local = clients.interface_probe()) {
            gateway = SocketAddress::from_ipv4({(*local)[0], (*local)[1], (*local)[2], 1}, NATPMP_PORT);
        }
    }
    if (!gateway) {
        messages.emplace_back("NAT-PMP: no gateway");
    } else {
        std::expected<NatPmpMapping, NatPmpError> natpmp = clients.natpmp_map_udp(*gateway, port, REACH_LEASE_SECS);
        if (natpmp) return MapOutcome{MapOutcome::ByNatPmp{*gateway, *natpmp}};
        messages.push_back(fmt::format("NAT-PMP {}: {}", gateway->text(), natpmp.error().to_string()));
    }
    return MapOutcome{MapOutcome::Failed{fmt::format("{}", fmt::join(messages, "; "))}};
}

void reach_worker(std::uint16_t port, const ReachSettings& settings, const ReachClients& clients,
                  ReachShared& shared) {
    std::vector<SocketAddress> servers;
    for (const std::string& text : settings.stun_servers) {
        const std::expected<std::vector<SocketAddress>, std::string> found = clients.resolve(text);
        if (!found) continue;
        const auto v4 = std::ranges::find_if(*found, [](const SocketAddress& a) { return a.ipv4().has_value(); });
        if (v4 != found->end()) servers.push_back(*v4);
    }
    shared.publish_servers(std::move(servers));
    shared.publish_outcome(settings.forward_port ? map_port_any(port, settings, clients)
                                                 : MapOutcome{MapOutcome::Failed{"mapping off"}});
}

std::shared_ptr<ReachShared> spawn_net_worker(std::uint16_t port, ReachSettings settings, ReachClients clients) {
    auto shared = std::make_shared<ReachShared>();
    spawn_or_die("gw-reach", [port, settings = std::move(settings), clients = std::move(clients), shared] {
        reach_worker(port, settings, clients, *shared);
    });
    return shared;
}

std::unique_ptr<HostReach> HostReach::create(const ReachSettings& settings, std::uint16_t port, std::uint64_t seed) {
    ReachClients clients = ReachClients::system();
    std::shared_ptr<ReachShared> shared = spawn_net_worker(port, settings, clients);
    return std::make_unique<HostReach>(port, seed, std::move(shared), std::move(clients));
}

HostReach::HostReach(std::uint16_t port, std::uint64_t seed, std::shared_ptr<ReachShared> shared, ReachClients clients)
    : port_(port), shared_(std::move(shared)), clients_(std::move(clients)), seed_(seed), token_state_(seed) {}

HostReach::~HostReach() { remove_mapping(); }

void HostReach::take_outcome(std::uint64_t now) {
    std::optional<MapOutcome> taken = shared_->outcome();
    if (!taken) return;
    std::uint32_t granted = 0;
    if (const auto* failed = std::get_if<MapOutcome::Failed>(&taken->value)) {
        note_ = failed->text;
    } else if (const auto* upnp = std::get_if<MapOutcome::ByUpnp>(&taken->value)) {
        public_endpoint_ = mapped_endpoint(upnp->mapping.external_ip, upnp->mapping.external_port);
        kind_ = ReachKind::open_upnp;
        granted = upnp->mapping.lease_secs;
    } else if (const auto* natpmp = std::get_if<MapOutcome::ByNatPmp>(&taken->value)) {
        public_endpoint_ = mapped_endpoint(natpmp->mapping.external_ip, natpmp->mapping.external_port);
        kind_ = ReachKind::open_natpmp;
        granted = natpmp->mapping.lifetime_secs;
    }
    if (granted != 0) {
        renewal_armed_ = true;
        next_renewal_ = now + std::uint64_t{granted} * 500;
    }
    outcome_ = std::move(taken);
}

void HostReach::step(std::uint64_t now, const ReachSend& send) {
    if (!outcome_) take_outcome(now);
    if (!stun_) stun_ = table_when_published(*shared_, seed_);
    if (stun_) {
        send_due(*stun_, now, send);
        // A finished table gives the same answer at every later step, so it
        // is read once.
        if (!stun_candidate_ && stun_->is_finished(now)) {
            const auto mapped = stun_->mapped_addresses();
            ports_differ_ =
                mapped.size() >= 2 && !std::ranges::all_of(mapped, [&](const auto& m) { return m == mapped.front(); });
            if (!public_endpoint_ && !mapped.empty()) {
                public_endpoint_ = mapped_endpoint(mapped.front().first, mapped.front().second);
            }
            stun_candidate_ = public_endpoint_ ? ReachKind::public_only : ReachKind::no_public;
        }
        if (stun_candidate_ && kind_ == ReachKind::checking && outcome_) kind_ = *stun_candidate_;
    }
    if (renewal_armed_ && now >= next_renewal_) {
        next_renewal_ = now + REACH_RENEWAL_MS;
        start_renewal();
    }
    probe_step(now, send);
}

void HostReach::start_renewal() {
    if (!outcome_) return;
    // One renewal at a time: a router still busy with the last one is not
    // asked again until it is done.
    if (renewing_->exchange(true)) return;
    std::move_only_function<void()> body;
    if (const auto* upnp = std::get_if<MapOutcome::ByUpnp>(&outcome_->value)) {
        body = [clients = clients_, gateway = upnp->mapping.gateway, external = upnp->mapping.external_port,
                port = port_, renewing = renewing_] {
            (void)clients.upnp_add_port_mapping(gateway, external, port, REACH_LEASE_SECS);
            renewing->store(false);
        };
    } else if (const auto* natpmp = std::get_if<MapOutcome::ByNatPmp>(&outcome_->value)) {
        body = [clients = clients_, gateway = natpmp->gateway, port = port_, renewing = renewing_] {
            (void)clients.natpmp_map_udp(gateway, port, REACH_LEASE_SECS);
            renewing->store(false);
        };
    } else {
        renewing_->store(false);
        return;
    }
    spawn_or_die("gw-reach-renew", std::move(body));
}

void HostReach::remove_mapping() {
    std::optional<MapOutcome> taken = std::exchange(outcome_, std::nullopt);
    renewal_armed_ = false;
    if (!taken) return;
    if (const auto* natpmp = std::get_if<MapOutcome::ByNatPmp>(&taken->value)) {
        (void)clients_.natpmp_unmap_udp(natpmp->gateway, port_);
    } else if (const auto* upnp = std::get_if<MapOutcome::ByUpnp>(&taken->value)) {
        (void)clients_.upnp_delete_port_mapping(upnp->mapping.gateway, upnp->mapping.external_port);
    }
}

std::unique_ptr<JoinReach> JoinReach::create(std::string_view target, const ReachSettings& settings,
                                             std::uint64_t seed) {
    ReachSettings worker = settings;
    worker.forward_port = false;
    return std::make_unique<JoinReach>(target, seed, spawn_net_worker(0, std::move(worker)));
}

void JoinReach::step(std::uint64_t now, const ReachSend& send) {
    if (!stun_) stun_ = table_when_published(*shared_, seed_);
    if (!stun_) return;
    send_due(*stun_, now, send);
    // The first answered query's endpoint, read from the table in place:
    // this runs at every poll.
    const std::vector<StunQuery>& queries = stun_->queries();
    const auto first = std::ranges::find_if(queries, &StunQuery::answered);
    if (first != queries.end())
        public_endpoint_ = mapped_endpoint(first->mapped_address, first->mapped_port);
    else
        public_endpoint_.reset();
    probe_step(now, send);
}

}  // namespace gw::net
