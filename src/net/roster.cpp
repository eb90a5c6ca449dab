/*
 * Widens each session player into a front-end entry; the local that takes the list frees its
 * storage on return.
 */
#include "net/roster.hpp"

#include <utility>

#include "core/short_list.hpp"

namespace gw::net {

std::vector<RosterEntry> roster_entries(std::vector<SessionPlayer>&& roster) {
    std::vector<SessionPlayer> taken = std::move(roster);
    std::vector<RosterEntry> out;
    for (SessionPlayer& p : taken) short_list_push(out, RosterEntry{std::move(p.name), p.slot, true});
    return out;
}

}  // namespace gw::net
