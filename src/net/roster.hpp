// The session's players as the front end takes them: the session lists each
// player by name and slot byte; the network interface hands the front end
// entries with the slot widened and the player marked present.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gw::net {

// One player of the session's roster: this machine first, then each
// connected peer.
struct SessionPlayer {
    std::string name;
    std::uint8_t slot = 0;
    bool operator==(const SessionPlayer&) const = default;
};

// One player as the network interface hands it on.
struct RosterEntry {
    std::string name;
    std::uint64_t slot = 0;
    bool present = true;
    bool operator==(const RosterEntry&) const = default;
};

// Takes the roster whole: names are moved, not copied, and the old list's
// storage goes with it. Order is kept.
std::vector<RosterEntry> roster_entries(std::vector<SessionPlayer>&& roster);

}  // namespace gw::net
