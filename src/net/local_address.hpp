// Which local IPv4 address this machine talks to the Internet from: the one
// address probe of the network code, and its text for the host pages.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace gw::net {

// The address the system would send from towards the Internet, found by
// connecting a UDP socket to a documentation address (which sends nothing).
// None when any step fails, when the address is not IPv4, or when it is
// 0.0.0.0. A few system calls; safe on any thread.
std::optional<std::array<std::uint8_t, 4>> outgoing_interface_probe();

// The probe's address as "a.b.c.d", without a port; none as above.
std::optional<std::string> local_ipv4_address();

}  // namespace gw::net
