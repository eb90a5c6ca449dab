/*
 * Builds a session core that takes over an endpoint as host or joiner, the role deciding which of
 * host() and joiner() is non-null, and derives its current tick.
 */
#include "net/session_core.hpp"

#include <algorithm>

namespace gw::net {

SlotTables session_tables_new() { return SlotTables{}; }

SessionCore SessionCore::create(NetSocket endpoint, const SessionConfig& config, const MatchSettings& settings) {
    return SessionCore(std::move(endpoint), config, HostRole{settings, 0, {}});
}

SessionCore SessionCore::create_client(NetSocket endpoint, const SessionConfig& config,
                                       const SocketAddress& host_address) {
    JoinerRole joiner;
    joiner.host_address = host_address;
    return SessionCore(std::move(endpoint), config, std::move(joiner));
}

std::uint32_t SessionCore::current_tick() const {
    // Zero is a valid tick, so presence is tested, not value: consumed 120 with complete 118 gives
    // 120.
    if (consumed_tick && complete_tick) return std::max(*consumed_tick, *complete_tick);
    if (consumed_tick) return *consumed_tick;
    if (complete_tick) return *complete_tick;
    return start_tick;
}

}  // namespace gw::net
