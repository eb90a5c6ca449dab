// The first work of the guard tick: the passes over the guards that run before
// any profiler scope opens (releases on channel 53, the alarm timer, position
// snapshots, touched flags, idle timers), and the bookkeeping that opens the
// shared passes (player snapshot, one level's exit timer, the door-link map of
// the navigation graph and the links that closed doors block this tick).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/channels.hpp"
#include "core/console_math.hpp"
#include "game/objects/doors.hpp"
#include "game/objects/drone.hpp"

namespace gw::ai {

struct NavNode;
struct Drones;
struct TickArgs;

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

// Guard releases on channel 53 (only while the channel is set): guards in
// state 68 with release code 41, 42 or 136 leave the level, and every guard's
// pending release channel is set now.
void release_on_channel_53(std::span<objects::Drone> guards, Channels& channels, std::uint32_t frame);

// The alarm timer's decay of one tick: about 1/480 s, never below 0.
float alarm_decay(float seconds);

// Idle timers of the guards that have been moved sideways since their timer ran out.
void refill_idle_timers(std::span<objects::Drone> guards);

// The idle time that follows the animation `anim`.
float idle_time_of(std::uint32_t anim);

// The level whose exit opens after channel 1 has been set for 241 ticks in a row.
inline constexpr std::uint32_t TIMED_EXIT_LEVEL = 0x7000041;
inline constexpr std::uint32_t TIMED_EXIT_TARGET = 0x700001B;
inline constexpr std::uint32_t TIMED_EXIT_TICKS = 240;

struct ExitTimer {
    std::uint32_t running = 0;
    std::uint32_t count = 0;
    bool operator==(const ExitTimer&) const = default;
};

// One tick of the exit timer; true when the exit is due now.
bool step_exit_timer(ExitTimer& timer, const Channels& channels);

}  // namespace gw::ai
