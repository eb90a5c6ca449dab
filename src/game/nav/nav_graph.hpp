// The navigation data of a level as the guards walk it: the graph of nodes,
// links, paths, areas and marked walls, the AI points, and the door-crossing
// links that locked doors close. Plain records; routes over them are planned
// by the guard code.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/channels.hpp"
#include "core/console_math.hpp"
#include "game/objects/doors.hpp"
#include "game/objects/drone.hpp"

namespace gw::ai {

// Navigation graph (plain data; its queries live with the navigation code).

struct NavLink {
    Vec3 point;
    std::uint8_t flags = 0;  // 2: the link crosses a door
};

struct NavNode {
    Vec3 position;
    std::uint32_t flags = 0;  // 0x01 patrol stop; 0x10000..0x80000 sound points
    std::vector<NavLink> links;
};

struct NavPathPoint {
    Vec3 position;
    std::uint8_t flags = 0;  // 2 door point, 4 object point
};

struct NavPath {
    std::vector<NavPathPoint> points;
};

struct NavArea {
    std::uint8_t flags = 0;  // any of 0x01, 0x04, 0x08: not used by guards
    std::vector<NavNode> nodes;
    std::vector<float> link_lengths;  // one per link id
};

struct NavWall {
    Vec3 a, b;
    float h0 = 0.0f, h1 = 0.0f;  // low and high height
    // The world zones of its two ends; 0x400, 0x800 or 0x1000 in its flags
    // when a link of the network crosses it.
    std::optional<std::uint64_t> zone_a = std::nullopt;
    std::optional<std::uint64_t> zone_b = std::nullopt;
    std::uint32_t flags = 0;
};

struct NavGraph {
    std::uint8_t present = 0;
    std::vector<NavNode> nodes;
    std::vector<NavPath> paths;
    std::vector<NavArea> areas;
    std::vector<NavWall> walls;
    bool has_walls = false;
    float step_limit = 0.0f;
    float slope_limit = 0.0f;  // radians
};

// A spot of the level's AI point list (look-out, alarm, retreat …).
struct AiPoint {
    std::uint32_t kind = 0;
    float radius = 0.0f;
    std::uint32_t id = 0;
    Vec3 position;
    float heading = 0.0f;
    std::uint64_t area_known = 0;
    std::uint64_t area = 0;
    std::vector<std::uint8_t> node_class;  // per node of `area`; empty when no area was found
};

// A navigation link that crosses a door, with the door found for it.
struct DoorLink {
    std::uint64_t node = 0;
    std::uint32_t entry = 0;  // index of the link within the node
    std::uint64_t door = 0;
    bool operator==(const DoorLink&) const = default;
};

// The door of every door-crossing navigation link, kept sorted by (node, entry)
// so that the passes that walk it visit the links in one fixed order.
class DoorLinkMap {
public:
    // Every link with flag 2 of every node, in order, takes the door whose
    // reference point is nearest by squared distance (the first door on ties).
    // Without doors the map is empty.
    static DoorLinkMap build(std::span<const NavNode> nodes, std::span<const Vec3> door_points);

    std::span<const DoorLink> links() const { return links_; }
    std::optional<std::uint64_t> door_of(std::uint64_t node, std::uint32_t entry) const;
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
    bool contains(std::uint64_t node, std::uint16_t entry) const;
    std::span<const BlockedLink> links() const { return links_; }
    std::size_t size() const { return links_.size(); }
    // The links themselves, for lending to a guard's turn.
    std::vector<BlockedLink>& storage() { return links_; }

private:
    std::vector<BlockedLink> links_;
};

}  // namespace gw::ai
