// The links of the navigation graph that pass through a door, with the door
// each one passes, and the set of them that locked doors close this tick.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/channels.hpp"
#include "core/console_math.hpp"
#include "game/nav/ai_points.hpp"
#include "game/nav/graph.hpp"
#include "game/objects/doors.hpp"
#include "game/objects/drone.hpp"

namespace gw::ai {

// The guards walk the level's one navigation graph; a guard's area is one of
// its paths.
using nav::AiPoint;
using nav::NavGraph;
using nav::NavNode;
using nav::NavPath;
using nav::NavWall;

// A navigation link that crosses a door, with the door found for it.
struct DoorLink {
    std::uint64_t path = 0;
    std::uint64_t node = 0;
    std::uint32_t entry = 0;  // index of the link within the node's link list
    std::uint64_t door = 0;
    bool operator==(const DoorLink&) const = default;
};

// The door of every door-crossing navigation link, kept sorted by (path,
// node, entry) so that the passes that walk it visit the links in one fixed
// order. A link crosses a door when both its ends carry the node flag 0x2.
class DoorLinkMap {
public:
    // Every door-crossing entry of every node of every path, in order, takes
    // the door whose reference point is nearest to the entry's other end by
    // squared distance (the first door on ties). Without doors the map is empty.
    static DoorLinkMap build(const NavGraph& graph, std::span<const Vec3> door_points);

    std::span<const DoorLink> links() const { return links_; }
    std::optional<std::uint64_t> door_of(std::uint64_t path, std::uint64_t node, std::uint32_t entry) const;
    bool operator==(const DoorLinkMap&) const = default;

private:
    std::vector<DoorLink> links_;
};

using objects::BlockedLink;

// The links that a locked door closes this tick, sorted.
class BlockedLinks {
public:
    // Refills the set (keeping its storage): a link is blocked when its door's
    // lock channel is not 0 and is clear or beyond the channel block.
    void rebuild(const DoorLinkMap& map, std::span<const objects::Door> doors, const Channels& channels);
    bool contains(std::uint64_t path, std::uint64_t node, std::uint16_t entry) const;
    std::span<const BlockedLink> links() const { return links_; }
    std::size_t size() const { return links_.size(); }
    // The links themselves, for lending to a guard's turn.
    std::vector<BlockedLink>& storage() { return links_; }

private:
    std::vector<BlockedLink> links_;
};

}  // namespace gw::ai
