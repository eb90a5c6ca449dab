// Which local IPv4 address this machine talks to the Internet from: the one
// address probe of the network code, its text for the host pages, and the
// order in which the gateways found on the local network are tried.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gw::net {

// The address the system would send from towards the Internet, found by
// connecting a UDP socket to a documentation address (which sends nothing).
// None when any step fails, when the address is not IPv4, or when it is
// 0.0.0.0. A few system calls; safe on any thread.
using Ipv4 = std::array<std::uint8_t, 4>;

std::optional<Ipv4> outgoing_interface_probe();

// The probe's address as "a.b.c.d", without a port; none as above.
std::optional<std::string> local_ipv4_address();

// Puts the device descriptions most likely to be the home router first: with
// a local address a.b.c.d, those at "http://a.b.c.1:" (a port must follow);
// then the others; within each group link-local ("http://169.254.") hosts
// last. Stable: descriptions that tie keep the order they were found in.
void rank_locations(std::vector<std::string>& locations, std::optional<Ipv4> probe);

}  // namespace gw::net
